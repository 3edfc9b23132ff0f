// The XDG data folder and write access on POSIX.
#include "platform/platform.h"
#include "platform/user_data.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tq::os {

int createFolders(const char *path) {
    if (!path || !*path) return 0;
    std::string p(path);
    struct stat st;
    if (stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 1 : 0;
    size_t cut = p.find_last_of('/');
    if (cut != std::string::npos && cut > 0 && !createFolders(p.substr(0, cut).c_str())) return 0;
    if (mkdir(p.c_str(), 0777) == 0) return 1;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int userDataFolder(char *out) {
    if (!out) return 0;
    std::string path;
    const char *data = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    if (data && *data == '/')
        path = data;
    else if (home && *home == '/')
        path = std::string(home) + "/.local/share";
    else
        return 0;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.size() >= size_t(kMaxPath) || !createFolders(path.c_str())) return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}

int folderWritable(const char *path) { return path && access(path, W_OK | X_OK) == 0 ? 1 : 0; }

} // namespace tq::os
