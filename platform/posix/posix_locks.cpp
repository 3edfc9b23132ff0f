// SPDX-License-Identifier: MIT
// The lock services on POSIX: flock on a file of its own, which the system lets go of with the last
// descriptor, also when the process is killed.
#include "platform/services.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tq::os {

LockHandle openLock(const char *path) {
    if (!path) return kNoLock;
    // Never through a link, and never anything but a plain file: the lock file's name is the library's.
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return kNoLock;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return kNoLock;
    }
    return fd;
}

int lockFile(LockHandle lock, int exclusive, int wait) {
    if (lock == kNoLock) return 0;
    int operation = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    for (;;) {
        if (flock(int(lock), operation) == 0) return 1;
        if (errno != EINTR) return 0;
    }
}

void closeLock(LockHandle lock) {
    if (lock != kNoLock) close(int(lock));
}

} // namespace tq::os
