// SPDX-License-Identifier: MIT
// The XDG data folder and write access on POSIX.
#include "platform/platform.h"
#include "platform/user_data.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tq::os {

namespace {

bool isFolder(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// The one `mkdir -p` of the POSIX side (the documents folder, the user's data folder and what the
// library makes inside it). It works on a copy of at most kMaxPath characters, cut at each separator in
// turn from the left, so that no memory is allocated and a longer path fails instead of being cut. Each
// level is made through the service table, where a test can fail any one of them.
int createFolders(const char *path) {
    if (!path || !*path) return 0;
    const size_t length = std::strlen(path);
    if (length >= size_t(kMaxPath)) return 0;
    char p[kMaxPath];
    std::memcpy(p, path, length + 1);
    if (isFolder(p)) return 1;
    for (size_t i = 1; i <= length; ++i) {
        if (p[i] != '/' && p[i] != 0) continue;
        const char kept = p[i];
        p[i] = 0;
        if (!isFolder(p) && !platform().createDirectory(p) && !isFolder(p)) return 0;
        p[i] = kept;
    }
    return isFolder(p) ? 1 : 0;
}

int userDataFolder(char *out) {
    if (!out) return 0;
    const char *data = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    char path[kMaxPath];
    int n;
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    if (data && *data == '/')
        n = std::snprintf(path, sizeof path, "%s", data);
    else if (home && *home == '/')
        n = std::snprintf(path, sizeof path, "%s/.local/share", home);
    else
        return 0;
    if (n < 0 || n >= int(sizeof path)) return 0;
    size_t length = size_t(n);
    while (length > 1 && path[length - 1] == '/')
        path[--length] = 0;
    if (!createFolders(path)) return 0;
    std::memcpy(out, path, length + 1);
    return 1;
}

int folderWritable(const char *path) { return path && access(path, W_OK | X_OK) == 0 ? 1 : 0; }

} // namespace tq::os
