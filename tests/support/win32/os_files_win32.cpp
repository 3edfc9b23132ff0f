// SPDX-License-Identifier: MIT
#include "support/os_files.h"

#include <windows.h>

namespace tqtest {

std::string createHiddenEntry(const std::string &folder, const std::string &name, bool directory) {
    const std::string path = folder + "\\" + name;
    if (directory) {
        CreateDirectoryA(path.c_str(), nullptr);
    } else {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | (directory ? FILE_ATTRIBUTE_DIRECTORY : 0));
    return name;
}

bool createFolderLink(const std::string &link, const std::string &target) {
    return CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
}

// A system may report a link made that it never made (Wine does): only one that can be seen counts.
bool createFileLink(const std::string &link, const std::string &target) {
    return CreateSymbolicLinkA(link.c_str(), target.c_str(), 0) != 0 &&
           GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Named pipes live in their own namespace (\\.\pipe\), never in a folder.
bool createPipe(const std::string &) { return false; }

FileSizeLimit::FileSizeLimit(long long) {}
FileSizeLimit::~FileSizeLimit() {}

} // namespace tqtest
