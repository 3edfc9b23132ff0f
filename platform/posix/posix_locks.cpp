// SPDX-License-Identifier: MIT
// The lock services on POSIX: flock on a file of its own, which the system lets go of with the last
// descriptor of the open file, also when the process is killed.
//
// A flock belongs to the open file, and a child made by fork shares the parent's: on its own it would
// hold the parent's lock for as long as it runs, turn the parent's shut-down's lock exclusive for good
// once the parent has closed its descriptor, and take the lock exclusively for the parent when it calls
// the shut-down itself. So each lock remembers the process that opened it. In a child made by fork a
// handler (pthread_atfork) closes the child's copy at once, which lets go of nothing, since the parent's
// descriptor keeps the open file; the child then owns none of its locks, locks nothing and closes
// nothing of the parent's. A child made without the handler (a raw clone) is told apart by its process
// id all the same. The parent lets go of its lock (LOCK_UN, which no copy survives) before it closes.
// POSIX record locks (fcntl) would stay with the process by themselves, but they go with the first close
// of any descriptor of the file in the process, and two instances in one process would not see each
// other, as they do with flock here and with the handles' locks on Windows.
#include "platform/services.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tq::os {

namespace {

// The open locks of this process: one for a running instance, and one more for a moment at most.
struct Slot {
    std::atomic<int> fd{-1};
    std::atomic<pid_t> owner{0};
    // Closed in a child made by fork: the number may since name another file of the child's.
    std::atomic<bool> dropped{false};
};
constexpr int kSlots = 8;
Slot g_slots[kSlots];

// Runs in the child of a fork, where only the thread that forked runs on.
void dropInChild() {
    for (Slot &s : g_slots) {
        int fd = s.fd.load();
        if (fd < 0 || s.dropped.load()) continue;
        close(fd);
        s.dropped = true;
    }
}

void watchForks() {
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, [] { pthread_atfork(nullptr, nullptr, dropInChild); });
}

Slot *slotOf(LockHandle lock) {
    for (Slot &s : g_slots)
        if (s.fd.load() == int(lock)) return &s;
    return nullptr;
}

bool owned(const Slot *s) { return s && !s->dropped.load() && s->owner.load() == getpid(); }

int openFor(const char *path, int access) {
    int flags = access | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    return access == O_RDONLY ? open(path, flags) : open(path, flags | O_CREAT, 0666);
}

} // namespace

LockHandle openLock(const char *path, int *created) {
    if (created) *created = 0;
    if (!path) return kNoLock;
    watchForks();
    // Never through a link, and never anything but a plain file: the lock file's name is the library's.
    // A new file is told by the open that makes it; a file of another user's that this one may only read
    // is opened for reading, as much as a shared lock needs.
    bool made = false;
    int fd = openFor(path, O_RDWR | O_EXCL);
    if (fd >= 0)
        made = true;
    else if (errno == EEXIST)
        fd = openFor(path, O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = openFor(path, O_RDONLY);
    if (fd < 0) return kNoLock;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return kNoLock;
    }
    for (Slot &s : g_slots) {
        int free = -1;
        if (s.fd.load() != -1) continue;
        s.owner = getpid();
        s.dropped = false;
        if (!s.fd.compare_exchange_strong(free, fd)) continue;
        if (created) *created = made ? 1 : 0;
        return fd;
    }
    close(fd);
    return kNoLock;
}

int ownsLock(LockHandle lock) { return owned(slotOf(lock)) ? 1 : 0; }

int lockFile(LockHandle lock, int exclusive, int wait) {
    if (lock == kNoLock || !owned(slotOf(lock))) return 0;
    int operation = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    for (;;) {
        if (flock(int(lock), operation) == 0) return 1;
        if (errno != EINTR) return 0;
    }
}

int lockNamesFile(LockHandle lock, const char *path) {
    struct stat held, named;
    if (lock == kNoLock || !path || !owned(slotOf(lock))) return 0;
    return fstat(int(lock), &held) == 0 && lstat(path, &named) == 0 && S_ISREG(named.st_mode) &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void closeLock(LockHandle lock) {
    if (lock == kNoLock) return;
    Slot *s = slotOf(lock);
    if (!s) {
        close(int(lock));
        return;
    }
    // The owner lets go of the lock itself, so that no copy of the descriptor keeps it; a child lets go
    // of its copy only, and one that the fork handler closed not even that.
    if (owned(s)) flock(int(lock), LOCK_UN);
    if (!s->dropped.load()) close(int(lock));
    s->fd = -1;
}

} // namespace tq::os
