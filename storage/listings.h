// Folder listings (ten nested at most) and the recursive clearing of a folder.
#pragma once

#include "platform/platform.h"

namespace tq {

// Sets every listing slot to the invalid handle (start-up); the top index is kept.
void listingsReset();

// 1 when the entry is a folder.
int fsIsDirectory(const FindData &data);
// 1 when the name is exactly "." or "..".
int fsIsDotEntry(const char *name);

} // namespace tq
