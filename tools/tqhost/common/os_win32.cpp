// SPDX-License-Identifier: MIT
// Windows: LoadLibraryExA, real message-only windows for the video controls, a plain console prompt.
#include "host.h"
#include "os.h"

#include <cstdio>
#include <io.h>
#include <iostream>
#include <windows.h>

#include <shlobj.h>

namespace tqhost::os {

void *findQuendaFunction(void *, int number) {
    // The library brought quenda.dll in; it exports its two functions by ordinal only.
    HMODULE quenda = GetModuleHandleA("quenda.dll");
    return quenda ? reinterpret_cast<void *>(GetProcAddress(quenda, MAKEINTRESOURCEA(number))) : nullptr;
}

std::string executableFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return ".";
    std::string s(path, n);
    size_t cut = s.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : s.substr(0, cut);
}

// The shell answers the documents folder from the user's profile, which a process cannot move for
// itself. A profile whose documents folder is set as %TQ_TEST_DOCUMENTS% (the Wine prefix of the tests
// is made so) follows that variable: there the folder moves, and only when the shell then answers it.
bool redirectDocuments(const std::string &folder) {
    if (!SetEnvironmentVariableA("TQ_TEST_DOCUMENTS", folder.c_str())) return false;
    char shell[MAX_PATH] = {0};
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                   SHGFP_TYPE_CURRENT, shell)) &&
        _stricmp(shell, folder.c_str()) == 0)
        return true;
    SetEnvironmentVariableA("TQ_TEST_DOCUMENTS", nullptr);
    return false;
}

namespace {

const char kControlClass[] = "tqhostVideoControl";

LRESULT CALLBACK controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TQ_CONTROL_MESSAGE)
        return tqhost::deliverControlMessage(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)),
                                             message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

bool registerControlClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA c{};
    c.lpfnWndProc = controlProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = kControlClass;
    registered = RegisterClassA(&c) != 0;
    return registered;
}

} // namespace

bool createControlWindow(uint32_t *handle) {
    if (!registerControlClass()) return false;
    // Message-only windows: real windows that take SendMessageA, with no display needed.
    HWND window = CreateWindowExA(0, kControlClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) return false;
    *handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    return true;
}

void destroyControlWindow(uint32_t handle) {
    DestroyWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(handle)));
}

bool stdinIsTerminal() { return _isatty(_fileno(stdin)) != 0; }
bool stdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

bool readLine(const std::string &prompt, std::string *line) {
    std::fputs(prompt.c_str(), stdout);
    std::fflush(stdout);
    if (!std::getline(std::cin, *line)) return false;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

// The console keeps its own history of typed lines (arrow keys), and offers no completion hook.
void addHistory(const std::string &) {}
void setCompletionWords(std::vector<std::string>) {}

// The console ends the program on an interrupt without unwinding, and Windows gives a process no watcher
// that outlives it without a helper program; the folder then stays in the temporary folder.
void removeWhenGone(const std::string &) {}

} // namespace tqhost::os
