// SPDX-License-Identifier: MIT
#include "archive/page_output.h"

#include "archive/markup.h"
#include "archive/text_conversion.h"

namespace tq {

namespace {

bool asciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A policy's source for the archive folder: its file address as a path prefix, or 'none'.
//
// A page opened from disk has no origin that 'self' could narrow: a browser matches 'self' there
// against every file address, in any folder and on any host (on Windows a host is a network share, and
// reaching it hands the share the user's credentials). Only the folder's own address, ending in "/",
// keeps the page to its folder. A local path gets the host "*", the only way a source can stand for the
// empty host of a local file address; no network share can answer to it, because a path that starts
// with a drive or with "/" names no share. A share keeps its own host.
class FolderSource {
  public:
    // `path` in UTF-8, as file addresses are.
    explicit FolderSource(const char *path) {
        if (!path) return;
        std::string_view p(path);
        bool drive = kSeparator == '\\' && p.size() >= 2 && asciiLetter(p[0]) && p[1] == ':' &&
                     (p.size() == 2 || p[2] == kSeparator);
        bool share = kSeparator == '\\' && p.size() > 2 && p[0] == kSeparator && p[1] == kSeparator;
        if (share) {
            size_t end = p.find(kSeparator, 2);
            host_ = p.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
            if (host_.empty() || end == std::string_view::npos) return;
            for (char c : host_)
                if (!asciiLetter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return;
            path_ = p.substr(end);
        } else if (drive || (kSeparator == '/' && !p.empty() && p[0] == '/')) {
            host_ = "*";
            path_ = p;
            rooted_ = !drive;
        } else {
            return; // a relative path has no address of its own
        }
        valid_ = true;
    }

    void put(PageOutput &page) const {
        if (!valid_) {
            page.put(std::string_view("'none'"));
            return;
        }
        page.put(std::string_view("file://"));
        page.put(host_);
        if (!rooted_ && (path_.empty() || path_[0] != kSeparator)) page.put('/');
        static const char hex[] = "0123456789ABCDEF";
        // Every byte that could end the source, the directive or the attribute, or read as an escape,
        // is escaped; the browser compares the unescaped paths.
        for (char c : path_) {
            auto u = static_cast<unsigned char>(c);
            if (c == kSeparator) {
                page.put('/');
            } else if (asciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                       c == '~') {
                page.put(c);
            } else {
                char escaped[3] = {'%', hex[u >> 4], hex[u & 0xF]};
                page.put(std::string_view(escaped, 3));
            }
        }
        if (path_.empty() || path_.back() != kSeparator) page.put('/');
    }

  private:
    std::string_view host_, path_;
    bool valid_ = false, rooted_ = false;
};

} // namespace

void PageOutput::write(std::string_view text) {
    if (ok_ && !text.empty() && platform().writeFile(file_, text.data(), text.size()) != text.size())
        ok_ = false;
}

void PageOutput::put(std::string_view text) {
    if (!disarmMeta_) {
        write(text);
        return;
    }
    size_t plain = 0;
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        // A tag cut at the end of the text may still be a meta element.
        if (!startTagAt(text, at, "meta", true)) continue;
        write(text.substr(plain, at - plain));
        write("&lt;");
        plain = at + 1;
    }
    write(text.substr(plain));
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

void PageOutput::putContentPolicy(const char *folder) {
    // No script-src: with default-src 'none' no script runs, inline, in an event attribute or behind a
    // javascript: address. Styles may be the page's own only; its images and clips come from its folder.
    // Where names are in the ANSI code page, the address has the folder's name in UTF-8.
    const bool convert = kNamesInCodePage && folder;
    ConvertedText utf8(convert ? folder : nullptr);
    FolderSource source(convert ? utf8.text() : folder);
    put(std::string_view(
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src "));
    source.put(*this);
    put(std::string_view("; media-src "));
    source.put(*this);
    put(std::string_view("; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">"));
}

} // namespace tq
