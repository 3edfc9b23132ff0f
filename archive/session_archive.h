/* SPDX-License-Identifier: MIT */
// Saving a whole conversation into an archive folder in My Clips.
#pragma once

#include "archive/transcript.h"
#include "storage/folders.h"

#include <cstdint>

namespace tq {

// A save in two steps, with the export's context: the first checks the transcript and the names and asks
// the user where to save (into `chosen`); the export then reads the session again, since the host may
// have changed it during the dialog, and the second makes the archive folder with its side folders and
// images and writes its page from the installed template, with the names the save started with. A save
// that fails removes everything it made.
//
// chooseArchiveName: kTQErrorSuccess with a name chosen; kTQErrorNullPointer for a null transcript,
// kTQErrorFailure for a non-positive length, names that cannot name folders, or a failed or cancelled
// dialog.
// writeSavedSession: `result` is what the save gives the host: 1 when the page was written whole, 2 when
// it was written with some links or values left out, 0 when nothing was saved. kTQErrorSuccess for 1
// and 2; else kTQErrorNullPointer for a chosen name without a dot, kTQErrorFailure for a failed step,
// kTQErrorResourceAllocationError when a file cannot be opened, or the transcript's own code
// (kTQErrorOutOfMemory). Neither touches the last error.
int32_t chooseArchiveName(char (&chosen)[kArchivePathSize], ExportContext &context, const char *transcript,
                          int32_t transcriptLength);
int32_t writeSavedSession(int32_t &result, const char (&chosen)[kArchivePathSize], ExportContext &context,
                          const char *transcript, int32_t transcriptLength);

} // namespace tq
