/* SPDX-License-Identifier: MIT */
// Markup read as a browser's tokenizer reads it, as far as the page writer needs: white space, names
// in any case, and where a start tag begins.
#pragma once

#include "core/runtime.h"

#include <cstddef>
#include <string_view>

namespace tq {

inline bool markupSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether `lowerCase` stands at `at`, in any case.
inline bool startsWithFolded(std::string_view text, size_t at, std::string_view lowerCase) {
    if (text.size() - at < lowerCase.size()) return false;
    for (size_t i = 0; i < lowerCase.size(); ++i)
        if (asciiLower(text[at + i]) != lowerCase[i]) return false;
    return true;
}

// Whether a start tag of that name begins at `at`: "<", the name in any case, and what ends a tag name.
// With `orEnd`, the end of the text counts as such an end, for text whose continuation is not known.
inline bool startTagAt(std::string_view text, size_t at, std::string_view name, bool orEnd = false) {
    if (at >= text.size() || text[at] != '<' || !startsWithFolded(text, at + 1, name)) return false;
    size_t next = at + 1 + name.size();
    if (next == text.size()) return orEnd;
    char c = text[next];
    return markupSpace(c) || c == '/' || c == '>';
}

} // namespace tq
