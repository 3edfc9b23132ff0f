// SPDX-License-Identifier: MIT
// The arena the tree is built in, and the readings of attribute texts: cuts that keep whole characters
// and numbers read the same whatever locale the host runs in.
#include "config/config_tree.h"

#include "platform/platform.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tq {

namespace {

constexpr size_t kChunkHeader = (sizeof(ConfigChunk) + kConfigAlign - 1) & ~(kConfigAlign - 1);

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// For a number that does not fit a double: whether it is too large rather than too small, that is
// whether its first significant digit stands above the units once the exponent is applied. A
// hexadecimal digit counts four binary places, and its exponent is binary.
bool tooLarge(const char *p, const char *end, bool hex) {
    const long digit = hex ? 4 : 1;
    long place = 0;
    bool significant = false;
    for (; p < end && (hex ? isHexDigit(*p) : isDigit(*p)); ++p) {
        significant = significant || *p != '0';
        if (significant) place += digit;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && (hex ? isHexDigit(*p) : isDigit(*p)); ++p) {
            if (significant) continue;
            if (*p != '0')
                significant = true;
            else
                place -= digit;
        }
    }
    long exponent = 0;
    if (p < end && (*p == (hex ? 'p' : 'e') || *p == (hex ? 'P' : 'E'))) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p < end && isDigit(*p); ++p)
            if (exponent < 1000000000L) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

// Where the number at `p` ends, short of `end`: before an exponent letter that no exponent follows (at
// most one sign, then a digit). Some runtimes' from_chars read "1p+-6" as an exponent of -6, where
// strtod reads 1; without a digit before it there is nothing to cut ("inf", "nan").
const char *numberEnd(const char *p, const char *end, bool hex) {
    const auto digit = [hex](char c) { return hex ? isHexDigit(c) : isDigit(c); };
    const char *q = p;
    while (q < end && digit(*q))
        ++q;
    if (q < end && *q == '.')
        for (++q; q < end && digit(*q);)
            ++q;
    if (q == p || q == end || (*q | 0x20) != (hex ? 'p' : 'e')) return end;
    const char *exponent = q + 1;
    if (exponent < end && (*exponent == '+' || *exponent == '-')) ++exponent;
    return exponent < end && isDigit(*exponent) ? end : q;
}

} // namespace

void *configArenaGrow(ConfigArena *arena, size_t size) {
    if (size > kConfigChunkBytes - kChunkHeader) return nullptr;
    auto *chunk = static_cast<ConfigChunk *>(platform().allocate(kConfigChunkBytes));
    if (!chunk) return nullptr;
    chunk->next = arena->chunks;
    arena->chunks = chunk;
    arena->free = reinterpret_cast<char *>(chunk) + kChunkHeader + size;
    arena->room = kConfigChunkBytes - kChunkHeader - size;
    return reinterpret_cast<char *>(chunk) + kChunkHeader;
}

void configArenaFree(ConfigArena *arena) {
    // The chunks go back oldest first, the order the heap handed them out in: the newest lies where the
    // heap ends, and giving it back first would have the heap shrink once for every chunk.
    ConfigChunk *oldest = nullptr;
    for (ConfigChunk *chunk = arena->chunks; chunk;) {
        ConfigChunk *next = chunk->next;
        chunk->next = oldest;
        oldest = chunk;
        chunk = next;
    }
    for (ConfigChunk *chunk = oldest; chunk;) {
        ConfigChunk *next = chunk->next;
        platform().release(chunk);
        chunk = next;
    }
    *arena = {};
}

size_t configCutLength(const char *text, size_t max) {
    const size_t length = strnlen(text, max + 1);
    if (length <= max) return length;
    // Back off over the continuation bytes of the character the cut would split, to its first byte. A
    // character is at most four bytes; text where no first byte is found that way is no UTF-8, and is
    // cut where the limit is.
    size_t cut = max;
    while (cut > 0 && max - cut < 3 && isContinuation(text[cut]))
        --cut;
    return cut == max || static_cast<unsigned char>(text[cut]) >= 0xC0 ? cut : max;
}

double configReadDouble(const char *text) {
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char *end = p + std::strlen(p);
    std::chars_format format = std::chars_format::general;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        (isHexDigit(p[2]) || (p[2] == '.' && isHexDigit(p[3])))) {
        p += 2;
        format = std::chars_format::hex;
    }
    end = numberEnd(p, end, format == std::chars_format::hex);
    double value = 0.0;
    // from_chars reads no sign of its own but a minus, which a second sign must not pass for.
    const auto read = *p == '-' ? std::from_chars_result{p, std::errc::invalid_argument}
                                : std::from_chars(p, end, value, format);
    if (read.ec == std::errc::result_out_of_range)
        value = tooLarge(p, end, format == std::chars_format::hex) ? HUGE_VAL : 0.0;
    else if (read.ec != std::errc{})
        value = 0.0;
    return negative ? -value : value;
}

} // namespace tq
