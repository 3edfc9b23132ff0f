// SPDX-License-Identifier: MIT
#include "archive/markup.h"

namespace tq {

namespace {

constexpr size_t npos = std::string_view::npos;

// Where a tag name ends: at a blank, "/" or ">".
size_t nameEnd(std::string_view t, size_t at) {
    while (at < t.size() && !markupSpace(t[at]) && t[at] != '/' && t[at] != '>')
        ++at;
    return at;
}

enum class Step { kAttribute, kClose, kOpen };

// One step of a tag's attributes, from the state "before attribute name" at `at`: an attribute (`at`
// just past it), the tag's '>' (`at` on it), or the end of the text inside the tag.
Step readAttribute(std::string_view t, size_t &at, MarkupAttribute &a) {
    for (;;) {
        while (at < t.size() && markupSpace(t[at]))
            ++at;
        if (at == t.size()) return Step::kOpen;
        if (t[at] == '>') return Step::kClose;
        if (t[at] != '/') break;
        ++at; // a solidus: a '>' after it closes the tag, anything else is read again before a name
    }
    // The first character belongs to the name whatever it is, even "=".
    size_t name = at++;
    while (at < t.size() && !markupSpace(t[at]) && t[at] != '/' && t[at] != '>' && t[at] != '=')
        ++at;
    a.name = t.substr(name, at - name);
    a.value = std::string_view();
    a.hasValue = false;
    a.quote = 0;
    size_t after = at;
    while (after < t.size() && markupSpace(t[after]))
        ++after;
    if (after == t.size()) return Step::kOpen;
    if (t[after] != '=') {
        at = after; // "/", ">" or the next attribute's name
        return Step::kAttribute;
    }
    at = after + 1;
    while (at < t.size() && markupSpace(t[at]))
        ++at;
    if (at == t.size()) return Step::kOpen;
    a.hasValue = true;
    const char quote = t[at];
    if (quote == '"' || quote == '\'') {
        size_t close = t.find(quote, at + 1);
        if (close == npos) return Step::kOpen;
        a.value = t.substr(at + 1, close - at - 1);
        a.quote = quote;
        at = close + 1; // what follows is read as before a name, blank or not
        return Step::kAttribute;
    }
    if (quote == '>') return Step::kAttribute; // a missing value: the '>' closes the tag
    size_t value = at;
    while (at < t.size() && !markupSpace(t[at]) && t[at] != '>')
        ++at;
    if (at == t.size()) return Step::kOpen;
    a.value = t.substr(value, at - value);
    return Step::kAttribute;
}

} // namespace

MarkupToken MarkupReader::read(size_t at) {
    const std::string_view t = text_;
    MarkupToken token{MarkupToken::kText, at, at, std::string_view(), at};
    auto opensMarkup = [&](size_t lt) {
        if (lt + 1 >= t.size()) return false;
        char c = t[lt + 1];
        return asciiLetter(c) || c == '!' || c == '?' || (c == '/' && lt + 2 < t.size());
    };
    if (t[at] != '<' || !opensMarkup(at)) {
        size_t next = t.find('<', at + 1);
        while (next != npos && !opensMarkup(next))
            next = t.find('<', next + 1);
        token.end = next == npos ? t.size() : next;
        return token;
    }
    const char c = t[at + 1];
    const bool end = c == '/' && asciiLetter(t[at + 2]);
    if (asciiLetter(c) || end) {
        size_t name = at + (end ? 2 : 1), after = nameEnd(t, name);
        token.kind = end ? MarkupToken::kEndTag : MarkupToken::kStartTag;
        token.name = t.substr(name, after - name);
        token.attributes = after;
        size_t p = after;
        MarkupAttribute a;
        for (;;) {
            Step s = readAttribute(t, p, a);
            if (s == Step::kAttribute) continue;
            if (s == Step::kOpen) {
                token.kind = MarkupToken::kOpenTag;
                token.end = t.size();
            } else {
                token.end = p + 1;
            }
            return token;
        }
    }
    token.kind = MarkupToken::kIgnored;
    if (c == '/' && t[at + 2] == '>') { // "</>": nothing at all
        token.end = at + 3;
        return token;
    }
    if (c == '!' && t.compare(at + 2, 2, "--") == 0) {
        // "<!-->" and "<!--->" are whole comments.
        size_t p = at + 4;
        if (p < t.size() && t[p] == '>') {
            token.end = p + 1;
            return token;
        }
        if (t.compare(p, 2, "->") == 0) {
            token.end = p + 2;
            return token;
        }
        if (p < noCommentEnd_) {
            for (size_t dashes = t.find("--", p); dashes != npos; dashes = t.find("--", dashes + 1)) {
                if (dashes + 2 < t.size() && t[dashes + 2] == '>') {
                    token.end = dashes + 3;
                    return token;
                }
                if (t.compare(dashes + 2, 2, "!>") == 0) {
                    token.end = dashes + 4;
                    return token;
                }
            }
            noCommentEnd_ = p;
        }
        token.end = p;
        return token;
    }
    // A doctype, "<![CDATA[" outside foreign content, "<?", "</" with anything but a letter: a bogus
    // comment up to the first '>'.
    size_t close = at + 2 < noTagClose_ ? t.find('>', at + 2) : npos;
    if (close == npos && at + 2 < noTagClose_) noTagClose_ = at + 2;
    token.end = close == npos ? at + 2 : close + 1;
    return token;
}

size_t MarkupReader::endOfEndTag(size_t at, std::string_view lowerCaseName) {
    for (size_t lt = text_.find("</", at); lt != npos; lt = text_.find("</", lt + 2)) {
        size_t name = lt + 2;
        if (!startsWithFolded(text_, name, lowerCaseName)) continue;
        size_t after = name + lowerCaseName.size();
        // As the raw text elements end: the name followed by a blank, "/" or ">".
        if (after == text_.size()) return npos;
        char c = text_[after];
        if (!markupSpace(c) && c != '/' && c != '>') continue;
        MarkupToken tag = read(lt);
        return tag.kind == MarkupToken::kEndTag ? tag.end : npos;
    }
    return npos;
}

bool MarkupReader::nextAttribute(const MarkupToken &tag, size_t &at, MarkupAttribute &attribute) const {
    if (at >= tag.end) return false;
    return readAttribute(text_, at, attribute) == Step::kAttribute && at <= tag.end;
}

} // namespace tq
