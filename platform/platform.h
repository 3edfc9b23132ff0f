// The operating system services that the library uses, named by what they do.
//
// Every service is reached through one table, so that a test can wrap any of them (to fail on its Nth
// call, to stand in for a clock) the way the rest of the library sees the real thing. Each platform folder
// (posix/, win32/) fills the table with its real implementation.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tq {

// The path separator of the platform and the longest path, terminator included (MAX_PATH).
#if defined(_WIN32)
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif
inline constexpr int kMaxPath = 260;

// Attribute bits of a directory entry, with the values of the Windows file attributes. On POSIX a name
// that starts with a dot (other than "." and "..") is hidden, an entry that is neither a plain file nor a
// folder (device, socket, pipe, a link that names nothing) is a system entry, a symbolic link is a reparse
// point that also carries the attributes of what it names, and a plain file is archived. POSIX reports no
// read-only, temporary or sparse entries: the search takes an entry's type from the directory itself,
// without looking at each entry, so that a listing costs what reading the directory costs.
enum : uint32_t {
    kAttrReadOnly = 0x1,
    kAttrHidden = 0x2,
    kAttrSystem = 0x4,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrNormal = 0x80,
    kAttrTemporary = 0x100,
    kAttrSparse = 0x200,
    kAttrReparsePoint = 0x400,
};

// One entry of a directory search (the fields of WIN32_FIND_DATAA that the library reads).
struct FindData {
    uint32_t attributes;
    char name[kMaxPath];
};

using FindHandle = intptr_t;
inline constexpr FindHandle kInvalidFind = -1;

// Local calendar time, as the runtime's _strdate/_strtime see it.
struct LocalTime {
    int year; // full year, e.g. 2004
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// What a file dialog is asked to show; mirrors the host extension's TQFileDialog.
struct FileDialogRequest {
    bool save;
    uint32_t owner;
    void *instance;
    const char *filter; // pairs of NUL-terminated texts, ended by an empty text
    int filterIndex;
    char *file;
    uint32_t fileSize;
    const char *initialDir;
    const char *defaultExt;
    uint32_t flags;
};

struct Platform {
    // Heap. allocate returns zeroed memory or null.
    void *(*allocate)(size_t size);
    void (*release)(void *block);

    // The module: its instance is what the entry point recorded. moduleFilePath writes the full path of
    // the library's own file and returns its length, 0 on failure (GetModuleFileNameA).
    int (*moduleFilePath)(void *instance, char *out, int size);
    // Loads string `id` of the module's string table; returns its length, 0 when missing (LoadStringA).
    int (*loadString)(void *instance, unsigned id, char *out, int size);

    // Debug output: one line for a debugger.
    void (*debugOutput)(const char *line);

    // The current user's documents folder, created when missing; 1 on success (SHGetSpecialFolderPathA).
    int (*documentsFolder)(char *out /* kMaxPath */);

    // Folders and files. Each returns non-zero on success, as the Windows calls do.
    int (*pathExists)(const char *path); // _access(path, 0) == 0
    int (*createDirectory)(const char *path);
    int (*removeDirectory)(const char *path);
    int (*deleteFile)(const char *path);
    int (*copyFile)(const char *from, const char *to, int failIfExists);
    int (*moveFile)(const char *from, const char *to);
    // Opens a file with a C runtime mode ("rb", "rt", "wt"...); null on failure.
    FILE *(*openFile)(const char *path, const char *mode);

    // Directory search on a pattern: a folder, the separator and "*", or the path of one entry.
    FindHandle (*findFirst)(const char *pattern, FindData *out);
    int (*findNext)(FindHandle handle, FindData *out);
    void (*findClose)(FindHandle handle);

    // A millisecond counter that wraps modulo 2^32 (timeGetTime at 1 ms resolution).
    uint32_t (*clockMilliseconds)();
    // The local date and time now.
    void (*localTime)(LocalTime *out);
    // The date and time now in the user's locale (short date, default time); length or 0.
    int (*localeDate)(char *out, int size);
    int (*localeTime)(char *out, int size);

    // printf-style formatting with the platform's rules (wvsprintfA on Windows: at most 1024 bytes).
    int (*formatV)(char *out, size_t size, const char *format, va_list args);

    // The platform's own dialogs and boxes, used when the host installed none.
    int (*fileDialog)(FileDialogRequest *request);
    int (*messageBox)(uint32_t owner, const char *text, const char *caption, uint32_t style);

    // Sends a window message synchronously (SendMessageA); 0 where no window system exists.
    intptr_t (*sendWindowMessage)(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
};

// The table in force. Tests may change its entries; restoreDefaultPlatform puts the real ones back.
Platform &platform();
void restoreDefaultPlatform();
// The real implementation of this platform (defined in posix/ or win32/).
Platform defaultPlatform();

} // namespace tq
