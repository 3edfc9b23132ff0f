// SPDX-License-Identifier: MIT
#include "archive/page_markup.h"

#include <cstdint>

namespace tq {

namespace {

// Elements that format text and fetch nothing, whatever attributes they are given; the attributes below
// are the only ones they keep. html, head and body stand in a conversation as the host keeps it; inside
// the page a browser ignores their tags but adds their attributes to the page's own, so they keep none.
constexpr std::string_view kElements[] = {
    "a",      "abbr",    "acronym", "address", "b",    "bdi",   "bdo",   "big",        "blockquote",
    "body",   "br",      "caption", "center",  "cite", "code",  "col",   "colgroup",   "dd",
    "del",    "details", "dfn",     "div",     "dl",   "dt",    "em",    "figcaption", "figure",
    "font",   "h1",      "h2",      "h3",      "h4",   "h5",    "h6",    "head",       "hr",
    "html",   "i",       "ins",     "kbd",     "li",   "mark",  "nobr",  "ol",         "p",
    "pre",    "q",       "rp",      "rt",      "ruby", "s",     "samp",  "small",      "span",
    "strike", "strong",  "sub",     "summary", "sup",  "table", "tbody", "td",         "tfoot",
    "th",     "thead",   "time",    "tr",      "tt",   "u",     "ul",    "var",        "wbr",
};
constexpr std::string_view kBareElements[] = {"html", "head", "body"};

// Raw text that a browser never shows: scripts, styles, the title, and what stands in for frames,
// plug-ins and scripts where those run.
constexpr std::string_view kHiddenContent[] = {"script",  "style",    "title",   "iframe",
                                               "noembed", "noframes", "noscript"};
// The index of a name among kHiddenContent; -1 for none.
int hiddenContent(std::string_view name) {
    for (size_t i = 0; i < sizeof kHiddenContent / sizeof kHiddenContent[0]; ++i)
        if (sameNameFolded(name, kHiddenContent[i])) return int(i);
    return -1;
}

// Attributes of layout and language, none of which names anything to fetch ("background", "style",
// "src", "srcset", "poster", "data", "action" and every event handler are not among them). HREF is an
// anchor's only.
constexpr std::string_view kAttributes[] = {
    "href",    "title",   "lang",     "dir",     "class",   "align",  "valign",      "bgcolor",
    "color",   "face",    "size",     "width",   "height",  "border", "cellpadding", "cellspacing",
    "colspan", "rowspan", "nowrap",   "noshade", "span",    "start",  "type",        "reversed",
    "value",   "clear",   "datetime", "open",    "frame",   "rules",  "summary",     "scope",
    "headers", "abbr",    "name",     "target",  "compact",
};
static_assert(sizeof kAttributes / sizeof kAttributes[0] <= 64, "one bit for each attribute");
constexpr int kHref = 0;

template <size_t N> bool among(const std::string_view (&names)[N], std::string_view name) {
    for (std::string_view n : names)
        if (sameNameFolded(name, n)) return true;
    return false;
}

// The attribute value as it was quoted, where that can stand: unquoted or in single quotes when it
// holds nothing that would read otherwise there (nor an angle bracket, so that no text of the page looks
// like markup); else in double quotes, with quotes and angle brackets as references and every other byte
// as it was. A browser decodes the references of a value alike whatever its quoting, and a reference
// written here follows no byte that could take it for part of an earlier one.
void putValue(PageOutput &page, std::string_view value, char quote) {
    if (quote == 0 && !value.empty() && value.find_first_of("\"'=<>`") == std::string_view::npos) {
        page.put(value);
        return;
    }
    if (quote == '\'' && value.find_first_of("<>") == std::string_view::npos) {
        page.put('\'');
        page.put(value);
        page.put('\'');
        return;
    }
    page.put('"');
    size_t plain = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char *entity = value[i] == '"'   ? "&quot;"
                             : value[i] == '<' ? "&lt;"
                             : value[i] == '>' ? "&gt;"
                                               : nullptr;
        if (!entity) continue;
        page.put(value.substr(plain, i - plain));
        page.put(std::string_view(entity));
        plain = i + 1;
    }
    page.put(value.substr(plain));
    page.put('"');
}

bool asciiDigit(char c) { return c >= '0' && c <= '9'; }
bool asciiHexDigit(char c) { return asciiDigit(c) || (asciiLower(c) >= 'a' && asciiLower(c) <= 'f'); }

// Named references that decode to a character of a scheme or to one that the URL parser skips; every
// other one decodes to a character that no scheme holds.
struct Named {
    std::string_view name;
    char c;
};
constexpr Named kNamed[] = {
    {"Tab;", '\t'}, {"NewLine;", '\n'}, {"colon;", ':'}, {"plus;", '+'}, {"period;", '.'}};

// The character that the reference at `at` (an '&') stands for, with `at` moved past it; U+FFFD for one
// that can be no character of a scheme.
uint32_t decodeReference(std::string_view v, size_t &at) {
    size_t p = at + 1;
    if (p < v.size() && v[p] == '#') {
        bool hex = p + 1 < v.size() && (v[p + 1] == 'x' || v[p + 1] == 'X');
        size_t digits = p + (hex ? 2 : 1), q = digits;
        uint32_t n = 0;
        while (q < v.size() && (hex ? asciiHexDigit(v[q]) : asciiDigit(v[q]))) {
            char d = asciiLower(v[q++]);
            uint32_t digit = asciiDigit(d) ? uint32_t(d - '0') : uint32_t(d - 'a' + 10);
            n = n > 0x10FFFF ? n : n * (hex ? 16 : 10) + digit;
        }
        if (q == digits) {
            ++at; // no digits: the '&' is itself
            return '&';
        }
        at = q < v.size() && v[q] == ';' ? q + 1 : q;
        return n == 0 || n > 0x10FFFF ? 0xFFFD : n;
    }
    for (const Named &named : kNamed) {
        if (v.compare(p, named.name.size(), named.name) == 0) {
            at = p + named.name.size();
            return uint32_t(static_cast<unsigned char>(named.c));
        }
    }
    if (p < v.size() && (asciiLetter(v[p]) || asciiDigit(v[p]))) {
        // Some other name: whatever it stands for, it is no letter, digit, '+', '-', '.' or ':'.
        ++at;
        return 0xFFFD;
    }
    ++at;
    return '&';
}

} // namespace

