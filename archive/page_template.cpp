// SPDX-License-Identifier: MIT
#include "archive/page_template.h"

#include "archive/markup.h"
#include "archive/text_conversion.h"
#include "tqsessionmanager.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tq {

namespace {

enum Placeholder { kTitle, kLocalName, kRemoteName, kDate, kTime, kText, kPlaceholderCount };
constexpr std::string_view kPlaceholders[kPlaceholderCount] = {
    "TQ_SESSION_TITLE", "TQ_SESSION_LOCAL_NAME", "TQ_SESSION_REMOTE_NAME",
    "TQ_SESSION_DATE",  "TQ_SESSION_TIME",       "TQ_SESSION_TEXT",
};
constexpr size_t longestPlaceholder() {
    size_t n = 0;
    for (auto p : kPlaceholders)
        n = p.size() > n ? p.size() : n;
    return n;
}

// The template is read in chunks of at most 99 characters; the tail of a chunk that could still grow
// into a placeholder waits for the next one, so a placeholder is never cut in two.
constexpr size_t kChunk = 99;
constexpr size_t kHeldMax = longestPlaceholder() - 1;

// Length of the longest tail of `text` that is the beginning of some placeholder.
size_t pendingTail(std::string_view text) {
    for (size_t k = std::min(kHeldMax, text.size()); k > 0; --k) {
        std::string_view tail(text.data() + text.size() - k, k);
        for (auto p : kPlaceholders)
            if (p.size() >= k && std::string_view(p.data(), k) == tail) return k;
    }
    return 0;
}

// Where the content policy goes: the end of the template's prologue, read from its first bytes. The
// prologue is what may stand before the head's first element: a byte order mark, white space, comments,
// the doctype, the <html> tag, and the <head> tag with a <meta charset> right after it (the charset is
// best found early). The policy goes after it and before anything else: then it is the head's first
// element (the browser opens the head for it where the template has no <head> tag), it stands before
// every transcript, and it never falls inside a tag or a comment. A prologue item that holds the
// transcript's placeholder, or runs past the bytes looked at, ends the prologue before it.
constexpr size_t kPrologueWindow = 1024;

// The '>' that ends the tag at `at`, past quoted attribute values; npos when it is not in `text`.
size_t tagEnd(std::string_view text, size_t at) {
    for (size_t i = at + 1; i < text.size();) {
        if (text[i] == '>') return i;
        if (text[i++] != '=') continue;
        while (i < text.size() && markupSpace(text[i]))
            ++i;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            size_t close = text.find(text[i], i + 1);
            if (close == std::string_view::npos) return close;
            i = close + 1;
        }
    }
    return std::string_view::npos;
}

// Whether the tag has an attribute of that name: the name in any case, after a blank, before "=".
bool holdsAttribute(std::string_view tag, std::string_view name) {
    for (size_t i = 1; i + name.size() <= tag.size(); ++i) {
        if (!markupSpace(tag[i - 1]) || !startsWithFolded(tag, i, name)) continue;
        size_t after = i + name.size();
        while (after < tag.size() && markupSpace(tag[after]))
            ++after;
        if (after < tag.size() && tag[after] == '=') return true;
    }
    return false;
}

size_t policyOffset(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    size_t at = text.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
    bool inHead = false;
    for (;;) {
        while (at < text.size() && markupSpace(text[at]))
            ++at;
        size_t end = std::string_view::npos;
        bool head = false;
        if (inHead) {
            if (startTagAt(text, at, "meta")) end = tagEnd(text, at);
            if (end == std::string_view::npos) return at;
            std::string_view tag = text.substr(at, end - at);
            return holdsAttribute(tag, "charset") && !holdsAttribute(tag, "http-equiv") ? end + 1 : at;
        }
        if (text.substr(at, 4) == "<!--") {
            end = text.find("-->", at + 2); // "<!-->" is a whole comment
            if (end != std::string_view::npos) end += 2;
        } else if (text.substr(at, 2) == "<!" || text.substr(at, 2) == "<?") {
            end = text.find('>', at);
        } else if (startTagAt(text, at, "html")) {
            end = tagEnd(text, at);
        } else if (startTagAt(text, at, "head")) {
            end = tagEnd(text, at);
            head = true;
        }
        if (end == std::string_view::npos ||
            text.substr(at, end - at).find(kPlaceholders[kText]) != std::string_view::npos)
            return at;
        at = end + 1;
        inHead = head;
    }
}

// A value is text, not markup: converted to UTF-8, then escaped so that a screen name or a title can
// never open a tag or an attribute in the page. A value that cannot be converted is left out and the page
// goes on; false tells the save to say that its page is not whole.
bool putValue(PageOutput &page, const char *value) {
    ConvertedText converted(value ? value : "");
    if (!converted.ok()) return false;
    page.putEscaped(std::string_view(converted.text(), size_t(converted.length())));
    return true;
}

class Writer {
  public:
    Expansion result() const { return result_; }
    // The code of the last expansion, kTQErrorSuccess while none has run.
    int32_t lastCode() const { return lastCode_; }

