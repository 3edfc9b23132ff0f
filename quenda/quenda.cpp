// SPDX-License-Identifier: MIT
// Text conversion to UTF-8: valid UTF-8 passes through, anything else is read in the system's code page,
// and where that code page says nothing useful (ASCII, UTF-8 itself) as Windows-1252.
#include "quenda.h"

#include "text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quenda {

namespace {

constexpr size_t kMaxSize = size_t(INT32_MAX);

// Characters of Windows-1252 bytes 0x80 to 0x9F. The five bytes that the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their own value, as the C1 control of that number, so that no byte
// of the input is lost.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t windows1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

size_t utf8Length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The whole text read as Windows-1252, into an exactly sized block.
bool fromWindows1252(const unsigned char *s, size_t length, Text &out) {
    size_t size = 0;
    // Counted with a check at every byte: three bytes out for one in could wrap a 32-bit size.
    for (size_t i = 0; i < length; ++i) {
        size += utf8Length(windows1252(s[i]));
        if (size > kMaxSize) return false;
    }
    if (!reserve(out, size)) return false;
    for (size_t i = 0; i < length; ++i)
        appendCodePoint(out, windows1252(s[i]));
    return true;
}

} // namespace

bool reserve(Text &text, size_t extra) {
    // One byte more than the text for the terminator that quenda_1609 adds.
    if (extra > kMaxSize - text.size) return false;
    size_t needed = text.size + extra + 1;
    if (needed <= text.capacity) return true;
    size_t capacity = text.capacity < 64 ? 64 : text.capacity;
    while (capacity < needed)
        capacity = capacity > (kMaxSize + 1) / 2 ? kMaxSize + 1 : capacity * 2;
    void *grown = std::realloc(text.data, capacity);
    if (!grown) return false;
    text.data = static_cast<char *>(grown);
    text.capacity = capacity;
    return true;
}

bool append(Text &text, const char *bytes, size_t count) {
    if (!reserve(text, count)) return false;
    if (count) std::memcpy(text.data + text.size, bytes, count);
    text.size += count;
    return true;
}

bool appendCodePoint(Text &text, uint32_t c) {
    char bytes[4];
    size_t n = utf8Length(c);
    switch (n) {
    case 1:
        bytes[0] = char(c);
        break;
    case 2:
        bytes[0] = char(0xC0 | (c >> 6));
        bytes[1] = char(0x80 | (c & 0x3F));
        break;
    case 3:
        bytes[0] = char(0xE0 | (c >> 12));
        bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = char(0x80 | (c & 0x3F));
        break;
    default:
        bytes[0] = char(0xF0 | (c >> 18));
        bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = char(0x80 | (c & 0x3F));
        break;
    }
    return append(text, bytes, n);
}

bool isUtf8(const unsigned char *s, size_t length) {
    size_t i = 0;
    while (i < length) {
        // Most text is ASCII: eight bytes at a time while none of them has its high bit set.
        uint64_t word;
        while (length - i >= sizeof word) {
            std::memcpy(&word, s + i, sizeof word);
            if (word & 0x8080808080808080u) break;
            i += sizeof word;
        }
        if (i == length) break;
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (length - i <= extra) return false;
        if (s[i + 1] < low || s[i + 1] > high) return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace quenda

extern "C" {

QUENDA_API int32_t quenda_1609(const char *text, char **out, int32_t flags) {
    using namespace quenda;
    if (out) *out = nullptr;
    if (!text || !out || flags != 0) return -1;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    size_t length = std::strlen(text);
    Text result;
    bool done;
    if (isUtf8(s, length)) {
        done = append(result, text, length);
    } else {
        SystemResult read = fromSystemCodePage(s, length, result);
        // The system's conversion is trusted only as far as it gives UTF-8 that is whole.
        if (read == SystemResult::converted &&
            !isUtf8(reinterpret_cast<const unsigned char *>(result.data), result.size))
            read = SystemResult::fallback;
        if (read == SystemResult::fallback) {
            result.size = 0;
            read = fromWindows1252(s, length, result) ? SystemResult::converted : SystemResult::failed;
        }
        done = read == SystemResult::converted;
    }
    // An empty text has no block yet: reserve makes one for its terminator.
    if (!done || !reserve(result, 0)) {
        std::free(result.data);
        return -1;
    }
    result.data[result.size] = 0;
    *out = result.data;
    return int32_t(result.size);
}

QUENDA_API void quenda_1611(char *text) { std::free(text); }

} // extern "C"
