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

// 1 when the entry is a folder.
int fsIsDirectory(const FindData &data);
// 1 when the name is exactly "." or "..".
int fsIsDotEntry(const char *name);

} // namespace tq
