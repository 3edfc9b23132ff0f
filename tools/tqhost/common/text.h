/* SPDX-License-Identifier: MIT */
// Text helpers of tqhost: formatting, the names of the library's codes and flags, the terminal's lines
// and the progress bar that shares them.
#pragma once

#include "tqsessionmanager_host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tqhost {

std::string format(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;

// The words of a text, split at blanks.
std::vector<std::string> words(const std::string &s);

// Names the error codes from now on as the loaded library names them (TQHostErrorName).
void useErrorNames(const char *(TQ_CALL *libraryErrorName)(int32_t code));
// "kTQErrorNullPointer" for 6; a code outside the table (a host's own answer), or any code before the
// library gave its names, gives "".
const char *errorName(int32_t code);
// "6 kTQErrorNullPointer", or just the number.
std::string codeText(int32_t code);
const char *eventName(int32_t code);
// The dialog flags and box styles by their Windows names, e.g. "OFN_EXPLORER|OFN_HIDEREADONLY".
std::string dialogFlagsText(uint32_t flags);
std::string boxStyleText(uint32_t style);
// A text in double quotes with control characters shown as escapes; "null" for a null pointer.
std::string quoted(const char *text);
std::string pointerText(const void *p);
// The text with its ASCII letters in lower case, as the library folds screen names and file names.
std::string lower(std::string s);
// The last component of a path, after its last separator of either kind.
std::string lastComponent(const std::string &path);
// A path as a file:// address, percent-encoded.
std::string fileUrl(const std::string &path);

// Standard output as lines, with at most one progress bar open at the bottom. On a terminal the bar is
// redrawn in place; elsewhere (a log, a test) every update is a line of its own.
class Terminal {
  public:
    Terminal();
    void line(const std::string &text);
    // A line that waits for its end: `finish` completes it in place when nothing was printed in between,
    // else prints `ownLine` after what came between.
    void begin(const std::string &text);
    void finish(const std::string &sameLineEnd, const std::string &ownLine);
    void bar(const std::string &text);
    bool isTerminal() const { return tty_; }
    void endBar();
    // Flushes, closing an open bar, before the program reads from the terminal.
    void beforeInput();
    // For a prompt that stays on the screen while the program prints: `before` takes it away and `after`
    // draws it again around each line, and `showBar` shows the bar (an empty text: none) in its place.
    void setAround(std::function<void()> before, std::function<void()> after,
                   std::function<void(const std::string &)> showBar = nullptr);

  private:
    void releaseHeld();

    bool tty_;
    bool held_ = false;
    std::string heldText_;
    bool barOpen_ = false;
    size_t barWidth_ = 0;
    std::function<void()> before_, after_;
    std::function<void(const std::string &)> showBar_;
};

Terminal &terminal();
inline void say(const std::string &text) { terminal().line(text); }

// The length that TQSaveWholeSession takes for a transcript: that of its converted form, which quenda
// (loaded beside the library) tells. *found says whether quenda's two functions were there; without
// them the text's own length is given.
int32_t transcriptLength(void *libraryHandle, const std::string &transcript, bool *found);

} // namespace tqhost
