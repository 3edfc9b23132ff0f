// Folder listings (ten nested at most) and the recursive clearing of a folder.
//
// A file listing reports the entries that are none of hidden, system, folder, temporary or sparse; a
// folder listing reports every folder but "." and "..", hidden ones too. Next calls of either kind
// continue the innermost open listing. platform.h says how POSIX entries map onto these attributes.
#pragma once

#include "platform/platform.h"

namespace tq {

// Ends every listing search, sets each slot to the invalid handle and empties the stack (start-up).
void listingsReset();

// Removes everything inside the folder, children first, and never follows a link; a child that cannot
// be removed stays. kTQErrorSuccess once the walk is done; kTQErrorFailure when the folder cannot be
// searched or a child's path would be too long (the walk stops there).
int32_t clearFolder(const char *folder);

// 1 when the entry is a folder.
int fsIsDirectory(const FindData &data);
// 1 when the name is exactly "." or "..".
int fsIsDotEntry(const char *name);

} // namespace tq
