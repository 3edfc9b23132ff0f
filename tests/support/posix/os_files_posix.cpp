#include "support/os_files.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace tqtest {

std::string createHiddenEntry(const std::string &folder, const std::string &name, bool directory) {
    const std::string hidden = "." + name, path = folder + "/" + hidden;
    if (directory)
        mkdir(path.c_str(), 0777);
    else if (FILE *f = std::fopen(path.c_str(), "wb"))
        std::fclose(f);
    return hidden;
}

bool createFolderLink(const std::string &link, const std::string &target) {
    return symlink(target.c_str(), link.c_str()) == 0;
}

} // namespace tqtest
