// SPDX-License-Identifier: MIT
// What makes a published name survive a power cut on POSIX: a file's data reaches the disk before its
// name appears, and the name reaches the disk after.
//
// Two ways of paying for it. On a file system that logs its metadata in order (ext3, ext4, XFS), data
// that was written back before a rename, and whose allocation was thereby logged, reaches the disk with
// the first flush of the log that follows: a file's data is written back and waited for without a flush
// of its own, and the one flush of the folder that holds the new name makes both durable, in that order
// (the batched flush of git's object writes rests on the same ordering). Everywhere else each file is
// flushed whole before its name appears, and each folder after.
#include "platform/posix/posix_durable.h"
#include "platform/services.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tq::native {

namespace {

bool ordersMetadata(const char *type) {
    static const char *const kOrdered[] = {"ext3", "ext4", "xfs"};
    for (const char *t : kOrdered)
        if (std::strcmp(type, t) == 0) return true;
    return false;
}

// The type of the file system mounted from `device`, from the mount table (read without the heap, line by
// line); false when it is not found. A line longer than the buffer is passed over.
bool typeOnLine(const char *line, dev_t device, char *type, size_t size) {
    // "<id> <parent> <major>:<minor> <root> <mount point> <options> [<optional>...] - <type> ..."
    unsigned major = 0, minor = 0;
    if (std::sscanf(line, "%*u %*u %u:%u", &major, &minor) != 2 || makedev(major, minor) != device)
        return false;
    const char *dash = std::strstr(line, " - ");
    if (!dash) return false;
    const char *start = dash + 3;
    size_t length = std::strcspn(start, " ");
    if (length >= size) return false;
    std::memcpy(type, start, length);
    type[length] = 0;
    return true;
}

bool fileSystemType(dev_t device, char *type, size_t size) {
    int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[8192];
    size_t used = 0;
    bool found = false, skipping = false;
    while (!found) {
        ssize_t n = read(fd, buffer + used, sizeof buffer - 1 - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += size_t(n);
        buffer[used] = 0;
        char *line = buffer;
        while (char *end = std::strchr(line, '\n')) {
            *end = 0;
            if (!skipping && typeOnLine(line, device, type, size)) found = true;
            skipping = false;
            line = end + 1;
        }
        used = size_t(buffer + used - line);
        std::memmove(buffer, line, used);
        if (used == sizeof buffer - 1) {
            skipping = true;
            used = 0;
        }
    }
    ::close(fd);
    return found;
}

// Asked once per file system: a library's files nearly always lie on one or two of them.
Flush flushOfDevice(dev_t device) {
    struct Known {
        dev_t device;
        Flush flush;
    };
    static Known known[4];
    static int count = 0;
    for (int i = 0; i < count; ++i)
        if (known[i].device == device) return known[i].flush;
    char type[64];
    if (!fileSystemType(device, type, sizeof type)) return Flush::full; // asked again next time
    Flush flush = ordersMetadata(type) ? Flush::ordered : Flush::full;
    known[count < 4 ? count++ : 3] = {device, flush};
    return flush;
}

// A call that the file or its file system does not take (EINVAL: a file system that keeps nothing to
// flush) has nothing to make durable.
bool retried(int (*call)(int), int fd) {
    for (;;) {
        if (call(fd) == 0) return true;
        if (errno == EINVAL || errno == EROFS) return true;
        if (errno != EINTR) return false;
    }
}

bool writeBack(int fd, unsigned flags) {
    for (;;) {
        if (sync_file_range(fd, 0, 0, flags) == 0) return true;
        if (errno == EINVAL || errno == ESPIPE || errno == ENOSYS) return true;
        if (errno != EINTR) return false;
    }
}

constexpr unsigned kWaitedWriteBack =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;

bool settle(int fd, Flush flush) {
    return flush == Flush::ordered ? writeBack(fd, kWaitedWriteBack) : retried(fdatasync, fd);
}

// A dead end for a walk that goes deeper than what the library builds.
constexpr int kMostDepth = 16;

bool settleFolder(int folder, Flush flush, int depth);

// An entry that cannot be opened (another user's, one that went meanwhile) is not the library's to make
// durable; running out of descriptors is a failure like any other.
bool passedOver(int error) { return error == EACCES || error == EPERM || error == ENOENT || error == ELOOP; }

bool settleEntry(int folder, const char *name, Flush flush, int depth) {
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return passedOver(errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return true; // a link is its name alone
    if (S_ISDIR(st.st_mode) && depth >= kMostDepth) return true;
    int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return passedOver(errno);
    bool ok = S_ISDIR(st.st_mode) ? settleFolder(fd, flush, depth + 1) : settle(fd, flush);
    ::close(fd);
    return ok;
}

// Every file below the folder, and with the full flush every folder as well.
bool settleFolder(int folder, Flush flush, int depth) {
    int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR *d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) ::close(listing);
        return passedOver(errno);
    }
    bool ok = true;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
        ok = settleEntry(folder, e->d_name, flush, depth) && ok;
    }
    closedir(d);
    return (flush == Flush::ordered || retried(fsync, folder)) && ok;
}

// The folder part of `path` ("." for a bare name) into `out`.
bool folderOf(char *out, size_t size, const char *path) {
    size_t length = folderLength(path);
    if (length == 0) return std::snprintf(out, size, ".") > 0;
    if (length > 1) --length; // without its separator, but for the root
    if (length >= size) return false;
    std::memcpy(out, path, length);
    out[length] = 0;
    return true;
}

} // namespace

Flush flushOf(Handle handle) {
    struct stat st;
    return fstat(int(handle), &st) == 0 ? flushOfDevice(st.st_dev) : Flush::full;
}

bool settleData(Handle handle, Flush flush) { return settle(int(handle), flush); }

void startWriteBack(Handle handle) { writeBack(int(handle), SYNC_FILE_RANGE_WRITE); }

bool settleEntry(const char *path) {
    struct stat st;
    if (lstat(path, &st) != 0) return false;
    char folder[kTemporarySize];
    if (!folderOf(folder, sizeof folder, path)) return false;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return passedOver(errno);
    bool ok = settleEntry(fd, path + folderLength(path), flushOfDevice(st.st_dev), 0);
    ::close(fd);
    return ok;
}

bool syncFolderOf(const char *path) {
    char folder[kTemporarySize];
    if (!folderOf(folder, sizeof folder, path)) return false;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = retried(fsync, fd);
    ::close(fd);
    return ok;
}

bool insideTemporaryFolder(const char *path) {
    // The folder's own name: the last component of the folder part, without its separator.
    size_t end = folderLength(path);
    if (end < 2) return false;
    char name[16];
    size_t start = end - 1;
    while (start > 0 && path[start - 1] != '/')
        --start;
    size_t length = end - 1 - start;
    if (length >= sizeof name) return false;
    std::memcpy(name, path + start, length);
    name[length] = 0;
    bool file = false;
    return isTemporaryName(name, file) && !file;
}

} // namespace tq::native
