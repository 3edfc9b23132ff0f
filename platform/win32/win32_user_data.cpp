// SPDX-License-Identifier: MIT
// The local application data folder and write access on Win32.
#include "platform/platform.h"
#include "platform/services.h"
#include "platform/user_data.h"

#include <windows.h>

#include <shlobj.h>

#include <cstring>

namespace tq::os {

int createFolders(const char *path) {
    if (!path || !*path) return 0;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    char parent[kMaxPath];
    size_t len = std::strlen(path);
    if (len >= sizeof parent) return 0;
    std::memcpy(parent, path, len + 1);
    // The last separator by character: the second byte of a double-byte character may be a '\' too.
    char *cut = nullptr;
    for (char *p = parent; *p; p = const_cast<char *>(nextCharacter(p)))
        if (*p == '\\') cut = p;
    // Stops at a drive ("C:") or the root of a share, which exist or cannot be made.
    if (cut && cut > parent && cut[-1] != ':' && cut[-1] != '\\') {
        *cut = 0;
        if (!createFolders(parent)) return 0;
    }
    if (CreateDirectoryA(path, nullptr)) return 1;
    attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int userDataFolder(char *out) {
    if (!out) return 0;
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, out))) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

// The folder is opened for the one right that matters, adding a subfolder: the system checks it against
// the folder's access list, and nothing is made.
int folderWritable(const char *path) {
    if (!path) return 0;
    HANDLE folder =
        CreateFileA(path, FILE_ADD_SUBDIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(folder);
    return 1;
}

} // namespace tq::os
