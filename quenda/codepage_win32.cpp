// SPDX-License-Identifier: MIT
// The system's code page on Windows: the process's ANSI code page, read with MultiByteToWideChar and
// written out as UTF-8 with WideCharToMultiByte.
#include "text.h"

#include <windows.h>

#include <climits>
#include <cstdlib>

namespace quenda {

namespace {

// One character (one byte, or a lead byte and its trail) of the code page, or the replacement for its
// first byte; returns how many bytes of input it used, 0 when memory runs out.
size_t appendCharacter(const unsigned char *s, size_t left, Text &out) {
    const char *bytes = reinterpret_cast<const char *>(s);
    int length = left >= 2 && IsDBCSLeadByteEx(CP_ACP, s[0]) ? 2 : 1;
    wchar_t wide[4];
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, length, wide, 4);
    if (n <= 0) return appendCodePoint(out, kReplacement) ? 1 : 0;
    char utf8[16];
    int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr);
    if (m <= 0) return appendCodePoint(out, kReplacement) ? 1 : 0;
    return append(out, utf8, size_t(m)) ? size_t(length) : 0;
}

} // namespace

SystemResult fromSystemCodePage(const unsigned char *s, size_t length, Text &out) {
    UINT codePage = GetACP();
    // Under a UTF-8 or ASCII code page a text that is not UTF-8 says nothing about its code page;
    // Windows-1252 is the likeliest, and is itself read by the same table on every platform.
    if (codePage == CP_UTF8 || codePage == 20127 || codePage == 1252) return SystemResult::fallback;
    if (length > size_t(INT_MAX)) return SystemResult::failed;
    const char *bytes = reinterpret_cast<const char *>(s);

    // The whole text at once, which is the common case: every byte is a character of the code page.
    int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, int(length), nullptr, 0);
    if (wideLength > 0) {
        auto *wide = static_cast<wchar_t *>(std::malloc(size_t(wideLength) * sizeof(wchar_t)));
        if (!wide) return SystemResult::failed;
        SystemResult result = SystemResult::fallback;
        if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, int(length), wide, wideLength) ==
            wideLength) {
            int size = WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, nullptr, 0, nullptr, nullptr);
            if (size > 0 && reserve(out, size_t(size))) {
                WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, out.data, size, nullptr, nullptr);
                out.size = size_t(size);
                result = SystemResult::converted;
            } else {
                // No room for the result, or a result longer than an int can count.
                result = SystemResult::failed;
            }
        }
        std::free(wide);
        return result;
    }
    if (GetLastError() != ERROR_NO_UNICODE_TRANSLATION) return SystemResult::fallback;

    // Some bytes are no character of the code page: character by character, each such byte replaced.
    if (!reserve(out, length)) return SystemResult::failed;
    for (size_t i = 0; i < length;) {
        size_t used = appendCharacter(s + i, length - i, out);
        if (!used) return SystemResult::failed;
        i += used;
    }
    return SystemResult::converted;
}

} // namespace quenda
