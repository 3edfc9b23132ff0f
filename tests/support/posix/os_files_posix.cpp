// SPDX-License-Identifier: MIT
#include "support/os_files.h"

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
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

bool createFileLink(const std::string &link, const std::string &target) {
    return symlink(target.c_str(), link.c_str()) == 0;
}

bool createPipe(const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; }

// The signal that a write past the limit raises would end the test program: it is ignored meanwhile,
// so that the write fails with EFBIG instead.
FileSizeLimit::FileSizeLimit(long long bytes) {
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) return;
    previous_[0] = (long long)old.rlim_cur;
    previous_[1] = (long long)old.rlim_max;
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = rlim_t(bytes);
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (!active_) return;
    rlimit old{};
    old.rlim_cur = rlim_t(previous_[0]);
    old.rlim_max = rlim_t(previous_[1]);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
}

} // namespace tqtest
