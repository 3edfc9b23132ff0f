/* SPDX-License-Identifier: MIT */
// The library as tqhost loads it: from a file at run time, every export resolved by name.
#pragma once

#include "hostkit/library.h"

namespace tqhost {

using Library = hostkit::Library;

} // namespace tqhost
