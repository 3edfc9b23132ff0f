// SPDX-License-Identifier: MIT
#include "core/runtime.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstring>

namespace tq {

// Compares, scans, splits and cuts C strings, writes them into buffers the caller owns, and scales
// integers by a ratio. What varies by platform, such as where a character ends or how a file name
// folds, is asked of platform(), so splitPath steps through a path by way of the finders and
// nextCharacter. No state is kept here between calls.
int foldCompare(const char *a, const char *b) {
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
    for (;; ++x, ++y) {
        int d = int(static_cast<unsigned char>(asciiLower(char(*x)))) -
                int(static_cast<unsigned char>(asciiLower(char(*y))));
        // A zero difference at the terminator means both texts end here, so neither is read past
        // its end. A prefix sorts first: "ab" against "abc" gives 0 - 99.
        if (d != 0 || *x == 0) return d;
    }
}

bool sameFileName(const char *a, const char *b) {
    if (!a || !b) return a == b;
    // A key holds each character in UTF-8 at most: three bytes for each byte of the name.
    char x[3 * kMaxPath + 16], y[3 * kMaxPath + 16];
    // Keys are compared only when both names yield one; otherwise the ASCII fold below decides.
    if (platform().foldName(a, x, int(sizeof x)) && platform().foldName(b, y, int(sizeof y)))
        return std::strcmp(x, y) == 0;
    return foldCompare(a, b) == 0;
}

const char *nextCharacter(const char *text) { return platform().nextCharacter(text); }

const char *findCharacter(const char *text, const char *set) {
    // Stopping at the terminator matters twice: strchr would also match a zero byte against the
    // end of `set`.
    for (const char *p = text; *p; p = nextCharacter(p))
        if (std::strchr(set, *p)) return p;
    return nullptr;
}

const char *findLastCharacter(const char *text, const char *set) {
    const char *last = nullptr;
    for (const char *p = text; *p; p = nextCharacter(p))
        if (std::strchr(set, *p)) last = p;
    return last;
}

PathParts splitPath(const char *path) {
    PathParts parts;
    if (!path) return parts;
    std::string_view rest(path);
    // The nextCharacter test makes sure the first character is one byte long, so that the colon
    // stands as a character of its own.
    if (rest.size() >= 2 && rest[1] == ':' && nextCharacter(path) == path + 1) {
        parts.drive = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    // Only prefixes have been removed so far, so rest.data() still ends at the path's terminator,
    // as the finder needs.
    if (const char *slash = findLastCharacter(rest.data(), "\\/")) {
        size_t folder = size_t(slash - rest.data()) + 1;
        parts.folder = rest.substr(0, folder);
        rest.remove_prefix(folder);
    }
    // Searched after the folder is gone, so a dot in a folder name starts no extension.
    // "C:\a.b\c.tar.gz" gives "C:", "\a.b\", "c.tar" and ".gz".
    if (const char *dot = findLastCharacter(rest.data(), ".")) {
        size_t stem = size_t(dot - rest.data());
        parts.extension = rest.substr(stem);
        rest = rest.substr(0, stem);
    }
    parts.name = rest;
    return parts;
}

int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    int64_t product = int64_t(a) * int64_t(b);
    bool negative = (product < 0) != (c < 0);
    // Works on magnitudes, with the sign put back at the end: -7 * 1 / 2 becomes 7 / 2 = 3
    // remainder 1, rounds up to 4 and returns -4.
    uint64_t n = product < 0 ? uint64_t(-(product + 1)) + 1 : uint64_t(product);
    uint64_t d = c < 0 ? uint64_t(-(int64_t(c))) : uint64_t(c);
    uint64_t q = n / d;
    if ((n % d) * 2 >= d) ++q; // halves away from zero
    if (negative) {
        // The negative side reaches one further, so that INT32_MIN can be returned.
        if (q > uint64_t(INT32_MAX) + 1) return -1;
        return int32_t(-int64_t(q));
    }
    if (q > uint64_t(INT32_MAX)) return -1;
    return int32_t(q);
}

bool copyWhole(char *out, size_t size, const char *text) {
    if (!out || !text || size == 0) return false;
    size_t len = std::strlen(text);
    if (len >= size) return false;
    std::memcpy(out, text, len + 1);
    return true;
}

namespace {
// The first `length` bytes of `text`, terminated.
void copyPrefix(char *out, const char *text, size_t length) {
    if (length) std::memcpy(out, text, length);
    out[length] = 0;
}
} // namespace

void copyCut(char *out, size_t size, const char *text) {
    if (!out || size == 0) return;
    copyPrefix(out, text, text ? strnlen(text, size - 1) : 0);
}

size_t wholeCharacterCut(const char *text, size_t limit) {
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    size_t length = strnlen(text, limit);
    // When `length` equals `limit` no terminator came earlier, so t[limit] can be read.
    if (length < limit || (t[limit] & 0xC0) != 0x80) return length; // not cut, or cut between characters
    // The first byte left out continues a sequence: find its lead among the three bytes before the cut.
    for (size_t back = 1; back <= 3 && back <= limit; ++back) {
        unsigned char c = t[limit - back];
        if ((c & 0xC0) == 0x80) continue;
        size_t need = c >= 0xF0 && c <= 0xF4   ? 4
                      : c >= 0xE0 && c <= 0xEF ? 3
                      : c >= 0xC2 && c <= 0xDF ? 2
                                               : 0;
        if (need <= back) return limit; // no lead, or a sequence that ends before the cut
        // Stops at the first byte that continues nothing, the terminator included, so a truncated
        // sequence is not read past the text. For bytes 61 C3 A9 and limit 2, the lead C3 needs
        // two bytes, A9 follows, and 1 is returned.
        for (size_t i = 1; i < need; ++i)
            if ((t[limit - back + i] & 0xC0) != 0x80) return limit; // not a sequence after all
        return limit - back;
    }
    return limit;
}

void copyCutWhole(char *out, size_t size, const char *text) {
    if (!out || size == 0) return;
    copyPrefix(out, text, text ? wholeCharacterCut(text, size - 1) : 0);
}

bool composeV(char *out, size_t size, const char *format, va_list args) {
    if (!out || size == 0 || !format) return false;
    int n = std::vsnprintf(out, size, format, args);
    // vsnprintf returns the length the whole text needs without its terminator, so n == size is
    // already too long.
    if (n < 0 || size_t(n) >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool compose(char *out, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = composeV(out, size, format, args);
    va_end(args);
    return ok;
}

bool joinPath(char *out, size_t size, const char *head, const char *tail) {
    if (!head || !tail) return false;
    // `out` must not overlap `head` or `tail`, which are still being read while it is written.
    return compose(out, size, "%s%c%s", head, kSeparator, tail);
}

} // namespace tq
