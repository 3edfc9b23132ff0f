#include "archive/page_output.h"

namespace tq {

void PageOutput::put(std::string_view text) {
    if (ok_ && !text.empty() && platform().writeFile(file_, text.data(), text.size()) != text.size())
        ok_ = false;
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

} // namespace tq
