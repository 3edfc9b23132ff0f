#include "archive/page_output.h"

#include "platform/platform.h"

#include <cstring>

namespace tq {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
} // namespace

PageOutput::PageOutput(FILE *file)
    : file_(file), buffer_(static_cast<char *>(platform().allocate(kBufferSize))), ok_(file && buffer_) {}

PageOutput::~PageOutput() {
    if (buffer_) platform().release(buffer_);
}

void PageOutput::put(std::string_view text) {
    if (!ok_) return;
    while (!text.empty()) {
        if (used_ == kBufferSize && !flush()) return;
        size_t n = text.size() < kBufferSize - used_ ? text.size() : kBufferSize - used_;
        std::memcpy(buffer_ + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void PageOutput::putEscaped(std::string_view text) {
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char *entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        put(std::string_view(text.data() + plain, i - plain));
        put(std::string_view(entity));
        plain = i + 1;
    }
    put(std::string_view(text.data() + plain, text.size() - plain));
}

bool PageOutput::flush() {
    if (!ok_) return false;
    if (used_ && std::fwrite(buffer_, 1, used_, file_) != used_) ok_ = false;
    used_ = 0;
    return ok_;
}

} // namespace tq
