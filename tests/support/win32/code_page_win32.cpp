// SPDX-License-Identifier: MIT
#include "support/code_page.h"

#include <windows.h>

namespace tqtest {

// Only checks the process's ANSI code page and does not change it, so there is nothing to undo on
// destruction. On a mismatch why_ names both code pages and the locales to run with.
SystemCodePage::SystemCodePage(unsigned codePage, std::initializer_list<const char *> locales) {
    UINT acp = GetACP();
    active_ = acp == codePage;
    if (active_) return;
    std::string names;
    for (const char *name : locales)
        names += names.empty() ? name : std::string(" or ") + name;
    why_ = "the ANSI code page is " + std::to_string(acp) + ", not " + std::to_string(codePage) +
           " (Wine takes it from LANG: run with LANG=" + names + ")";
}

SystemCodePage::~SystemCodePage() = default;

} // namespace tqtest

namespace tqtest {

bool namesInCodePage() { return true; }

std::string shortName(const std::string &path) {
    char out[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), out, sizeof out);
    // When the buffer is too small the call returns the size it needs, so a large result means
    // failure too.
    if (n == 0 || n >= sizeof out) return "";
    std::string whole(out, n), name = whole.substr(whole.find_last_of('\\') + 1);
    std::string longName = path.substr(path.find_last_of('\\') + 1);
    return name == longName ? "" : name;
}

} // namespace tqtest
