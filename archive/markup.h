/* SPDX-License-Identifier: MIT */
// Markup read as a browser's tokenizer reads it, as far as the page writer needs: white space, names
// in any case, where a start tag begins, and a text taken token by token from the data state.
#pragma once

#include "core/runtime.h"

#include <cstddef>
#include <string_view>

namespace tq {

inline bool markupSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline bool asciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether `lowerCase` stands at `at`, in any case.
inline bool startsWithFolded(std::string_view text, size_t at, std::string_view lowerCase) {
    if (text.size() - at < lowerCase.size()) return false;
    for (size_t i = 0; i < lowerCase.size(); ++i)
        if (asciiLower(text[at + i]) != lowerCase[i]) return false;
    return true;
}

// Whether `name` is `lowerCase` in any case.
inline bool sameNameFolded(std::string_view name, std::string_view lowerCase) {
    return name.size() == lowerCase.size() && startsWithFolded(name, 0, lowerCase);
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

// One token of a text, as the tokenizer of a browser reads it in its data state (HTML's "13.2.5"),
// where the text ends with the end of the file.
struct MarkupToken {
    enum Kind {
        kText,     // up to the next '<' that opens markup; a '<' that opens none is part of the text
        kStartTag, // "<name" with its attributes, up to and including its '>'
        kEndTag,   // "</name", up to and including its '>' (attributes and all, which a browser ignores)
        kIgnored,  // a comment, a doctype, a processing instruction or other bogus comment, "</>"
        kOpenTag,  // a tag that the text ends inside, which a browser drops: from its '<' to the end
    };
    Kind kind;
    size_t begin, end;     // the token is [begin, end) of the text; reading goes on at end
    std::string_view name; // of a tag, as written
    size_t attributes;     // of a tag: where its attributes begin, just after the name
};

// One attribute of a tag as a browser reads it: the name as written, the value as written (character
// references not decoded), whether it has a value at all ("=" after the name), and the quote that the
// value stood in (0 for none).
struct MarkupAttribute {
    std::string_view name, value;
    bool hasValue;
    char quote;
};

// Reads a text token by token. A comment or bogus comment whose end the text does not hold (a browser
// would take all of the rest for it) is passed over by its opener alone ("<!--", "<!", "<?", "</"), and
// the text after it is read on: what a person would read of it is kept. The reader remembers the ends
// that it did not find, so that no text is searched to its end more than once for each kind of end.
class MarkupReader {
  public:
    explicit MarkupReader(std::string_view text) : text_(text) {}

    std::string_view text() const { return text_; }
    // The token that starts at `at` (before the end of the text).
    MarkupToken read(size_t at);
    // The end of the first end tag of that name (lower case) at or after `at`: just past its '>'. npos
    // when the text holds none, or ends inside it.
    size_t endOfEndTag(size_t at, std::string_view lowerCaseName);

    // Reads the attributes of the tag `tag` (a start tag, or an open one) from `at`, which is the tag's
    // `attributes` or any position where an attribute of it ends. false at the end of the tag.
    bool nextAttribute(const MarkupToken &tag, size_t &at, MarkupAttribute &attribute) const;

  private:
    std::string_view text_;
    // From where on the text holds no end of a comment ("-->", "--!>"), no '>' at all.
    size_t noCommentEnd_ = std::string_view::npos, noTagClose_ = std::string_view::npos;
};

} // namespace tq