    Writer(PageOutput &page, const PageValues &values, const PageTranscript &transcript, size_t policyAt)
        : page_(page), transcript_(transcript), values_{values.title, values.localName, values.remoteName,
                                                        values.date, values.time},
          policyAt_(policyAt) {}

    // Writes the next `text` of the template, and the content policy where it belongs.
    void feed(std::string_view text) {
        size_t before = policyAt_ - consumed_;
        if (!policyWritten_ && before <= text.size()) {
            write(text.substr(0, before));
            page_.putContentPolicy();
            policyWritten_ = true;
            write(text.substr(before));
        } else {
            write(text);
        }
        consumed_ += text.size();
    }

  private:
    // Writes `text`, each placeholder in it replaced, whatever order they stand in.
    void write(std::string_view text) {
        size_t pos = 0;
        for (;;) {
            size_t at = std::string_view::npos;
            int which = -1;
            for (int i = 0; i < kPlaceholderCount; ++i) {
                size_t found = text.find(kPlaceholders[i], pos);
                if (found < at) {
                    at = found;
                    which = i;
                }
            }
            if (which < 0) break;
            page_.put(text.data() + pos, text.data() + at);
            if (which == kText) {
                Expansion e;
                lastCode_ =
                    expandTranscript(e, page_, transcript_.sides, transcript_.text, transcript_.length);
                if (e == kExpansionFailed || result_ == kExpansionFailed)
                    result_ = kExpansionFailed;
                else if (e == kExpansionPartial)
                    result_ = kExpansionPartial;
            } else if (!putValue(page_, values_[which]) && result_ == kExpansionWhole) {
                result_ = kExpansionPartial;
            }
            pos = at + kPlaceholders[which].size();
        }
        page_.put(text.data() + pos, text.data() + text.size());
    }

    PageOutput &page_;
    Expansion result_ = kExpansionWhole;
    int32_t lastCode_ = kTQErrorSuccess;
    const PageTranscript &transcript_;
    const char *values_[kText];
    size_t policyAt_, consumed_ = 0;
    bool policyWritten_ = false;
};

// The template as the scan takes it, read through the platform a block at a time. The first block holds
// the prologue window, which is looked at before anything is taken.
class TemplateReader {
  public:
    explicit TemplateReader(File *file) : file_(file) { fill(); }

    std::string_view prologue() const { return std::string_view(block_, std::min(size_, kPrologueWindow)); }

    // Takes into `out` the bytes up to the first line end among the next `most`, the line end included.
    // The number taken: fewer than `most` at a line end, at the end of the template or at an error.
    size_t takeLine(char *out, size_t most, bool &lineEnd) {
        size_t n = 0;
        lineEnd = false;
        while (n < most && (taken_ < size_ || (!last_ && fill()))) {
            size_t take = std::min(most - n, size_ - taken_);
            if (const void *end = std::memchr(block_ + taken_, '\n', take)) {
                take = size_t(static_cast<const char *>(end) - (block_ + taken_)) + 1;
                lineEnd = true;
            }
            std::memcpy(out + n, block_ + taken_, take);
            taken_ += take;
            n += take;
            if (lineEnd) break;
        }
        return n;
    }
    bool atEnd() const { return taken_ == size_ && last_; }
    bool failed() const { return failed_; }

  private:
    // A block shorter than asked for is the last one; after a read error nothing more is read.
    bool fill() {
        intptr_t n = platform().readFile(file_, block_, sizeof block_);
        failed_ = n < 0;
        size_ = failed_ ? 0 : size_t(n);
        taken_ = 0;
        last_ = failed_ || size_ < sizeof block_;
        return size_ > 0;
    }

    static constexpr size_t kBlock = 4096;
    static_assert(kBlock >= kPrologueWindow, "the prologue window lies in the first block");
    File *file_;
    char block_[kBlock];
    size_t size_ = 0, taken_ = 0;
    bool last_ = false, failed_ = false;
};

} // namespace

int32_t writePageFromTemplate(Expansion &result, PageOutput &page, File *templateFile,
                              const PageValues &values, const PageTranscript &transcript) {
    TemplateReader reader(templateFile);
    Writer writer(page, values, transcript, policyOffset(reader.prologue()));
    char buffer[kChunk + kHeldMax];
    size_t held = 0;
    for (;;) {
        bool lineEnd;
        size_t n = held + reader.takeLine(buffer + held, kChunk, lineEnd);
        bool fileEnd = !lineEnd && n - held < kChunk;
        size_t wait = (lineEnd || fileEnd) ? 0 : pendingTail(std::string_view(buffer, n));
        writer.feed(std::string_view(buffer, n - wait));
        std::memmove(buffer, buffer + n - wait, wait);
        held = wait;
        if (fileEnd) {
            result = reader.failed() ? kExpansionFailed : writer.result();
            if (result != kExpansionFailed) return kTQErrorSuccess;
            // The failure is the last expansion's, when that one failed; a read error or an earlier
            // expansion's failure is a failed step.
            return writer.lastCode() != kTQErrorSuccess ? writer.lastCode() : kTQErrorFailure;
        }
    }
}

} // namespace tq
