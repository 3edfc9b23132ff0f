/* SPDX-License-Identifier: MIT */
// The services that each platform folder (posix/, win32/) implements; platform.cpp puts them into the
// table that the rest of the library reaches. Their meanings are those of the table's entries.
#pragma once

#include "platform/platform.h"

namespace tq::os {

#define TQ_SERVICE(result, name, parameters) result name parameters;
#include "platform/services.def"

} // namespace tq::os
