// SPDX-License-Identifier: MIT
// The temporary entries' holds on Windows: a writer keeps its temporary file open, and a sweep's open
// shares nothing, so that it fails, in this process or another, until the writer's handle is closed,
// which the system does for a process that is killed. A folder's hold is the file of the folder's name and
// ".tmp", which goes away with its handle. A sweep takes a temporary only with such an open of its own.
#include "platform/native_files.h"
#include "platform/services.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace tq {

namespace native {

uint32_t freshTag() {
    static volatile LONG counter = 0;
    return GetCurrentProcessId() * 2654435761u ^ GetTickCount() ^
           (DWORD(InterlockedIncrement(&counter)) << 20);
}

// The handle that created the file holds it from the start.
bool holdNew(Handle, const char *) { return true; }

Handle createHold(const char *path) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    return h == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<Handle>(h);
}

void releaseHold(Handle handle, const char *) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

} // namespace native

namespace os {

namespace {

constexpr int kMostDepth = 16;

// A dead writer's folder holds what the library itself made. Links are removed, never followed.
void removeContents(const char *folder, int depth) {
    char pattern[kMaxPath];
    if (std::snprintf(pattern, sizeof pattern, "%s\\*", folder) >= int(sizeof pattern)) return;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const char *name = data.cFileName;
        if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
        char path[kMaxPath];
        if (std::snprintf(path, sizeof path, "%s\\%s", folder, name) >= int(sizeof path)) continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && depth < kMostDepth)
                removeContents(path, depth + 1);
            RemoveDirectoryA(path);
        } else {
            SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path);
        }
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

// Deletes the file when nobody has it open: the open without sharing fails while its writer holds it.
void sweepFile(const char *path) {
    HANDLE h = CreateFileA(path, DELETE | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    // A copy takes the read-only attribute of its source, which would refuse the deletion.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(h);
}

// The folder's hold is taken (made when its writer's went with it) before anything of it is removed.
void sweepFolder(const char *path) {
    char holdPath[kMaxPath];
    if (std::snprintf(holdPath, sizeof holdPath, "%s.tmp", path) >= int(sizeof holdPath)) return;
    HANDLE hold = CreateFileA(holdPath, GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (hold == INVALID_HANDLE_VALUE) return;
    removeContents(path, 0);
    RemoveDirectoryA(path);
    CloseHandle(hold);
}

} // namespace

int sweepTemporaries(const char *folder) {
    char pattern[kMaxPath];
    if (!folder || std::snprintf(pattern, sizeof pattern, "%s\\*", folder) >= int(sizeof pattern)) return 0;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        bool file;
        char path[kMaxPath];
        if (!native::isTemporaryName(data.cFileName, file) ||
            std::snprintf(path, sizeof path, "%s\\%s", folder, data.cFileName) >= int(sizeof path))
            continue;
        bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder && !file && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            sweepFolder(path);
        else if (!isFolder && file)
            sweepFile(path);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return 1;
}

} // namespace os

} // namespace tq
