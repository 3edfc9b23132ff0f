/* SPDX-License-Identifier: MIT */
// Text and arithmetic helpers with the semantics of the Windows runtime the library was designed on,
// written portably so that every platform computes the same results.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tq {

// An ASCII letter in lower case, any other byte as it is: the one case fold of the library's own texts.
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Compares as the runtime's _stricmp does: ASCII letters folded to lower case, other bytes as they are.
// (Named apart from the runtimes' own stricmp, which some of them declare globally.)
int foldCompare(const char *a, const char *b);

// Whether two file names name one entry of a folder, as the file system tells names apart: every letter
// folded on Windows, as its file system folds them; ASCII letters only on POSIX. (foldCompare stays the
// comparison of the library's own texts: keys, extensions, element names.)
bool sameFileName(const char *a, const char *b);

// Names are scanned character by character, as the platform reads them: on Windows a double-byte
// character of the ANSI code page is one character, and its second byte is no '\' or '|' of its own.
// The character after the one at `text` (`text` itself at the terminator).
const char *nextCharacter(const char *text);
// The first (last) character of `text` that is one of the single-byte characters of `set`, or null: strpbrk
// and strrchr, by character.
const char *findCharacter(const char *text, const char *set);
const char *findLastCharacter(const char *text, const char *set);

// _splitpath: drive ("X:"), folder (up to and including the last '\' or '/'), base name, and extension
// (from the last '.' of the last component, dot included), read by character. The views point into `path`.
struct PathParts {
    std::string_view drive, folder, name, extension;
};
PathParts splitPath(const char *path);

// MulDiv: a * b / c with a 64-bit product, rounded to the nearest integer (halves away from zero);
// -1 when c is 0 or the quotient does not fit in 32 bits.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);

// Copies `text` whole into `out` (capacity `size`, terminator included); false, with `out` untouched,
// when it does not fit.
bool copyWhole(char *out, size_t size, const char *text);
// Copies at most size - 1 characters of `text` and terminates: a longer text is cut.
void copyCut(char *out, size_t size, const char *text);

// How many bytes of `text` to keep when it must be cut to at most `limit` bytes: `limit` itself, or less
// when that would split a UTF-8 sequence which runs on past the cut (it is then dropped whole). Text
// that is not UTF-8 at the cut is cut at `limit`.
size_t wholeCharacterCut(const char *text, size_t limit);
// copyCut, cut at the last whole character.
void copyCutWhole(char *out, size_t size, const char *text);

// Composes with printf rules into `out`; false when the result would not fit (then `out` is empty).
bool composeV(char *out, size_t size, const char *format, va_list args);
bool compose(char *out, size_t size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Joins `head` and `tail` with the platform separator into `out`; false when the path would need more
// than size - 1 characters.
bool joinPath(char *out, size_t size, const char *head, const char *tail);

} // namespace tq
