/* SPDX-License-Identifier: MIT */
// The page as it is written, with the first failure kept, so that a page that could not be written out
// is never taken for a saved one.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <string_view>

namespace tq {

class PageOutput {
  public:
    // `file` is written in binary mode: the page keeps the line ends of its template and transcript.
    explicit PageOutput(File *file) : file_(file), ok_(file != nullptr) {}

    void put(const char *from, const char *to) {
        if (to > from) put(std::string_view(from, size_t(to - from)));
    }
    void put(std::string_view text);
    void put(char c) { put(std::string_view(&c, 1)); }
    // The text with HTML's special characters as entities, so that it shows as text and opens no markup.
    void putEscaped(std::string_view text);

    // The page's own content policy, a meta element that must stand at the start of its head, before
    // anything that a transcript can reach: the page runs no script, loads images and media only from
    // files (the page's own, named relatively, for the transcript can name none: page_markup.h), styles
    // from the page itself only, and nothing else.
    void putContentPolicy();

    // false once anything could not be written; from then on every put is dropped.
    bool ok() const { return ok_; }

  private:
    File *file_;
    bool ok_;
};

} // namespace tq
