// SPDX-License-Identifier: MIT
// The temporary entries' holds on POSIX: a writer holds an exclusive flock on its temporary file (a
// folder's hold is the file of the folder's name and ".tmp"). The lock belongs to the open file, so it
// lasts while any descriptor of it is open, goes with the process when it is killed, and shuts out every
// other open of the file, in this process too. A file system without such locks refuses them to the
// writer and to the sweep alike, and the sweep then removes nothing.
#include "platform/native_files.h"
#include "platform/posix/posix_durable.h"
#include "platform/services.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace tq {

namespace native {

namespace {

bool sameEntry(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

uint32_t freshTag() {
    static std::atomic<uint32_t> counter{0};
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(getpid()) * 2654435761u ^ uint32_t(ts.tv_nsec) ^ (++counter << 20);
}

// A sweep may take the file between its creation and the lock: the lock is taken, waiting for such a
// sweep to end, and the name must still be the file's own afterwards.
bool holdNew(Handle handle, const char *path) {
    while (flock(int(handle), LOCK_EX) != 0) {
        if (errno != EINTR) return true; // no locks on this file system: no sweep takes one either
    }
    struct stat held, named;
    return fstat(int(handle), &held) == 0 && lstat(path, &named) == 0 && sameEntry(held, named);
}

Handle createHold(const char *path) {
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return kNoHandle;
    if (!holdNew(fd, path)) {
        ::close(fd);
        return kNoHandle;
    }
    // Marked before the folder is made: a folder whose hold lacks the mark is none of the library's.
    if (!write(fd, kHoldMark, kHoldMarkSize)) {
        releaseHold(fd, path);
        return kNoHandle;
    }
    return fd;
}

// Removed while it is still held, so that no sweep can take it for a dead writer's in between.
void releaseHold(Handle handle, const char *path) {
    unlink(path);
    ::close(int(handle));
}

// The lock belongs to the open file: a second descriptor keeps it while the first one is closed (whose
// close reports what could not be written), until the file has its name. The data is on the disk before
// the name appears, so that a replaced file is never lost to a power cut, and the name after; inside a
// temporary folder both wait for the folder's own publish.
bool finish(Handle handle, const char *temporary, const char *path, bool replace) {
    int keep = fcntl(int(handle), F_DUPFD_CLOEXEC, 0);
    const bool later = insideTemporaryFolder(path);
    if (later)
        startWriteBack(handle);
    else if (!settleData(handle, flushOf(handle))) {
        ::close(int(handle));
        removeTemporary(temporary);
        if (keep >= 0) ::close(keep);
        return false;
    }
    bool ok = ::close(int(handle)) == 0 && publish(temporary, path, replace);
    if (!ok) removeTemporary(temporary);
    if (keep >= 0) ::close(keep);
    return ok && (later || syncFolderOf(path));
}

} // namespace native

namespace os {

namespace {

// A dead writer's folder holds what the library itself made: files, folders and the temporaries of
// copies, a few levels deep. Links are removed, never followed.
constexpr int kMostDepth = 16;

void removeContents(int folder, int depth) {
    int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR *d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) ::close(listing);
        return;
    }
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
        struct stat st;
        if (fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
            unlinkat(folder, e->d_name, 0);
            continue;
        }
        int sub = depth < kMostDepth
                      ? openat(folder, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                      : -1;
        if (sub >= 0) {
            removeContents(sub, depth + 1);
            ::close(sub);
        }
        unlinkat(folder, e->d_name, AT_REMOVEDIR);
    }
    closedir(d);
}

// Opens the plain file `name` of the folder, never through a link, and takes its lock, when no one else
// holds it and the name still names what was opened; -1 otherwise.
int takeOver(int folder, const char *name) {
    int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat held, named;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) ||
        fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !native::sameEntry(held, named)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool marked(int hold) {
    char text[128];
    ssize_t n = pread(hold, text, sizeof text, 0);
    return n == ssize_t(native::kHoldMarkSize) && std::memcmp(text, native::kHoldMark, size_t(n)) == 0;
}

// A folder is the library's only when its hold stands beside it, marked, and no writer holds it: a
// folder of the user's that merely has such a name has none.
void sweepFolder(int folder, const char *name) {
    char holdName[32];
    if (std::snprintf(holdName, sizeof holdName, "%s.tmp", name) >= int(sizeof holdName)) return;
    int hold = takeOver(folder, holdName);
    if (hold < 0) return;
    if (!marked(hold)) {
        ::close(hold);
        return;
    }
    int sub = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) {
        removeContents(sub, 0);
        ::close(sub);
        unlinkat(folder, name, AT_REMOVEDIR);
    }
    // Last: a sweep that is killed midway leaves the proof for the next one.
    unlinkat(folder, holdName, 0);
    ::close(hold);
}

// Whether the temporary file `name` is the hold of an entry that stands beside it, which goes, if at
// all, with that entry's sweep.
bool holdsAnEntry(int folder, const char *name) {
    char stem[32];
    size_t n = std::strlen(name);
    if (n < 4 || n - 4 >= sizeof stem) return false;
    std::memcpy(stem, name, n - 4);
    stem[n - 4] = 0;
    struct stat st;
    return fstatat(folder, stem, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

int sweepTemporaries(const char *path) {
    if (!path) return 0;
    int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 0;
    int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR *d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) ::close(listing);
        ::close(folder);
        return 0;
    }
    while (dirent *e = readdir(d)) {
        bool file;
        if (!native::isTemporaryName(e->d_name, file)) continue;
        if (!file) {
            sweepFolder(folder, e->d_name);
            continue;
        }
        if (holdsAnEntry(folder, e->d_name)) continue;
        int fd = takeOver(folder, e->d_name);
        if (fd < 0) continue;
        unlinkat(folder, e->d_name, 0);
        ::close(fd);
    }
    closedir(d);
    ::close(folder);
    return 1;
}

} // namespace os

} // namespace tq
