/* SPDX-License-Identifier: MIT */
// The per-user folders of the module tree (each user's clip-settings folder, which holds themes.cfg).
// A shared install that its users cannot write keeps them in each user's data folder instead, in a
// lumo tree of the same shape.
#pragma once

#include "storage/folders.h"

namespace tq {

// The clip-settings folder of `local`: `<module folder>/lumo/funclips/<local>` when the module tree's
// funclips folder takes new folders or that folder exists and takes new files, else `<user
// data>/lumo/funclips/<local>`, whose parents are then made. Neither tests nor creates the folder itself;
// false when it cannot be named or its parents cannot be made.
bool clipSettingsPath(char *out, Roots &roots, const char *local);

} // namespace tq
