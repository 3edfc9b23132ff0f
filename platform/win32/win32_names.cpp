// SPDX-License-Identifier: MIT
// Names as Windows reads them: 8-bit names are in the process's ANSI code page, whose double-byte
// characters (code pages 932, 936, 949, 950) may carry '\' or '|' as their second byte; the file system
// folds every letter, not only the ASCII ones, and answers to the short (8.3) name of an entry as well
// as to its long one.
#include "platform/services.h"

#include <windows.h>

namespace tq::os {

namespace {

// The name in UTF-16 as the file system sees it; 0 when it does not fit in `size` units.
int wide(const char *name, WCHAR *out, int size) {
    int n = MultiByteToWideChar(CP_ACP, 0, name, -1, out, size);
    return n > 0 ? n - 1 : 0;
}

// The entry a path opens, folders included; INVALID_HANDLE_VALUE when it opens nothing. No access is
// asked for: the identity needs none, and nothing is locked against other processes.
HANDLE openEntry(const char *path) {
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identity(const char *path, BY_HANDLE_FILE_INFORMATION &info) {
    HANDLE h = openEntry(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
}

} // namespace

// Upper case as the system's own table has it (the invariant locale, without linguistic casing), which
// is how the file system and CompareStringOrdinal fold names; the key is that text in UTF-8.
int foldName(const char *name, char *out, int size) {
    if (!name || !out || size <= 0) return 0;
    out[0] = 0;
    if (!*name) return 1;
    WCHAR text[kMaxPath * 2], upper[kMaxPath * 2];
    int n = wide(name, text, int(sizeof text / sizeof *text));
    if (n <= 0) return 0;
    int u =
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text, n, upper, int(sizeof upper / sizeof *upper));
    if (u <= 0) return 0;
    int k = WideCharToMultiByte(CP_UTF8, 0, upper, u, out, size - 1, nullptr, nullptr);
    if (k <= 0) return 0;
    out[k] = 0;
    return 1;
}

int sameEntry(const char *a, const char *b) {
    BY_HANDLE_FILE_INFORMATION x, y;
    if (!a || !b || !identity(a, x) || !identity(b, y)) return 0;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

const char *nextCharacter(const char *text) {
    if (!*text) return text;
    return IsDBCSLeadByte(static_cast<BYTE>(*text)) && text[1] ? text + 2 : text + 1;
}

} // namespace tq::os
