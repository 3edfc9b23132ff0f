// SPDX-License-Identifier: MIT
// The temporary entries' holds on Windows: a writer keeps its temporary file open, and a sweep's open
// shares nothing, so that it fails, in this process or another, until the writer's handle is closed,
// which the system does for a process that is killed. A folder's hold is the file of the folder's name and
// ".tmp", marked inside, which its writer deletes when it lets go and a killed writer leaves. A sweep takes
// a temporary only with such an open of its own.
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

void releaseHold(Handle handle, const char *) {
    HANDLE h = reinterpret_cast<HANDLE>(handle);
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(h);
}

// Not deleted on close: a writer that is killed leaves its hold, marked, as the proof that the folder
// beside it is the library's.
Handle createHold(const char *path) {
    HANDLE h =
        CreateFileA(path, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kNoHandle;
    DWORD written = 0;
    if (!WriteFile(h, kHoldMark, DWORD(kHoldMarkSize), &written, nullptr) || written != kHoldMarkSize) {
        releaseHold(reinterpret_cast<Handle>(h), path);
        return kNoHandle;
    }
    return reinterpret_cast<Handle>(h);
}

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

// Whether the temporary file at `path` is the hold of an entry that stands beside it, which goes, if at
// all, with that entry's sweep.
bool holdsAnEntry(const char *path) {
    char stem[kMaxPath];
    size_t n = std::strlen(path);
    if (n < 4 || n - 4 >= sizeof stem) return false;
    std::memcpy(stem, path, n - 4);
    stem[n - 4] = 0;
    return GetFileAttributesA(stem) != INVALID_FILE_ATTRIBUTES;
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

// A folder is the library's only when its hold stands beside it, marked, and no writer has it open: the
// hold is taken, and the mark read, before anything of the folder is removed; the hold goes last.
void sweepFolder(const char *path) {
    char holdPath[kMaxPath];
    if (std::snprintf(holdPath, sizeof holdPath, "%s.tmp", path) >= int(sizeof holdPath)) return;
    HANDLE hold = CreateFileA(holdPath, GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hold == INVALID_HANDLE_VALUE) return;
    char text[128];
    DWORD got = 0;
    bool marked = ReadFile(hold, text, sizeof text, &got, nullptr) && got == native::kHoldMarkSize &&
                  std::memcmp(text, native::kHoldMark, got) == 0;
    if (marked) {
        removeContents(path, 0);
        RemoveDirectoryA(path);
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        SetFileInformationByHandle(hold, FileDispositionInfo, &disposition, sizeof disposition);
    }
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
        else if (!isFolder && file && !holdsAnEntry(path))
            sweepFile(path);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return 1;
}

} // namespace os

} // namespace tq
