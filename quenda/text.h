/* SPDX-License-Identifier: MIT */
// The pieces of the conversion that every platform shares, and the one service each platform gives:
// reading a text in the system's own code page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quenda {

// A growing UTF-8 result on the C heap, so that quenda_1611 frees it with free(). It never holds more
// than INT32_MAX bytes, the most that quenda_1609 can report.
struct Text {
    char *data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

// Room for `extra` more bytes; false when memory or the size limit runs out (the text is unchanged).
bool reserve(Text &text, size_t extra);
bool append(Text &text, const char *bytes, size_t count);
// The UTF-8 form of one Unicode scalar value.
bool appendCodePoint(Text &text, uint32_t c);

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const unsigned char *s, size_t length);

// Written in place of each byte that the system's code page cannot read.
constexpr uint32_t kReplacement = 0xFFFD;

enum class SystemResult {
    converted, // `out` holds the text read in the system's code page
    fallback,  // the system's code page is ASCII, UTF-8 or Windows-1252, or cannot be used: read as
               // Windows-1252
    failed,    // no memory, or the result would be longer than INT32_MAX bytes
};

// Reads `s` (not valid UTF-8) in the code page the system gives 8-bit text: the ANSI code page on
// Windows, the codeset of the calling thread's LC_CTYPE elsewhere. Appends to an empty `out`.
SystemResult fromSystemCodePage(const unsigned char *s, size_t length, Text &out);

} // namespace quenda
