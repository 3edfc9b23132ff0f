// SPDX-License-Identifier: MIT
#include "support/library.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdlib>
#include <process.h>
#include <filesystem>

namespace tqtest {

// Both the process environment (which the system's own calls read) and the runtime's copy.
void setEnvironment(const char *name, const char *value) {
    SetEnvironmentVariableA(name, value);
    _putenv_s(name, value ? value : "");
}

// The test's own documents folder. The Wine prefix of the tests redirects the user's documents folder
// to %TQ_TEST_DOCUMENTS%, so a folder per test is set there. Where the shell answers with another
// folder (a system without that redirection), tests share that folder: its lumo tree is cleared so
// each test still starts from a clean disk.
std::string prepareDocuments(const std::string &home) {
    std::string documents = home + "\\Documents";
    setEnvironment("TQ_TEST_DOCUMENTS", documents.c_str());
    char shell[MAX_PATH] = {0};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT,
                                shell)))
        return documents;
    if (_stricmp(shell, documents.c_str()) == 0) return documents;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(shell) / "lumo", ec);
    return shell;
}

// Only a path with a drive letter has a \\?\ form; it must name every folder itself (no "." or "..").
std::string deepPath(const std::string &path) {
    if (path.size() > 2 && path[1] == ':' && path[2] == '\\') return "\\\\?\\" + path;
    return path;
}

int processId() { return _getpid(); }

} // namespace tqtest
