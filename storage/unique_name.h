/* SPDX-License-Identifier: MIT */
// The numbered free name in a folder, for a new clip or saved session.
#pragma once

#include <cstdint>

namespace tq {

// Writes "<base> <n>" into `out` (kMaxPath characters) for the smallest n from 1 such that nothing
// exists at `<folder>/<base> <n><extension>`, nor at `<folder>/<base> <n><alsoExtension>` when that is
// given, names compared without regard to case on every platform; kTQErrorSuccess, or kTQErrorFailure
// for a null argument or when a probe path would not fit.
int32_t uniqueClipName(char *out, const char *folder, const char *base, const char *extension,
                       const char *alsoExtension = nullptr);

} // namespace tq
