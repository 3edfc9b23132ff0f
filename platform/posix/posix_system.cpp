// Heap, module, strings, clock, locale texts and the stand-ins for the window system on POSIX.
#include "core/entry.h"
#include "platform/services.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <limits.h>
#include <locale.h>
#include <string>
#include <sys/stat.h>

namespace tq::os {

void *allocate(size_t size) { return std::calloc(1, size ? size : 1); }
void release(void *block) { std::free(block); }

// The library's own file: the object that holds this function.
int moduleFilePath(void *, char *out, int size) {
    Dl_info info{};
    if (!out || size <= 0 || !dladdr(reinterpret_cast<void *>(&moduleFilePath), &info) || !info.dli_fname)
        return 0;
    char resolved[PATH_MAX];
    const char *path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    size_t len = std::strlen(path);
    if (len + 1 > size_t(size)) return 0; // GetModuleFileNameA would cut it; a cut path names nothing
    std::memcpy(out, path, len + 1);
    return int(len);
}

struct StringEntry {
    unsigned id;
    const char *text;
};
constexpr StringEntry kStrings[] = {
#define TQ_STRING(id, text) {id, text},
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

static bool copyPath(char *out, const std::string &path) {
    if (path.empty() || path.size() >= size_t(kMaxPath)) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

static bool makeFolders(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t cut = path.find_last_of('/');
    if (cut != std::string::npos && cut > 0 && !makeFolders(path.substr(0, cut))) return false;
    return mkdir(path.c_str(), 0777) == 0 || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path.
static std::string documentsFromUserDirs(const std::string &home) {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string file = (config && *config) ? std::string(config) : home + "/.config";
    file += "/user-dirs.dirs";
    FILE *f = std::fopen(file.c_str(), "r");
    if (!f) return {};
    std::string result;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        const char *key = "XDG_DOCUMENTS_DIR=";
        const char *p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (std::strncmp(p, key, std::strlen(key)) != 0) continue;
        p += std::strlen(key);
        std::string value(p);
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        else if (value.empty() || value[0] != '/')
            continue;
        result = value;
    }
    std::fclose(f);
    return result;
}

int documentsFolder(char *out) {
    if (!out) return 0;
    std::string path;
    const char *env = std::getenv("XDG_DOCUMENTS_DIR");
    const char *home = std::getenv("HOME");
    if (env && *env == '/') {
        path = env;
    } else if (home && *home) {
        path = documentsFromUserDirs(home);
        if (path.empty()) path = std::string(home) + "/Documents";
    } else {
        return 0;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!makeFolders(path)) return 0;
    return copyPath(out, path) ? 1 : 0;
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

// The load-time entry point: records the module as DllMain does on Windows.
__attribute__((constructor)) static void onLoad() {
    Dl_info info{};
    void *instance = nullptr;
    if (dladdr(reinterpret_cast<void *>(&onLoad), &info)) instance = info.dli_fbase;
    tq::moduleEntry(instance, kEntryProcessAttach);
}

} // namespace tq::os
