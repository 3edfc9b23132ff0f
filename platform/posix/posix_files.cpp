// Folders, files and directory search on POSIX, with the results of the Windows calls they stand for.
#include "platform/services.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tq::os {

int pathExists(const char *path) { return path && access(path, F_OK) == 0; }

int createDirectory(const char *path) { return path && mkdir(path, 0777) == 0; }

int removeDirectory(const char *path) { return path && rmdir(path) == 0; }

// DeleteFileA removes files only, never folders; unlink refuses folders on every POSIX system we run on
// (EISDIR or EPERM), so no separate test of the entry is needed.
int deleteFile(const char *path) { return path && unlink(path) == 0; }

int copyFile(const char *from, const char *to, int failIfExists) {
    if (!from || !to) return 0;
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return 0;
    struct stat source;
    if (fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
        close(in);
        return 0;
    }
    // Copying a file onto itself would truncate it before reading: refuse, as CopyFileA does.
    struct stat target;
    if (stat(to, &target) == 0 && target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
        close(in);
        return 0;
    }
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    int out = open(to, flags, source.st_mode & 0777);
    if (out < 0) {
        close(in);
        return 0;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    close(in);
    if (close(out) != 0) ok = false;
    return ok;
}

int moveFile(const char *from, const char *to) {
    struct stat st;
    // MoveFileA never replaces an existing entry.
    if (!from || !to || lstat(to, &st) == 0) return 0;
    return rename(from, to) == 0;
}

FILE *openFile(const char *path, const char *mode) {
    if (!path || !mode) return nullptr;
    // The runtime's text mode ('t') has no meaning here: POSIX files are always binary.
    char m[8];
    size_t k = 0;
    for (const char *c = mode; *c && k + 1 < sizeof m; ++c)
        if (*c != 't') m[k++] = *c;
    m[k] = 0;
    FILE *file = fopen(path, m);
    // A folder opens for reading here, but never on Windows: refused alike, so that a folder in a file's
    // place fails where the file is opened on every platform.
    struct stat st {};
    if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

namespace {

struct Search {
    DIR *dir = nullptr;  // folder search
    bool single = false; // a search for one named entry: it reports nothing more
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
    std::string p(pattern);
    size_t cut = p.find_last_of(kSeparator);
    auto *s = new (std::nothrow) Search;
    if (!s) return kInvalidFind;
    if (cut != std::string::npos && p.compare(cut + 1, std::string::npos, "*") == 0) {
        std::string folder = p.substr(0, cut);
        s->dir = opendir(folder.empty() ? "/" : folder.c_str());
        if (!s->dir || !readNext(s, out)) {
            if (s->dir) closedir(s->dir);
            delete s;
            return kInvalidFind;
        }
        return reinterpret_cast<FindHandle>(s);
    }
    // One named entry.
    struct stat st;
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    if (name.empty() || lstat(pattern, &st) != 0) {
        delete s;
        return kInvalidFind;
    }
    bool link = S_ISLNK(st.st_mode);
    Kind kind = kindOfMode(st.st_mode);
    if (link) kind = stat(pattern, &st) == 0 ? kindOfMode(st.st_mode) : Kind::other;
    if (!fill(out, name.c_str(), attributesOf(kind, link, name.c_str()))) {
        delete s;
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
    delete s;
}

} // namespace tq::os
