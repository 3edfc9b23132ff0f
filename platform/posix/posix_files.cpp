// SPDX-License-Identifier: MIT
// Folders, files and directory search on POSIX, with the results of the Windows calls they stand for.
#include "platform/native_files.h"
#include "platform/posix/posix_durable.h"
#include "platform/services.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

namespace tq {

namespace native {

const bool kTextModeTranslates = false;

// The entry is checked before the open, so that nothing with side effects of its own (a pipe, a
// device) is opened at all, and again after it, since the name may have changed hands in between; the
// open never waits for a writer at the other end of a pipe.
Handle openToRead(const char *path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return kNoHandle;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return kNoHandle;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return kNoHandle;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return kNoHandle;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Handle createBeside(char *temporary, const char *path, unsigned mode) {
    if (!path || !temporary) return kNoHandle;
    // What stands at the final name decides whether it may be replaced: a file only if it could be
    // written, a link by a file of its own (never what the link names), nothing else at all.
    struct stat st;
    bool keepMode = false;
    if (lstat(path, &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            if (access(path, W_OK) != 0) return kNoHandle;
            keepMode = true;
        } else if (!S_ISLNK(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return kNoHandle;
        }
    } else if (errno != ENOENT) {
        return kNoHandle;
    }
    size_t folder = folderLength(path);
    if (folder >= kTemporarySize) return kNoHandle;
    std::memcpy(temporary, path, folder);
    // A hidden name (listings leave it out) that no other writer, here or in another process, takes.
    for (int attempt = 0; attempt < kFreshNameAttempts; ++attempt) {
        if (!temporaryName(temporary + folder, kTemporarySize - folder, freshTag(), true)) return kNoHandle;
        int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
        if (fd >= 0) {
            if (!holdNew(fd, temporary)) {
                ::close(fd);
                continue;
            }
            if (keepMode) fchmod(fd, st.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST) return kNoHandle;
    }
    return kNoHandle;
}

intptr_t read(Handle handle, void *out, size_t size) {
    for (;;) {
        ssize_t n = ::read(int(handle), out, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool write(Handle handle, const void *data, size_t size) {
    const auto *p = static_cast<const char *>(data);
    while (size) {
        ssize_t n = ::write(int(handle), p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

int64_t size(Handle handle) {
    struct stat st;
    return fstat(int(handle), &st) == 0 ? int64_t(st.st_size) : -1;
}

bool close(Handle handle) { return ::close(int(handle)) == 0; }

bool publish(const char *temporary, const char *path, bool replace) {
    if (replace) return rename(temporary, path) == 0;
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOTSUP) return false;
    // A file system without the no-replace rename: a new link fails on any name that exists.
    if (link(temporary, path) == 0) {
        unlink(temporary);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP) return false;
    // Neither (a file system without links): the last resort looks before it moves.
    struct stat st;
    if (lstat(path, &st) == 0 || errno != ENOENT) return false;
    return rename(temporary, path) == 0;
}

void removeTemporary(const char *temporary) { unlink(temporary); }

} // namespace native

namespace os {

int pathExists(const char *path) { return path && access(path, F_OK) == 0; }

int createDirectory(const char *path) { return path && mkdir(path, 0777) == 0; }

int removeDirectory(const char *path) { return path && rmdir(path) == 0; }

// DeleteFileA removes files only, never folders; unlink refuses folders on every POSIX system we run on
// (EISDIR or EPERM), so no separate test of the entry is needed.
int deleteFile(const char *path) { return path && unlink(path) == 0; }

namespace {

// The ways of moving bytes from one file to another, cheapest first: the kernel's own copy (which
// shares extents where the file system can), the kernel's transfer between descriptors, then reads and
// writes.
enum class Way { kernelCopy, sendFile, readWrite };

struct Copy {
    int in;
    int out;
    Way way;
    bool moved; // some bytes have been copied: a way's error is now the files' own
};

// An error that says "not this way, not here" rather than anything about the files: no such call, not
// between these file systems or these files, refused by a sandbox (EPERM from a seccomp filter, some
// network mounts) or for a swap file (ETXTBSY). cp falls back on the same errors.
bool wayRefused(int error) {
    return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EBADF || error == EPERM || error == ETXTBSY;
}

bool writeAt(int out, const char *data, size_t size, off_t offset) {
    while (size) {
        ssize_t n = pwrite(out, data, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

// Copies the bytes of `in` from `offset` up to `end` (to the end of the file when `end` is -1) to the
// same offsets of `out`; an end of the file that comes sooner ends it too. A way that is refused before
// anything was copied gives way to the next one, as cp does; after that any error fails the copy.
bool copyRange(Copy &c, off_t offset, off_t end) {
    constexpr size_t kStep = size_t(1) << 30;
    char buffer[1 << 16];
    while (end < 0 || offset < end) {
        size_t want = end < 0 || end - offset > off_t(kStep) ? kStep : size_t(end - offset);
        ssize_t n;
        if (c.way == Way::kernelCopy) {
            loff_t from = offset, to = offset;
            n = copy_file_range(c.in, &from, c.out, &to, want, 0);
        } else if (c.way == Way::sendFile) {
            off_t from = offset;
            n = lseek(c.out, offset, SEEK_SET) < 0 ? -1 : sendfile(c.out, c.in, &from, want);
        } else {
            n = pread(c.in, buffer, want < sizeof buffer ? want : sizeof buffer, offset);
            if (n > 0 && !writeAt(c.out, buffer, size_t(n), offset)) return false;
        }
        if (n > 0) {
            offset += n;
            c.moved = true;
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            if (c.way == Way::readWrite || c.moved || !wayRefused(errno)) return false;
            c.way = Way(int(c.way) + 1);
        }
    }
    return true;
}

enum class Sparse { copied, failed, unknown };

// Copies only the data of a file with holes, leaving each hole a hole in the copy, whose size is the
// source's; unknown when the file system cannot say where the data lies.
Sparse copyData(Copy &c) {
    off_t offset = 0;
    for (;;) {
        off_t data = lseek(c.in, offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break; // nothing but a hole up to the end
            return offset == 0 && errno == EINVAL ? Sparse::unknown : Sparse::failed;
        }
        off_t hole = lseek(c.in, data, SEEK_HOLE);
        if (hole < 0 || !copyRange(c, data, hole)) return Sparse::failed;
        offset = hole;
    }
    off_t size = lseek(c.in, 0, SEEK_END);
    return size >= 0 && ftruncate(c.out, size) == 0 ? Sparse::copied : Sparse::failed;
}

// A clone shares the source's extents, holes included, where the file system can; otherwise a source
// that takes fewer blocks than its size has holes, and only its data is copied. `st` is the source's.
bool copyContent(int in, int out, const struct stat &st) {
#if defined(FICLONE)
    if (ioctl(out, FICLONE, in) == 0) return true;
#endif
    Copy c{in, out, Way::kernelCopy, false};
    if (off_t(st.st_blocks) * 512 < st.st_size) {
        Sparse sparse = copyData(c);
        if (sparse != Sparse::unknown) return sparse == Sparse::copied;
    }
    return copyRange(c, 0, -1);
}

} // namespace

} // namespace os

namespace native {

// The exclusive create refuses every entry that stands at the name, a link that names nothing included.
bool copyInPlace(Handle in, const char *to) {
    struct stat source;
    if (fstat(int(in), &source) != 0) return false;
    int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, source.st_mode & 0777);
    if (out < 0) return false;
    // Made durable with the folder that holds it, when that folder is published.
    bool ok = os::copyContent(int(in), out, source);
    if (ok) startWriteBack(out);
    if (::close(out) == 0 && ok) return true;
    unlink(to);
    return false;
}

bool copyBeside(Handle in, const char *to, bool noReplace) {
    struct stat source, target;
    // Copying a file onto itself is refused, as CopyFileA does.
    if (fstat(int(in), &source) != 0 ||
        (stat(to, &target) == 0 && target.st_dev == source.st_dev && target.st_ino == source.st_ino) ||
        (noReplace && lstat(to, &target) == 0))
        return false;
    char temporary[kTemporarySize];
    Handle out = createBeside(temporary, to, unsigned(source.st_mode & 0777));
    if (out == kNoHandle) return false;
    if (os::copyContent(int(in), int(out), source)) return finish(out, temporary, to, !noReplace);
    close(out);
    removeTemporary(temporary);
    return false;
}

} // namespace native

namespace os {

// MoveFileA never replaces an existing entry, not even one that appears while it moves. What moves is on
// the disk before it takes the new name (a folder with everything in it), and the name after, in the
// folders that held both names.
int moveFile(const char *from, const char *to) {
    if (!from || !to || !native::settleEntry(from) || !native::publish(from, to, false)) return 0;
    bool ok = native::syncFolderOf(to);
    size_t la = folderLength(from), lb = folderLength(to);
    if (la != lb || std::strncmp(from, to, la) != 0) ok = native::syncFolderOf(from) && ok;
    return ok;
}

namespace {

struct Search {
    DIR *dir;    // folder search
    bool single; // a search for one named entry: it reports nothing more
};

enum class Kind { folder, file, other };

Kind kindOfMode(mode_t mode) {
    return S_ISDIR(mode) ? Kind::folder : S_ISREG(mode) ? Kind::file : Kind::other;
}

// The attributes of an entry. A symbolic link is a reparse point with the attributes of what it names
// (a folder link counts as a folder, as on Windows); a link that names nothing is a system entry.
uint32_t attributesOf(Kind kind, bool link, const char *name) {
    uint32_t a = kind == Kind::folder ? kAttrDirectory : kind == Kind::file ? kAttrArchive : kAttrSystem;
    if (link) a |= kAttrReparsePoint;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) a |= kAttrHidden;
    return a;
}

bool fill(FindData *out, const char *name, uint32_t attributes) {
    size_t len = std::strlen(name);
    if (len >= sizeof out->name) return false; // cannot be reported as a Windows name would be
    std::memcpy(out->name, name, len + 1);
    out->attributes = attributes;
    return true;
}

// The type comes from the directory entry itself; only a link, or a file system that does not say,
// costs a look at the entry.
bool readNext(Search *s, FindData *out) {
    for (;;) {
        dirent *e = readdir(s->dir);
        if (!e) return false;
        Kind kind;
        bool link = false;
        switch (e->d_type) {
        case DT_DIR:
            kind = Kind::folder;
            break;
        case DT_REG:
            kind = Kind::file;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat st;
            if (fstatat(dirfd(s->dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue; // vanished
            link = S_ISLNK(st.st_mode);
            if (link && fstatat(dirfd(s->dir), e->d_name, &st, 0) != 0)
                kind = Kind::other;
            else
                kind = kindOfMode(st.st_mode);
            break;
        }
        default:
            kind = Kind::other;
            break;
        }
        if (fill(out, e->d_name, attributesOf(kind, link, e->d_name))) return true;
    }
}

} // namespace

FindHandle findFirst(const char *pattern, FindData *out) {
    if (!pattern || !out) return kInvalidFind;
    const char *cut = std::strrchr(pattern, kSeparator);
    auto *s = static_cast<Search *>(allocate(sizeof(Search)));
    if (!s) return kInvalidFind;
    if (cut && std::strcmp(cut + 1, "*") == 0) {
        char folder[kMaxPath];
        size_t len = size_t(cut - pattern);
        if (len == 0)
            folder[len++] = '/';
        else if (len < sizeof folder)
            std::memcpy(folder, pattern, len);
        if (len < sizeof folder) {
            folder[len] = 0;
            s->dir = opendir(folder);
        }
        if (!s->dir || !readNext(s, out)) {
            if (s->dir) closedir(s->dir);
            release(s);
            return kInvalidFind;
        }
        return reinterpret_cast<FindHandle>(s);
    }
    // One named entry.
    struct stat st;
    const char *name = cut ? cut + 1 : pattern;
    if (!*name || lstat(pattern, &st) != 0) {
        release(s);
        return kInvalidFind;
    }
    bool link = S_ISLNK(st.st_mode);
    Kind kind = kindOfMode(st.st_mode);
    if (link) kind = stat(pattern, &st) == 0 ? kindOfMode(st.st_mode) : Kind::other;
    if (!fill(out, name, attributesOf(kind, link, name))) {
        release(s);
        return kInvalidFind;
    }
    s->single = true;
    return reinterpret_cast<FindHandle>(s);
}

int findNext(FindHandle handle, FindData *out) {
    if (handle == kInvalidFind || handle == 0 || !out) return 0;
    auto *s = reinterpret_cast<Search *>(handle);
    if (s->single) return 0;
    return readNext(s, out) ? 1 : 0;
}

void findClose(FindHandle handle) {
    if (handle == kInvalidFind || handle == 0) return;
    auto *s = reinterpret_cast<Search *>(handle);
    if (s->dir) closedir(s->dir);
    release(s);
}

} // namespace os

} // namespace tq
