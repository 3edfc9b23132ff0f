/* SPDX-License-Identifier: MIT */
// The user's default movie theme: two texts of the host's choosing in themes.cfg, one per line, in the
// user's clip-settings folder. Neither function touches the last error.
#pragma once

#include "sessions/registry.h"
#include "storage/folders.h"

#include <cstdint>

namespace tq {

// Writes both values, whole or not at all, making the clip-settings folder first when `makeFolder`
// says so. kTQErrorNullPointer for a null value (nothing is touched); kTQErrorFailure when the folder
// cannot be named or made or the file cannot be written; kTQErrorResourceAllocationError when the file
// cannot be opened or its path would be too long.
int32_t writeTheme(ExportContext &context, const char *first, const char *second, bool makeFolder);
// Reads both values (kMaxPath characters each). kTQErrorNullPointer for a null buffer;
// kTQErrorResourceAllocationError when the file cannot be opened or its path would be too long;
// kTQErrorFailure when the folder cannot be named or the file holds fewer than two lines.
int32_t readTheme(char *first, char *second, ExportContext &context);

} // namespace tq