Kept keptElement(std::string_view name) {
    if (among(kElements, name)) return Kept::kElement;
    return hiddenContent(name) >= 0 ? Kept::kContent : Kept::kTags;
}

static_assert(sizeof kHiddenContent / sizeof kHiddenContent[0] == 7, "TranscriptReader::kHiddenCount");

bool TranscriptReader::next(MarkupToken &t) {
    if (at_ >= reader_.text().size()) return false;
    t = reader_.read(at_);
    int hidden = t.kind == MarkupToken::kStartTag ? hiddenContent(t.name) : -1;
    if (hidden >= 0 && at_ < noEndFrom_[hidden]) {
        size_t end = reader_.endOfEndTag(t.end, kHiddenContent[hidden]);
        if (end == std::string_view::npos) {
            noEndFrom_[hidden] = at_;
        } else {
            t.kind = MarkupToken::kIgnored;
            t.end = end;
        }
    }
    at_ = t.end;
    return true;
}

KeptAttributes::KeptAttributes(std::string_view element)
    : anchor_(sameNameFolded(element, "a")), bare_(among(kBareElements, element)) {}

int KeptAttributes::index(std::string_view name) const {
    for (size_t i = 0; i < sizeof kAttributes / sizeof kAttributes[0]; ++i)
        if (sameNameFolded(name, kAttributes[i])) return int(i);
    return -1;
}

void KeptAttributes::taken(std::string_view name) {
    int i = index(name);
    if (i >= 0) taken_ |= uint64_t(1) << i;
}

bool KeptAttributes::put(PageOutput &page, const MarkupAttribute &a) {
    int i = index(a.name);
    if (i < 0 || bare_ || (i == kHref && !anchor_) || (taken_ >> i & 1)) return true;
    taken_ |= uint64_t(1) << i;
    page.put(' ');
    page.put(a.name);
    if (!a.hasValue) return true;
    page.put('=');
    const bool dead = i == kHref && targetRunsScript(a.value);
    if (dead)
        page.put(std::string_view("\"#\""));
    else
        putValue(page, a.value, a.quote);
    return !dead;
}

bool putKeptTag(PageOutput &page, MarkupReader &reader, const MarkupToken &tag) {
    const bool end = tag.kind == MarkupToken::kEndTag;
    page.put(std::string_view(end ? "</" : "<"));
    page.put(tag.name);
    bool whole = true;
    if (!end) {
        KeptAttributes kept(tag.name);
        size_t at = tag.attributes;
        for (MarkupAttribute a; reader.nextAttribute(tag, at, a);)
            whole = kept.put(page, a) && whole;
    }
    page.put('>');
    return whole;
}

void putTranscriptText(PageOutput &page, std::string_view text) {
    for (size_t lt = text.find('<'); lt != std::string_view::npos; lt = text.find('<')) {
        page.put(text.substr(0, lt));
        page.put(std::string_view("&lt;"));
        text.remove_prefix(lt + 1);
    }
    page.put(text);
}

bool targetRunsScript(std::string_view v) {
    char scheme[16];
    size_t n = 0;
    bool leading = true, colon = false;
    for (size_t at = 0; at < v.size() && !colon;) {
        uint32_t c = v[at] == '&' ? decodeReference(v, at) : static_cast<unsigned char>(v[at++]);
        if (leading && c <= 0x20) continue;
        leading = false;
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c == ':') {
            colon = true;
            continue;
        }
        char lower = c < 0x80 ? asciiLower(char(c)) : 0;
        bool schemeChar = asciiLetter(lower) ||
                          (n > 0 && (asciiDigit(lower) || lower == '+' || lower == '-' || lower == '.'));
        // No scheme at all: a relative target, which runs nothing.
        if (!schemeChar || n == sizeof scheme) return false;
        scheme[n++] = lower;
    }
    std::string_view s(scheme, n);
    return colon && (s == "javascript" || s == "vbscript" || s == "data");
}

} // namespace tq
