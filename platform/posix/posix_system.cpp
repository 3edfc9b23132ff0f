// SPDX-License-Identifier: MIT
// Heap, module, strings, clock, locale texts and the stand-ins for the window system on POSIX.
#include "platform/entry.h"
#include "platform/native_files.h"
#include "platform/services.h"
#include "platform/user_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <limits.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tq::os {

void *allocate(size_t size) { return std::calloc(1, size ? size : 1); }
void release(void *block) { std::free(block); }

namespace {
// The library's file as it was resolved at load; empty when it could not be.
char g_moduleFile[PATH_MAX];

// The object that holds this function, by the name the loader was given, resolved against the working
// folder and the links of the moment: an absolute path, its links resolved, or, when a folder on the way
// may not be searched, the name made absolute with its links as they are. False when neither fits.
bool resolveModuleFile(char (&out)[PATH_MAX]) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&resolveModuleFile), &info) || !info.dli_fname || !*info.dli_fname)
        return false;
    if (realpath(info.dli_fname, out)) return true;
    size_t length = 0;
    if (info.dli_fname[0] != '/') {
        if (!getcwd(out, sizeof out)) return false;
        length = std::strlen(out);
        if (out[length - 1] != '/') out[length++] = '/';
    }
    size_t name = std::strlen(info.dli_fname);
    if (length + name + 1 > sizeof out) return false;
    std::memcpy(out + length, info.dli_fname, name + 1);
    return true;
}
} // namespace

int moduleFilePath(void *, char *out, int size) {
    size_t len = std::strlen(g_moduleFile);
    if (!out || size <= 0 || len == 0) return 0;
    if (len + 1 > size_t(size)) return 0; // GetModuleFileNameA would cut it; a cut path names nothing
    std::memcpy(out, g_moduleFile, len + 1);
    return int(len);
}

struct StringEntry {
    unsigned id;
    const char *text;
};
constexpr StringEntry kStrings[] = {
#define TQ_STRING(id, name, text) {id, text},
#include "resources/strings.def"
#undef TQ_STRING
};

int loadString(void *, unsigned id, char *out, int size) {
    if (!out || size <= 0) return 0;
    for (const auto &e : kStrings) {
        if (e.id != id) continue;
        size_t len = std::strlen(e.text);
        if (len > size_t(size - 1)) len = size_t(size - 1);
        std::memcpy(out, e.text, len);
        out[len] = 0;
        return int(len);
    }
    out[0] = 0;
    return 0;
}

// Without a debugger to listen, debug lines go to standard error only when asked for.
void debugOutput(const char *line) {
    if (line && std::getenv("TQ_DEBUG_OUTPUT")) std::fputs(line, stderr);
}

void warningOutput(const char *line) {
    if (line) std::fputs(line, stderr);
}

