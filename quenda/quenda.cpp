// Text conversion to UTF-8: valid UTF-8 passes through, anything else is read as Windows-1252.
#include "quenda.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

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

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const unsigned char *s, size_t length) {
    size_t i = 0;
    while (i < length) {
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

size_t utf8Length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

char *putUtf8(char *out, uint32_t c) {
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

extern "C" {

QUENDA_API int32_t quenda_1609(const char *text, char **out, int32_t flags) {
    if (out) *out = nullptr;
    if (!text || !out || flags != 0) return -1;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    size_t length = std::strlen(text);
    bool utf8 = isUtf8(s, length);
    size_t size = length;
    if (!utf8) {
        size = 0;
        // Counted with a check at every byte: three bytes out for one in could wrap a 32-bit size.
        for (size_t i = 0; i < length; ++i) {
            size += utf8Length(windows1252(s[i]));
            if (size > size_t(INT32_MAX)) return -1;
        }
    }
    if (size > size_t(INT32_MAX)) return -1;
    char *result = static_cast<char *>(std::malloc(size + 1));
    if (!result) return -1;
    if (utf8) {
        std::memcpy(result, text, length);
    } else {
        char *p = result;
        for (size_t i = 0; i < length; ++i)
            p = putUtf8(p, windows1252(s[i]));
    }
    result[size] = 0;
    *out = result;
    return int32_t(size);
}

QUENDA_API void quenda_1611(char *text) { std::free(text); }

} // extern "C"
