// SPDX-License-Identifier: MIT
// The file object behind the file services: a buffer over a raw handle of the platform, the text mode
// where the platform has one, and the temporary file that a written file is until it is closed; and the
// copy service, which takes one of the platform's two ways of copying.
#include "platform/native_files.h"
#include "platform/services.h"

#include <cstring>

namespace tq {

struct File {
    native::Handle handle;
    bool writing;
    bool text;   // translated: CR LF on disk, LF for the library
    bool failed; // a read or write failed: closeFile says so, and a written file is never published
    size_t used; // bytes in the buffer: waiting to be written, or read and not yet taken
    size_t next; // reading: the first byte not yet taken
    char path[kMaxPath];
    char temporary[native::kTemporarySize];
    char buffer[1 << 16];
};

namespace os {

namespace {

// The buffer of a file being written goes to the system.
bool drain(File *f) {
    if (f->failed) return false;
    if (f->used && !native::write(f->handle, f->buffer, f->used)) f->failed = true;
    f->used = 0;
    return !f->failed;
}

// Refills the buffer of a file being read, keeping `keep` bytes from its end in front; the number of
// bytes added, 0 at the end, -1 on an error.
intptr_t refill(File *f, size_t keep) {
    std::memmove(f->buffer, f->buffer + f->used - keep, keep);
    f->next = 0;
    f->used = keep;
    intptr_t n = native::read(f->handle, f->buffer + keep, sizeof f->buffer - keep);
    if (n > 0) f->used += size_t(n);
    return n;
}

void free(File *f) { release(f); }

} // namespace

File *openFile(const char *path, const char *mode) {
    if (!path || !mode || (mode[0] != 'r' && mode[0] != 'w')) return nullptr;
    bool text = false;
    for (const char *c = mode + 1; *c; ++c) {
        if (*c == 't')
            text = true;
        else if (*c != 'b')
            return nullptr; // no updating or appending: nothing needs it
    }
    size_t length = std::strlen(path);
    if (length >= size_t(kMaxPath)) return nullptr;
    auto *f = static_cast<File *>(allocate(sizeof(File)));
    if (!f) return nullptr;
    f->writing = mode[0] == 'w';
    f->text = text && native::kTextModeTranslates;
    std::memcpy(f->path, path, length + 1);
    f->handle = f->writing ? native::createBeside(f->temporary, path, 0666) : native::openToRead(path);
    if (f->handle == native::kNoHandle) {
        free(f);
        return nullptr;
    }
    return f;
}

namespace {

intptr_t readInto(File *f, void *out, size_t size) {
    if (f->writing || (!out && size)) return -1;
    auto *to = static_cast<char *>(out);
    size_t done = 0;
    while (done < size) {
        if (f->next == f->used) {
            // A large binary read goes straight into the caller's memory.
            if (!f->text && size - done >= sizeof f->buffer) {
                intptr_t n = native::read(f->handle, to + done, size - done);
                if (n < 0) return -1;
                if (n == 0) break;
                done += size_t(n);
                continue;
            }
            intptr_t n = refill(f, 0);
            if (n < 0) return -1;
            if (n == 0) break;
        }
        if (!f->text) {
            size_t n = f->used - f->next < size - done ? f->used - f->next : size - done;
            std::memcpy(to + done, f->buffer + f->next, n);
            f->next += n;
            done += n;
            continue;
        }
        char c = f->buffer[f->next];
        if (c == '\r') {
            // CR LF reads as LF; a CR that ends the buffer waits for the byte after it.
            if (f->next + 1 == f->used) {
                intptr_t n = refill(f, 1);
                if (n < 0) return -1;
            }
            if (f->next + 1 < f->used && f->buffer[f->next + 1] == '\n') {
                ++f->next;
                c = '\n';
            }
        }
        to[done++] = c;
        ++f->next;
    }
    return intptr_t(done);
}

size_t writeFrom(File *f, const void *data, size_t size) {
    if (!f->writing || f->failed || (!data && size)) return 0;
    const auto *from = static_cast<const char *>(data);
    if (!f->text) {
        if (f->used + size <= sizeof f->buffer) {
            std::memcpy(f->buffer + f->used, from, size);
            f->used += size;
            return size;
        }
        if (!drain(f)) return 0;
        if (size >= sizeof f->buffer) {
            if (!native::write(f->handle, from, size)) {
                f->failed = true;
                return 0;
            }
            return size;
        }
        std::memcpy(f->buffer, from, size);
        f->used = size;
        return size;
    }
    for (size_t i = 0; i < size; ++i) {
        if (sizeof f->buffer - f->used < 2 && !drain(f)) return i;
        if (from[i] == '\n') f->buffer[f->used++] = '\r';
        f->buffer[f->used++] = from[i];
    }
    return size;
}

} // namespace

intptr_t readFile(File *f, void *out, size_t size) {
    intptr_t n = f ? readInto(f, out, size) : -1;
    if (n < 0 && f) f->failed = true;
    return n;
}

size_t writeFile(File *f, const void *data, size_t size) {
    size_t n = f ? writeFrom(f, data, size) : 0;
    if (n < size && f) f->failed = true;
    return n;
}

int64_t fileSize(File *f) {
    if (!f) return -1;
    if (f->writing && !drain(f)) return -1;
    return native::size(f->handle);
}

int flushFile(File *f) { return f && (!f->writing || drain(f)) ? 1 : 0; }

int closeFile(File *f) {
    if (!f) return 0;
    bool ok = !f->failed;
    if (f->writing) {
        if (drain(f)) {
            ok = native::finish(f->handle, f->temporary, f->path, true);
        } else {
            native::close(f->handle);
            native::removeTemporary(f->temporary);
            ok = false;
        }
    } else {
        native::close(f->handle);
    }
    free(f);
    return ok ? 1 : 0;
}

int copyFile(const char *from, const char *to, int flags) {
    if (!from || !to) return 0;
    native::Handle in = native::openToRead(from);
    if (in == native::kNoHandle) return 0;
    bool ok = (flags & kCopyInPlace) ? native::copyInPlace(in, to)
                                     : native::copyBeside(in, to, (flags & kCopyNoReplace) != 0);
    native::close(in);
    return ok ? 1 : 0;
}

void discardFile(File *f) {
    if (!f) return;
    native::close(f->handle);
    if (f->writing) native::removeTemporary(f->temporary);
    free(f);
}

} // namespace os

} // namespace tq
