// The page as it is written: output gathered in one buffer from the platform's allocator and handed to
// the file in large pieces, with the first failure kept so that a page that could not be written out is
// never taken for a saved one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace tq {

class PageOutput {
  public:
    // `file` is written in binary mode: the page keeps the line ends of its template and transcript.
    explicit PageOutput(FILE *file);
    ~PageOutput();
    PageOutput(const PageOutput &) = delete;
    PageOutput &operator=(const PageOutput &) = delete;

    void put(const char *from, const char *to) {
        if (to > from) put(std::string_view(from, size_t(to - from)));
    }
    void put(std::string_view text);
    void put(char c) { put(std::string_view(&c, 1)); }
    // The text with HTML's special characters as entities, so that it shows as text and opens no markup.
    void putEscaped(std::string_view text);

    // Writes out what is gathered; false once anything could not be written (or the buffer could not be
    // allocated), and from then on every put is dropped.
    bool flush();
    bool ok() const { return ok_; }

  private:
    FILE *file_;
    char *buffer_;
    size_t used_ = 0;
    bool ok_;
};

} // namespace tq
