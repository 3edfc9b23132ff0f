/* SPDX-License-Identifier: MIT */
// The library's own temporary entries as a killed writer leaves them, for tests that plant them: the
// names and the hold's mark are those of platform/temporaries.cpp (a unit test holds the two together).
#pragma once

#include <cstdint>
#include <string>

namespace tqtest {

// The name the library gives a temporary file (".tq<8 digits>.tmp") or folder (".tq<8 digits>") of `tag`.
std::string libraryTemporaryName(uint16_t tag, bool file);
// What a temporary folder's hold file holds.
extern const char *const kLibraryHoldMark;
// Leaves in `folder` what a writer killed while it built the temporary folder of `tag` leaves: the folder
// (empty) and its marked hold beside it, which no process holds. Gives the folder's path.
std::string plantDeadTemporaryFolder(const std::string &folder, uint16_t tag);

} // namespace tqtest
