// SPDX-License-Identifier: MIT
#include "hostkit/library.h"

#include <windows.h>

namespace hostkit {

void *openLibrary(const std::string &path, std::string *error) {
    // With the altered search path the DLLs that the library needs (quenda.dll) are looked for in the
    // library's own folder first, not in the program's.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module && error) {
        DWORD code = GetLastError();
        char text[512] = {0};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                       sizeof text, nullptr);
        *error = "error " + std::to_string(code) + (text[0] ? std::string(": ") + text : std::string());
        while (!error->empty() && (error->back() == '\n' || error->back() == '\r'))
            error->pop_back();
    }
    return reinterpret_cast<void *>(module);
}

void *findSymbol(void *handle, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void closeLibrary(void *handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

} // namespace hostkit
