// SPDX-License-Identifier: MIT
// The lock services on Win32: a lock on the first byte of a file of its own, which the system lets go of
// with the handle, also when the process is killed.
#include "platform/services.h"

#include <windows.h>

namespace tq::os {

namespace {

HANDLE toHandle(LockHandle lock) { return reinterpret_cast<HANDLE>(lock); }

} // namespace

LockHandle openLock(const char *path) {
    if (!path) return kNoLock;
    // Not shared for deletion: while any process holds the file open, its name stays the one that every
    // process locks.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kNoLock;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return kNoLock;
    }
    return reinterpret_cast<LockHandle>(h);
}

int lockFile(LockHandle lock, int exclusive, int wait) {
    if (lock == kNoLock) return 0;
    // Windows keeps a process's shared lock in the way of its own exclusive one: it goes first.
    OVERLAPPED region{};
    UnlockFileEx(toHandle(lock), 0, 1, 0, &region);
    DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    region = OVERLAPPED{};
    return LockFileEx(toHandle(lock), flags, 0, 1, 0, &region) ? 1 : 0;
}

void closeLock(LockHandle lock) {
    if (lock != kNoLock) CloseHandle(toHandle(lock));
}

} // namespace tq::os
