// SPDX-License-Identifier: MIT
// Heap, module, strings, clock, locale texts, dialogs, boxes and window messages on Win32.
#include "platform/entry.h"
#include "platform/services.h"

#include <windows.h>

#include <commdlg.h>
#include <mmsystem.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tq::os {

void *allocate(size_t size) { return std::calloc(1, size ? size : 1); }
void release(void *block) { std::free(block); }

namespace {

// The module's file as it was resolved at attach; empty when it was not (a program that links the
// library itself has no attach).
char g_moduleFile[MAX_PATH];

// Makes `path` (MAX_PATH) the final path of what it names, through every link and junction on the way,
// in its drive-letter (or UNC) form; leaves it as it is when the system cannot say or the final path
// does not fit.
void finalPath(char *path) {
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    char final[MAX_PATH + 8];
    DWORD n = GetFinalPathNameByHandleA(h, final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (n == 0 || n >= sizeof final) return;
    // The system answers in the \\?\ form: \\?\C:\... or \\?\UNC\server\share\...
    const char *p = final;
    char unc[MAX_PATH + 8];
    if (std::strncmp(p, "\\\\?\\UNC\\", 8) == 0) {
        if (std::snprintf(unc, sizeof unc, "\\\\%s", p + 8) >= int(sizeof unc)) return;
        p = unc;
    } else if (std::strncmp(p, "\\\\?\\", 4) == 0) {
        p += 4;
    }
    size_t len = std::strlen(p);
    if (len + 1 > MAX_PATH) return;
    std::memcpy(path, p, len + 1);
}

} // namespace

// The file of the module that was attached, as it was resolved then. A path the buffer cuts names
// nothing, so it fails rather than return part of it.
int moduleFilePath(void *instance, char *out, int size) {
    if (!out || size <= 0) return 0;
    if (!g_moduleFile[0]) keepModuleFile(instance);
    size_t len = std::strlen(g_moduleFile);
    if (len == 0 || len + 1 > size_t(size)) {
        out[0] = 0;
        return 0;
    }
    std::memcpy(out, g_moduleFile, len + 1);
    return int(len);
}

// From the module's STRINGTABLE resource, compiled from the same table as every other platform's.
int loadString(void *instance, unsigned id, char *out, int size) {
    if (!out || size <= 0) return 0;
    int n = LoadStringA(static_cast<HINSTANCE>(instance), id, out, size);
    if (n <= 0) {
        out[0] = 0;
        return 0;
    }
    return n;
}

void debugOutput(const char *line) {
    if (line) OutputDebugStringA(line);
}

void warningOutput(const char *line) {
    if (line) std::fputs(line, stderr);
}

int documentsFolder(char *out) {
    if (!out) return 0;
    if (!SHGetSpecialFolderPathA(nullptr, out, CSIDL_PERSONAL, TRUE)) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

// The multimedia timer at 1 ms resolution, raised only around the read.
uint32_t clockMilliseconds() {
    timeBeginPeriod(1);
    DWORD now = timeGetTime();
    timeEndPeriod(1);
    return now;
}

// One read of the clock, so that the date and the time belong to the same moment.
void localTime(LocalTime *out) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    *out = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// The thread locale's default short date and time formats; length without the terminator, or 0.
int localeDate(char *out, int size) {
    if (!out || size <= 0) return 0;
    int n = GetDateFormatA(GetThreadLocale(), 0, nullptr, nullptr, out, size);
    if (n <= 0) {
        out[0] = 0;
        return 0;
    }
    return n - 1;
}

int localeTime(char *out, int size) {
    if (!out || size <= 0) return 0;
    int n = GetTimeFormatA(GetThreadLocale(), 0, nullptr, nullptr, out, size);
    if (n <= 0) {
        out[0] = 0;
        return 0;
    }
    return n - 1;
}

// wvsprintfA writes at most 1024 bytes and takes no size: it formats into a buffer of that size, and the
// caller's buffer gets what fits.
int formatV(char *out, size_t size, const char *format, va_list args) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!format) return 0;
    char text[kFormatLimit + 1];
    int n = wvsprintfA(text, format, args);
    if (n < 0) return 0;
    text[n < kFormatLimit ? n : kFormatLimit] = 0;
    size_t len = std::strlen(text);
    if (len > size - 1) len = size - 1;
    std::memcpy(out, text, len);
    out[len] = 0;
    return int(len);
}

// The common dialogs with the record of structure size 76, the form without the trailing reserved fields.
int fileDialog(FileDialogRequest *r) {
    if (!r || !r->file || r->fileSize == 0) return 0;
    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = reinterpret_cast<HWND>(uintptr_t(r->owner));
    ofn.hInstance = static_cast<HINSTANCE>(r->instance);
    ofn.lpstrFilter = r->filter;
    ofn.nFilterIndex = DWORD(r->filterIndex);
    ofn.lpstrFile = r->file;
    ofn.nMaxFile = r->fileSize;
    ofn.lpstrInitialDir = r->initialDir;
    ofn.lpstrDefExt = r->defaultExt;
    ofn.Flags = r->flags;
    BOOL chosen = r->save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    return chosen ? 1 : 0;
}

int messageBox(uint32_t owner, const char *text, const char *caption, uint32_t style) {
    return MessageBoxA(reinterpret_cast<HWND>(uintptr_t(owner)), text, caption, style);
}

intptr_t sendWindowMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return SendMessageA(reinterpret_cast<HWND>(uintptr_t(window)), message, wParam, lParam);
}

} // namespace tq::os

namespace tq {

// GetModuleFileNameA gives the path that the loader found the file by: made absolute and final here,
// at attach, it stays what it is when a link on the way is repointed later.
void keepModuleFile(void *instance) {
    char loaded[MAX_PATH], full[MAX_PATH];
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(instance), loaded, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return; // a cut path names nothing
    DWORD m = GetFullPathNameA(loaded, MAX_PATH, full, nullptr);
    if (m == 0 || m >= MAX_PATH) return;
    os::finalPath(full);
    std::memcpy(os::g_moduleFile, full, sizeof full);
}

} // namespace tq
