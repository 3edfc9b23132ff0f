#include "archive/page_template.h"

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
    Writer(PageOutput &page, const PageValues &values, const PageTranscript &transcript)
        : page_(page), transcript_(transcript), values_{values.title, values.localName, values.remoteName,
                                                        values.date, values.time} {}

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

    Expansion result() const { return result_; }
    // The code of the last expansion, kTQErrorSuccess while none has run.
    int32_t lastCode() const { return lastCode_; }

  private:
    PageOutput &page_;
    Expansion result_ = kExpansionWhole;
    int32_t lastCode_ = kTQErrorSuccess;
    const PageTranscript &transcript_;
    const char *values_[kText];
};

} // namespace

int32_t writePageFromTemplate(Expansion &result, PageOutput &page, File *templateFile,
                              const PageValues &values, const PageTranscript &transcript) {
    Writer writer(page, values, transcript);
    char buffer[kChunk + kHeldMax];
    size_t held = 0;
    for (;;) {
        size_t n = held;
        bool lineEnd = false, fileEnd = false, readError = false;
        for (size_t taken = 0; taken < kChunk; ++taken) {
            char c;
            intptr_t got = platform().readFile(templateFile, &c, 1);
            if (got != 1) {
                fileEnd = true;
                readError = got < 0;
                break;
            }
            buffer[n++] = char(c);
            if (c == '\n') {
                lineEnd = true;
                break;
            }
        }
        std::string_view chunk(buffer, n);
        size_t wait = (lineEnd || fileEnd) ? 0 : pendingTail(chunk);
        writer.write(std::string_view(buffer, n - wait));
        std::memmove(buffer, buffer + n - wait, wait);
        held = wait;
        if (fileEnd) {
            result = readError ? kExpansionFailed : writer.result();
            if (result != kExpansionFailed) return kTQErrorSuccess;
            // The failure is the last expansion's, when that one failed; a read error or an earlier
            // expansion's failure is a failed step.
            return writer.lastCode() != kTQErrorSuccess ? writer.lastCode() : kTQErrorFailure;
        }
    }
}

} // namespace tq
