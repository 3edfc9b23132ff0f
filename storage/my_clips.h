/* SPDX-License-Identifier: MIT */
// The user's own clip collection: saving into it, deleting and renaming in it, and the default picture
// that every user finds there. None of these touches the last error; each takes the export's copy of the
// session and its roots.
#pragma once

#include "sessions/registry.h"
#include "storage/folders.h"
#include "tqsessionmanager.h"

#include <cstdint>

namespace tq {

// Makes sure the session's local user has the default picture in My Clips: one already there (whatever
// it holds, file or folder) is kept, otherwise the installed one is copied in. kTQErrorSuccess when the
// picture is there afterwards, else kTQErrorFailure.
int32_t provisionDefaultPicture(ExportContext &context);

// Offers a clip for saving into My Clips with a save dialog, then copies it to the chosen file.
// kTQErrorNullPointer for a null path or one without a dot; kTQErrorFailure when nothing could be
// offered or saved.
int32_t saveToMyClips(ExportContext &context, const char *clipPath, bool remoteSide);

// Asks whether a clip is to be deleted; the box's answer.
int askToDelete(TQWindow owner);
// Deletes a file of My Clips; a folder of that name is left as it is. `result` is what the delete gives
// the host: 1 when deleted or a folder, -1 when My Clips has no such entry, 0 when My Clips cannot be
// named or the system refuses. kTQErrorSuccess for 1, else kTQErrorFailure.
int32_t deleteMyClip(int32_t &result, ExportContext &context, const char *fileName);

// Renames an entry of My Clips; a new name that fails a check is refused with its error box.
// kTQErrorSuccess when renamed, else kTQErrorFailure.
int32_t renameMyClip(TQWindow owner, ExportContext &context, const char *newName, const char *oldName);

} // namespace tq
