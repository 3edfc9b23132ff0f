// SPDX-License-Identifier: MIT
// The lock services on Win32: a lock on the first byte of a file of its own, which the system lets go of
// with the handle, also when the process is killed. Windows has no fork: every lock is its opener's.
#include "platform/services.h"

#include <windows.h>

namespace tq::os {

namespace {

HANDLE toHandle(LockHandle lock) { return reinterpret_cast<HANDLE>(lock); }

bool sameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

} // namespace

LockHandle openLock(const char *path, int *created) {
    if (created) *created = 0;
    if (!path) return kNoLock;
    // Not shared for deletion: while any process holds the file open, its name stays the one that every
    // process locks. A file that this user may only read (of another user's, or read-only) is opened for
    // reading, as much as a shared lock needs.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    bool made = h != INVALID_HANDLE_VALUE && GetLastError() != ERROR_ALREADY_EXISTS;
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kNoLock;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return kNoLock;
    }
    if (created) *created = made ? 1 : 0;
    return reinterpret_cast<LockHandle>(h);
}

int ownsLock(LockHandle lock) { return lock != kNoLock ? 1 : 0; }

int lockFile(LockHandle lock, int exclusive, int wait) {
    if (lock == kNoLock) return 0;
    // Windows keeps a process's shared lock in the way of its own exclusive one: it goes first.
    OVERLAPPED region{};
    UnlockFileEx(toHandle(lock), 0, 1, 0, &region);
    DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    region = OVERLAPPED{};
    return LockFileEx(toHandle(lock), flags, 0, 1, 0, &region) ? 1 : 0;
}

int lockNamesFile(LockHandle lock, const char *path) {
    if (lock == kNoLock || !path) return 0;
    // Opened for its attributes only, sharing everything, and never through a link.
    HANDLE named = CreateFileA(path, FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return 0;
    bool same = sameFile(toHandle(lock), named);
    CloseHandle(named);
    return same ? 1 : 0;
}

void closeLock(LockHandle lock) {
    if (lock == kNoLock) return;
    // The system lets go of a closed handle's locks when it gets round to it: let go first.
    OVERLAPPED region{};
    UnlockFileEx(toHandle(lock), 0, 1, 0, &region);
    CloseHandle(toHandle(lock));
}

} // namespace tq::os
