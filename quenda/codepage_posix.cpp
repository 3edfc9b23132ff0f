// SPDX-License-Identifier: MIT
// The system's code page where there is no ANSI code page: the codeset of the calling thread's LC_CTYPE
// (the host's setlocale or uselocale), read through iconv.
#include "text.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iconv.h>
#include <langinfo.h>

namespace quenda {

namespace {

// The codeset's name folded for comparison: letters in lower case, digits, nothing else, so that
// "UTF-8", "utf8" and "UTF_8" are one name.
void fold(const char *name, char *out, size_t size) {
    size_t n = 0;
    for (; *name && n + 1 < size; ++name) {
        char c = *name;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out[n++] = c;
    }
    out[n] = 0;
}

bool isOneOf(const char *folded, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (std::strcmp(folded, name) == 0) return true;
    return false;
}

} // namespace

SystemResult fromSystemCodePage(const unsigned char *s, size_t length, Text &out) {
    const char *codeset = nl_langinfo(CODESET);
    if (!codeset || !*codeset) return SystemResult::fallback;
    char folded[64];
    fold(codeset, folded, sizeof folded);
    // A text that is not UTF-8 under an ASCII or UTF-8 locale (the C locale of a host that never set
    // one among them) says nothing about its code page; Windows-1252 is the likeliest.
    if (isOneOf(folded, {"ansix341968", "ascii", "usascii", "646", "utf8", "cp1252", "windows1252"}))
        return SystemResult::fallback;
    // Plain Shift_JIS reads 0x5C as the yen sign and 0x7E as an overline, which would change the
    // backslashes and tildes of every path and address in the text; code page 932 keeps ASCII as it is.
    const char *from = isOneOf(folded, {"shiftjis", "sjis"}) ? "CP932" : codeset;
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == iconv_t(-1) && from != codeset) cd = iconv_open("UTF-8", codeset);
    if (cd == iconv_t(-1)) return SystemResult::fallback;

    SystemResult result = SystemResult::converted;
    char *in = const_cast<char *>(reinterpret_cast<const char *>(s));
    size_t inLeft = length;
    // Room for as many bytes as come in to begin with; the loop grows it as the text needs.
    if (!reserve(out, length)) result = SystemResult::failed;
    while (result == SystemResult::converted) {
        char *o = out.data + out.size;
        size_t room = out.capacity - out.size - 1; // the terminator's byte stays free
        size_t before = room;
        // With the input used up, one last call writes whatever the codeset's shift state still holds.
        size_t r = inLeft ? iconv(cd, &in, &inLeft, &o, &room) : iconv(cd, nullptr, nullptr, &o, &room);
        out.size += before - room;
        if (r != size_t(-1)) {
            if (!inLeft) break;
            continue;
        }
        if (errno == E2BIG) {
            if (!reserve(out, out.capacity - out.size)) result = SystemResult::failed;
        } else if ((errno == EILSEQ || errno == EINVAL) && inLeft) {
            // A byte the codeset cannot read, or a character cut off at the end: one replacement for
            // the byte, and the next byte is read afresh.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (!appendCodePoint(out, kReplacement)) result = SystemResult::failed;
            ++in;
            --inLeft;
        } else {
            result = SystemResult::fallback;
        }
    }
    iconv_close(cd);
    return result;
}

} // namespace quenda
