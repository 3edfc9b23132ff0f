/* SPDX-License-Identifier: MIT */
// Saving a whole conversation into an archive folder in My Clips.
#pragma once

#include "sessions/registry.h"
#include "storage/folders.h"

#include <cstdint>

namespace tq {

// Asks the user where to save, then makes the archive folder with its side folders and images and
// writes its page from the installed template; a save that fails removes everything it made. `result`
// is what the save gives the host: 1 when the page was written whole, 2 when it was written with some
// links or values left out, 0 when nothing was saved. kTQErrorSuccess for 1 and 2; else
// kTQErrorNullPointer for a null transcript or a chosen name without a dot, kTQErrorFailure for a failed
// or cancelled step, kTQErrorResourceAllocationError when a file cannot be opened, or the transcript's
// own code (kTQErrorOutOfMemory). The last error is not touched. `session` is the export's copy, taken
// before the dialog.
int32_t saveWholeSession(int32_t &result, const SessionSnapshot &session, Roots &roots,
                         const char *transcript, int32_t transcriptLength);

} // namespace tq
