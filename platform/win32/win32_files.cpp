// Folders, files and directory search on the Windows kernel and runtime calls themselves.
#include "platform/services.h"

#include <windows.h>

#include <cstring>
#include <io.h>

namespace tq::os {

int pathExists(const char *path) { return path && _access(path, 0) == 0; }

int createDirectory(const char *path) { return path && CreateDirectoryA(path, nullptr); }

int removeDirectory(const char *path) { return path && RemoveDirectoryA(path); }

int deleteFile(const char *path) { return path && DeleteFileA(path); }

int copyFile(const char *from, const char *to, int failIfExists) {
    return from && to && CopyFileA(from, to, failIfExists ? TRUE : FALSE);
}

int moveFile(const char *from, const char *to) { return from && to && MoveFileA(from, to); }

// The runtime's own modes, text mode ('t') included.
FILE *openFile(const char *path, const char *mode) { return path && mode ? std::fopen(path, mode) : nullptr; }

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

} // namespace tq::os
