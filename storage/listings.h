/* SPDX-License-Identifier: MIT */
// Folder listings (ten nested at most) and the recursive clearing of a folder.
//
// A file listing reports the entries that are none of hidden, system, folder, temporary or sparse; a
// folder listing reports every folder but "." and "..", hidden ones too. Next calls of either kind
// continue the innermost open listing. platform.h says how POSIX entries map onto these attributes.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace tq {

// Opens a listing of `folder` and gives its first reported entry's bare name (kMaxPath characters); the
// listing then stays open. kTQErrorSuccess; kTQErrorNullPointer for a null argument; kTQErrorFailure
// when ten listings are open, the folder cannot be searched or nothing in it is reported (nothing open).
int32_t openListing(char *name, const char *folder, bool folders);
// The next reported entry of the innermost open listing, whichever kind opened it; false at its end,
// which closes it (or with no listing open, or a null name).
bool continueListing(char *name, bool folders);

// Ends the innermost open listing before its end, as its last next call would have; false when no
// listing is open.
bool endInnermostListing();

// Ends every listing search, sets each slot to the invalid handle and empties the stack (start-up and
// shut-down).
void listingsReset();

// Removes everything inside the folder, children first, and never follows a link; a child that cannot
// be removed stays. kTQErrorSuccess once the walk is done; kTQErrorFailure when the folder cannot be
// searched or a child's path would be too long (the walk stops there).
int32_t clearFolder(const char *folder);

// The entry is a folder.
bool isFolderEntry(const FindData &data);
// The name is exactly "." or "..".
bool isDotEntry(const char *name);

} // namespace tq
