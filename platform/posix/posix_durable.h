/* SPDX-License-Identifier: MIT */
// How the POSIX file services make what they publish durable (posix_durable.cpp).
#pragma once

#include "platform/native_files.h"

namespace tq::native {

// How a file system is flushed: `ordered` where it logs metadata in order, so that data written back
// before a rename is durable with the flush of the folder after it; `full` where each file and each
// folder takes a flush of its own.
enum class Flush { ordered, full };
Flush flushOf(Handle handle);

// The file's data on the disk, or (ordered) written back so that the next flush of the log keeps it;
// false when it could not be written.
bool settleData(Handle handle, Flush flush);
// Starts the write-back of what a file holds, without waiting: for a file that a later settleEntry of
// its folder makes durable, so that the waits of many files overlap.
void startWriteBack(Handle handle);
// The entry at `path` settled as settleData does for a file, and for a folder every file and folder
// below it, without following a link; false when any of them could not be.
bool settleEntry(const char *path);
// Flushes the folder that holds `path`, so that the names in it are durable (and, on an ordered file
// system, everything settled before); false when it could not be.
bool syncFolderOf(const char *path);
// Whether `path` lies directly in one of the library's temporary folders, which is published whole
// later: its files need no flush of their own before their names appear there.
bool insideTemporaryFolder(const char *path);

} // namespace tq::native
