// SPDX-License-Identifier: MIT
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

void PageOutput::putContentPolicy() {
    // No script-src: with default-src 'none' no script runs, inline, in an event attribute or behind a
    // javascript: address. Styles may be the page's own only.
    //
    // Images and media: 'self'. A page opened from disk has no origin that 'self' could narrow, and a
    // browser matches it against every file address, in any folder and on any host (on Windows a host is
    // a network share, and reaching one hands it the user's credentials). Yet no source can name the
    // page's own folder in a way that survives the folder's rename, a move, a copy to another disk or a
    // linked folder: a source is an absolute address. So the page's own pictures are named relatively
    // (the template's, and the icons that the transcript expansion writes), and the transcript is kept
    // from loading anything at all (page_markup.h): nothing that the page loads can lie outside its
    // folder, and nothing at all can come from the network.
    put(std::string_view("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src "
                         "'self'; media-src 'self'; style-src 'unsafe-inline'; base-uri 'none'; "
                         "form-action 'none'\">"));
}

} // namespace tq
