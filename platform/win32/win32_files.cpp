// SPDX-License-Identifier: MIT
// Folders, files and directory search on the Windows kernel and runtime calls themselves.
#include "platform/native_files.h"
#include "platform/services.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <io.h>

namespace tq {

namespace native {

const bool kTextModeTranslates = true;

namespace {

HANDLE toHandle(Handle h) { return reinterpret_cast<HANDLE>(h); }

// A file that the library may read: on a disk, not a folder (which CreateFileA refuses anyway), not a
// pipe, a console or another device.
bool isDiskFile(HANDLE h) { return GetFileType(h) == FILE_TYPE_DISK; }

} // namespace

Handle openToRead(const char *path) {
    if (!path) return kNoHandle;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return kNoHandle;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kNoHandle;
    if (!isDiskFile(h)) {
        CloseHandle(h);
        return kNoHandle;
    }
    return reinterpret_cast<Handle>(h);
}

Handle createBeside(char *temporary, const char *path, unsigned) {
    if (!path || !temporary) return kNoHandle;
    // A folder or a read-only file is never replaced, as the runtime's own open for writing refuses both.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)))
        return kNoHandle;
    size_t folder = folderLength(path);
    // The temporary path must fit in MAX_PATH as the final one does: beside a final name shorter than
    // the usual temporary name, at the limit, the temporary name is as short as the final one.
    if (folder + 1 >= size_t(kMaxPath)) return kNoHandle;
    size_t room = size_t(kMaxPath) - 1 - folder;
    constexpr size_t kNameSize = sizeof ".tq00000000.tmp";
    std::memcpy(temporary, path, folder);
    for (int attempt = 0; attempt < kFreshNameAttempts; ++attempt) {
        DWORD tag = freshTag();
        // The short form, so close to the limit, is no name that a sweep takes for the library's own.
        if (room < kNameSize - 1 || !temporaryName(temporary + folder, kNameSize, tag, true))
            std::snprintf(temporary + folder, room + 1, "~%08lx", static_cast<unsigned long>(tag));
        // CREATE_NEW takes a name that nothing, not even a link, holds yet; the open handle holds the
        // file against sweeps, whose open shares nothing.
        HANDLE h = CreateFileA(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return reinterpret_cast<Handle>(h);
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return kNoHandle;
    }
    return kNoHandle;
}

intptr_t read(Handle handle, void *out, size_t size) {
    DWORD want = size > 0x40000000u ? 0x40000000u : DWORD(size), got = 0;
    if (!ReadFile(toHandle(handle), out, want, &got, nullptr)) return -1;
    return intptr_t(got);
}

bool write(Handle handle, const void *data, size_t size) {
    const auto *p = static_cast<const char *>(data);
    while (size) {
        DWORD step = size > 0x40000000u ? 0x40000000u : DWORD(size), done = 0;
        if (!WriteFile(toHandle(handle), p, step, &done, nullptr) || done == 0) return false;
        p += done;
        size -= done;
    }
    return true;
}

int64_t size(Handle handle) {
    LARGE_INTEGER n;
    return GetFileSizeEx(toHandle(handle), &n) ? int64_t(n.QuadPart) : -1;
}

bool close(Handle handle) { return CloseHandle(toHandle(handle)) != 0; }

// The move returns once it is on the disk: what an export reports as saved survives a power cut.
bool publish(const char *temporary, const char *path, bool replace) {
    return MoveFileExA(temporary, path, MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0)) !=
           0;
}

namespace {

// The data on the disk before its name appears, so that a replaced file is never lost to a power cut.
bool flushAndClose(Handle handle) {
    bool flushed = FlushFileBuffers(toHandle(handle)) != 0;
    return close(handle) && flushed;
}

} // namespace

// A copy takes the read-only attribute of its source, which DeleteFileA would refuse.
void removeTemporary(const char *temporary) {
    SetFileAttributesA(temporary, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(temporary);
}

namespace {

// A handle of a written temporary file that lets a move through and holds the file against sweeps,
// whose open shares nothing, until it is closed.
HANDLE keepTemporary(const char *temporary) {
    return CreateFileA(temporary, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Gives the temporary file its final name while `keep` holds it, then closes `keep`. A system whose move
// does not share with that handle gets the move without it. The temporary file is removed when the name
// cannot be given.
bool publishKept(HANDLE keep, const char *temporary, const char *path, bool replace) {
    bool moved = publish(temporary, path, replace);
    if (!moved && keep != INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
        CloseHandle(keep);
        keep = INVALID_HANDLE_VALUE;
        moved = publish(temporary, path, replace);
    }
    if (keep != INVALID_HANDLE_VALUE) CloseHandle(keep);
    // A file being replaced that another process has open to read (another instance reading the same
    // theme) keeps its name taken until it closes, which is a moment: the move is tried again for a
    // little over a second, in growing steps, as SQLite does for the same refusal.
    for (int attempt = 1; !moved && replace && attempt <= kHeldReplaceAttempts; ++attempt) {
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
        Sleep(DWORD(25 * attempt));
        moved = publish(temporary, path, replace);
    }
    if (!moved) removeTemporary(temporary);
    return moved;
}

} // namespace

// The second handle is opened before the writer's closes, so that the file is never left unheld.
bool finish(Handle handle, const char *temporary, const char *path, bool replace) {
    HANDLE keep = keepTemporary(temporary);
    if (flushAndClose(handle)) return publishKept(keep, temporary, path, replace);
    if (keep != INVALID_HANDLE_VALUE) CloseHandle(keep);
    removeTemporary(temporary);
    return false;
}

} // namespace native

namespace os {

int pathExists(const char *path) { return path && _access(path, 0) == 0; }

int createDirectory(const char *path) { return path && CreateDirectoryA(path, nullptr); }

int removeDirectory(const char *path) { return path && RemoveDirectoryA(path); }

int deleteFile(const char *path) { return path && DeleteFileA(path); }

namespace {

// Whether two paths name one file: the same volume and file index.
bool sameFile(HANDLE source, const char *path) {
    HANDLE other = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    bool same = GetFileInformationByHandle(source, &a) && GetFileInformationByHandle(other, &b) &&
                a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}

// Every byte of `in` into `out`; false on an error.
bool copyBytes(native::Handle in, native::Handle out) {
    static char buffer[1 << 16]; // the library runs on one thread at a time
    for (;;) {
        intptr_t n = native::read(in, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0 || !native::write(out, buffer, size_t(n))) return false;
    }
}

} // namespace

} // namespace os

namespace native {

// CREATE_NEW takes a name that nothing, not even a link, holds yet.
bool copyInPlace(Handle in, const char *to) {
    HANDLE h =
        CreateFileA(to, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    auto out = reinterpret_cast<Handle>(h);
    bool ok = os::copyBytes(in, out);
    if (flushAndClose(out) && ok) return true;
    removeTemporary(to);
    return false;
}

// The copy is written under the temporary name through the handle that made it, which holds the file
// against the sweeps of other instances from its creation to the move that gives it the final name (a
// copy made by CopyFileA would stand unheld between the two, where another instance's sweep could take
// it away).
bool copyBeside(Handle in, const char *to, bool noReplace) {
    // What stands at `to` already refuses a copy that may not replace it, at once when the system sees it;
    // anything else there (a link that names nothing, a file that another process publishes meanwhile)
    // makes the move that never replaces fail. No probe is made at the final name: a file made there even
    // for a moment would make another process's move fail.
    if (os::sameFile(toHandle(in), to) || (noReplace && GetFileAttributesA(to) != INVALID_FILE_ATTRIBUTES))
        return false;
    char temporary[kTemporarySize];
    Handle out = createBeside(temporary, to, 0);
    if (out == kNoHandle) return false;
    if (os::copyBytes(in, out)) return finish(out, temporary, to, !noReplace);
    close(out);
    removeTemporary(temporary);
    return false;
}

} // namespace native

namespace os {

// As MoveFileA, which never replaces, and on the disk when it returns.
int moveFile(const char *from, const char *to) {
    return from && to && MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH);
}

namespace {

// A name that does not fit the record cannot come from the system, whose names are at most MAX_PATH.
void fill(FindData *out, const WIN32_FIND_DATAA &data) {
    out->attributes = data.dwFileAttributes;
    static_assert(sizeof out->name == sizeof data.cFileName, "find data names have MAX_PATH characters");
    std::memcpy(out->name, data.cFileName, sizeof out->name);
    out->name[sizeof out->name - 1] = 0;
}

} // namespace

FindHandle findFirst(const char *pattern, FindData *out) {
    if (!pattern || !out) return kInvalidFind;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return kInvalidFind;
    fill(out, data);
    return reinterpret_cast<FindHandle>(h);
}

int findNext(FindHandle handle, FindData *out) {
    if (handle == kInvalidFind || handle == 0 || !out) return 0;
    WIN32_FIND_DATAA data;
    if (!FindNextFileA(reinterpret_cast<HANDLE>(handle), &data)) return 0;
    fill(out, data);
    return 1;
}

void findClose(FindHandle handle) {
    if (handle == kInvalidFind || handle == 0) return;
    FindClose(reinterpret_cast<HANDLE>(handle));
}

} // namespace os

} // namespace tq
