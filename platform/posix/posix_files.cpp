// Folders, files and directory search on POSIX, with the results of the Windows calls they stand for.
#include "platform/native_files.h"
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
    const char *slash = std::strrchr(path, '/');
    size_t folder = slash ? size_t(slash - path) + 1 : 0;
    if (folder >= kTemporarySize) return kNoHandle;
    std::memcpy(temporary, path, folder);
    // A hidden name (listings leave it out) that no other writer, here or in another process, takes.
    for (int attempt = 0; attempt < 100; ++attempt) {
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

// Falls back from the cheapest way the system has to the next: shared extents (a clone, where the file
// system can), the kernel's own copy, then reads and writes. Each way goes on from where the one before
// it stopped, since all of them move the files' offsets.
bool copyContent(int in, int out) {
#if defined(FICLONE)
    if (ioctl(out, FICLONE, in) == 0) return true;
#endif
    constexpr size_t kStep = size_t(1) << 30;
    for (;;) {
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, kStep, 0);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
            return false;
        break;
    }
    for (;;) {
        ssize_t n = sendfile(out, in, nullptr, kStep);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EINVAL && errno != ENOSYS) return false;
        break;
    }
    char buffer[1 << 16];
    for (;;) {
        intptr_t n = native::read(in, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0 || !native::write(out, buffer, size_t(n))) return false;
    }
}

} // namespace

int copyFile(const char *from, const char *to, int failIfExists) {
    if (!from || !to) return 0;
    native::Handle in = native::openToRead(from);
    if (in == native::kNoHandle) return 0;
    struct stat source, target;
    // Copying a file onto itself is refused, as CopyFileA does.
    bool refused =
        fstat(int(in), &source) != 0 ||
        (stat(to, &target) == 0 && target.st_dev == source.st_dev && target.st_ino == source.st_ino) ||
        (failIfExists && lstat(to, &target) == 0);
    char temporary[native::kTemporarySize];
    native::Handle out =
        refused ? native::kNoHandle : native::createBeside(temporary, to, unsigned(source.st_mode & 0777));
    if (out == native::kNoHandle) {
        native::close(in);
        return 0;
    }
    bool ok = copyContent(int(in), int(out));
    native::close(in);
    if (ok) return native::finish(out, temporary, to, !failIfExists);
    native::close(out);
    native::removeTemporary(temporary);
    return 0;
}

// MoveFileA never replaces an existing entry, not even one that appears while it moves.
int moveFile(const char *from, const char *to) { return from && to && native::publish(from, to, false); }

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
