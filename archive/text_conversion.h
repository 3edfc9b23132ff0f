/* SPDX-License-Identifier: MIT */
// The text conversion of the quenda library, as the archive uses it: reached through one small table so
// that a test can make a conversion fail.
#pragma once

#include <cstdint>

namespace tq {

struct TextConversion {
    int32_t (*convert)(const char *text, char **out, int32_t flags); // quenda function 1609
    void (*release)(char *text);                                     // quenda function 1611
};

// The table in force; restoreTextConversion puts quenda's own functions back.
TextConversion &textConversion();
void restoreTextConversion();

// One converted text, released when it goes out of scope.
class ConvertedText {
  public:
    explicit ConvertedText(const char *text);
    ~ConvertedText();
    ConvertedText(const ConvertedText &) = delete;
    ConvertedText &operator=(const ConvertedText &) = delete;

    bool ok() const { return text_ != nullptr; }
    const char *text() const { return text_; }
    // Its length in bytes, up to its terminator.
    int32_t length() const { return length_; }

  private:
    char *text_ = nullptr;
    int32_t length_ = 0;
};

} // namespace tq