namespace {

// Appends `n` bytes of `text` to the path of `length` bytes in `out` (kMaxPath); false when it does
// not fit.
bool append(char *out, size_t &length, const char *text, size_t n) {
    if (length + n >= size_t(kMaxPath)) return false;
    std::memcpy(out + length, text, n);
    length += n;
    out[length] = 0;
    return true;
}
bool append(char *out, size_t &length, const char *text) {
    return append(out, length, text, std::strlen(text));
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute
// path; the last such line counts. False when the file names none that fits.
bool documentsFromUserDirs(char *out, const char *home) {
    char file[kMaxPath];
    size_t length = 0;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    bool named = (config && *config) ? append(file, length, config)
                                     : append(file, length, home) && append(file, length, "/.config");
    if (!named || !append(file, length, "/user-dirs.dirs")) return false;
    native::Handle h = native::openToRead(file);
    if (h == native::kNoHandle) return false;
    // The file is a few lines; what lies beyond the first 16 KiB is not read.
    char data[1 << 14];
    size_t size = 0;
    for (intptr_t n;
         size < sizeof data - 1 && (n = native::read(h, data + size, sizeof data - 1 - size)) > 0;)
        size += size_t(n);
    native::close(h);
    data[size] = 0;

    bool found = false;
    const char *key = "XDG_DOCUMENTS_DIR=";
    for (char *line = data; line < data + size;) {
        char *end = std::strchr(line, '\n');
        if (!end) end = data + size;
        *end = 0;
        char *p = line;
        line = end + 1;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (std::strncmp(p, key, std::strlen(key)) != 0) continue;
        p += std::strlen(key);
        size_t n = std::strlen(p);
        while (n && p[n - 1] == '\r')
            --n;
        if (n >= 2 && p[0] == '"' && p[n - 1] == '"') {
            ++p;
            n -= 2;
        }
        char value[kMaxPath];
        size_t valueLength = 0;
        bool fits;
        if (n >= 5 && std::strncmp(p, "$HOME", 5) == 0)
            fits = append(value, valueLength, home) && append(value, valueLength, p + 5, n - 5);
        else if (n && p[0] == '/')
            fits = append(value, valueLength, p, n);
        else
            continue;
        if (!fits) continue;
        std::memcpy(out, value, valueLength + 1);
        found = true;
    }
    return found;
}

} // namespace

int documentsFolder(char *out) {
    if (!out) return 0;
    char path[kMaxPath];
    size_t length = 0;
    const char *env = std::getenv("XDG_DOCUMENTS_DIR");
    const char *home = std::getenv("HOME");
    if (env && *env == '/') {
        if (!append(path, length, env)) return 0;
    } else if (home && *home) {
        if (documentsFromUserDirs(path, home))
            length = std::strlen(path);
        else if (!append(path, length, home) || !append(path, length, "/Documents"))
            return 0;
    } else {
        return 0;
    }
    while (length > 1 && path[length - 1] == '/')
        path[--length] = 0;
    if (!createFolders(path)) return 0;
    std::memcpy(out, path, length + 1);
    return 1;
}

uint32_t clockMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return uint32_t(ms);
}

void localTime(LocalTime *out) {
    time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    *out = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// The user's LC_TIME, without touching the process locale that belongs to the host.
static int localeFormat(char *out, int size, const char *format) {
    if (!out || size <= 0) return 0;
    time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    locale_t loc = newlocale(LC_TIME_MASK, "", nullptr);
    if (!loc) loc = newlocale(LC_TIME_MASK, "C", nullptr);
    size_t n = loc ? strftime_l(out, size_t(size), format, &t, loc) : 0;
    if (loc) freelocale(loc);
    if (n == 0) out[0] = 0;
    return int(n);
}
int localeDate(char *out, int size) { return localeFormat(out, size, "%x"); }
int localeTime(char *out, int size) { return localeFormat(out, size, "%X"); }

int formatV(char *out, size_t size, const char *format, va_list args) {
    if (!out || size == 0) return 0;
    if (!format) {
        out[0] = 0;
        return 0;
    }
    int n = std::vsnprintf(out, size, format, args);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return n < int(size) ? n : int(size) - 1;
}

// No window system: a dialog that the user cancelled, a box that could not be shown, a message that
// reaches no window.
int fileDialog(FileDialogRequest *) { return 0; }
int messageBox(uint32_t, const char *, const char *, uint32_t) { return 0; }
intptr_t sendWindowMessage(uint32_t, uint32_t, uintptr_t, intptr_t) { return 0; }

// The load-time entry point: records the module and its file, as DllMain does on Windows.
__attribute__((constructor)) static void onLoad() {
    Dl_info info{};
    void *instance = nullptr;
    if (dladdr(reinterpret_cast<void *>(&onLoad), &info)) instance = info.dli_fbase;
    tq::keepModuleFile(instance);
    tq::moduleEntry(instance, kEntryProcessAttach);
}

} // namespace tq::os

namespace tq {

// There is one module here, the object that holds this code, whatever the instance.
void keepModuleFile(void *) {
    char resolved[PATH_MAX];
    if (os::resolveModuleFile(resolved)) std::memcpy(os::g_moduleFile, resolved, sizeof resolved);
}

} // namespace tq
