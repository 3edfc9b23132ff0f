/* SPDX-License-Identifier: MIT */
// The code page in which the system reads the process's 8-bit texts, as a test sets it.
#pragma once

#include <initializer_list>
#include <string>

namespace tqtest {

// Makes the calling thread's 8-bit texts those of Windows code page `codePage` while the object lives.
// Where the locale is the thread's own (POSIX) it takes the first of `locales` that the system has, and
// gives the thread back its locale at the end; 1252 takes the C locale, in which a text that is not
// UTF-8 is read as Windows-1252. Where the code page is the process's, fixed when it starts (Windows,
// where Wine takes it from LANG), it only looks whether the process has that code page. active() says
// whether the code page is in force; why() says what is missing when it is not.
class SystemCodePage {
  public:
    SystemCodePage(unsigned codePage, std::initializer_list<const char *> locales);
    ~SystemCodePage();
    SystemCodePage(const SystemCodePage &) = delete;
    SystemCodePage &operator=(const SystemCodePage &) = delete;
    bool active() const { return active_; }
    const std::string &why() const { return why_; }

  private:
    bool active_ = false;
    std::string why_;
    void *previous_ = nullptr; // POSIX: the thread's locale before
    void *own_ = nullptr;      // POSIX: the locale made for the test
};

// Whether 8-bit file names are texts in the ANSI code page (Windows), stepped through by character,
// rather than bytes (POSIX).
bool namesInCodePage();

// Files under 8-bit names as the system reads them (the C runtime's fopen), for names that are no UTF-8.
// readNamedFile gives false when the name opens no file.
bool writeNamedFile(const std::string &path, const std::string &content);
bool readNamedFile(const std::string &path, std::string &content);
// Whether the file system takes the two file names for one in `folder` (a file made under `a` opens
// under `b`); the probe is removed again.
bool takenForOne(const std::string &folder, const std::string &a, const std::string &b);

// The short (8.3) name by which the entry at `path` also opens, or "" where it has none of its own.
std::string shortName(const std::string &path);

} // namespace tqtest
