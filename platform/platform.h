/* SPDX-License-Identifier: MIT */
// The operating system services that the library uses, named by what they do.
//
// Every service is reached through one table, so that a test can wrap any of them (to fail on its Nth
// call, to stand in for a clock) the way the rest of the library sees the real thing. Each platform folder
// (posix/, win32/) fills the table with its real implementation.
//
// Where the rest of the library puts a function's outputs first, an entry of the table keeps the order of
// the system call it stands for (GetModuleFileName, LoadString, FindFirstFile), so that each reads as the
// call it wraps.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tq {

// The path separator of the platform, a line break as a text-mode file holds it, whether file names are
// in the ANSI code page (Windows) rather than plain bytes, and the longest path, terminator included
// (MAX_PATH).
#if defined(_WIN32)
inline constexpr char kSeparator = '\\';
inline constexpr const char *kTextLineBreak = "\r\n";
inline constexpr bool kNamesInCodePage = true;
#else
inline constexpr char kSeparator = '/';
inline constexpr const char *kTextLineBreak = "\n";
inline constexpr bool kNamesInCodePage = false;
#endif
inline constexpr int kMaxPath = 260;
// The most that the Windows formatting routine (wvsprintfA) writes: formatV keeps to it on Windows.
inline constexpr int kFormatLimit = 1024;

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

// An open lock file of the lock services.
using LockHandle = intptr_t;
inline constexpr LockHandle kNoLock = -1;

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

// How copyFile treats the name it copies to (the last two may be combined).
enum : int {
    kCopyReplace = 0,   // a file of that name is replaced, once the copy is whole
    kCopyNoReplace = 1, // an existing entry of that name is never replaced
    kCopyInPlace = 2,   // written at the name itself, inside a held temporary folder; never replaces
};

// How lockFile takes the lock, and whether it waits for a process that holds it the other way.
enum : int { kLockShared = 0, kLockExclusive = 1 };
enum : int { kLockNoWait = 0, kLockWait = 1 };

// How often a step that another process may win meanwhile is tried, in one table. A fresh temporary
// name is drawn again when another writer drew it first; a replace that a reader of the old file holds
// up (Windows) is tried again in growing steps; a live folder that another instance's shut-down takes
// away is made again from the top; a lock file deleted between its open and its lock is opened again.
inline constexpr int kFreshNameAttempts = 100;
inline constexpr int kHeldReplaceAttempts = 10;
inline constexpr int kLiveFolderAttempts = 3;
inline constexpr int kLockFileAttempts = 3;

// An open file of the file services; what it holds is the platform's own.
struct File;
// A temporary folder held by this process (makeTemporaryFolder).
struct TemporaryFolder;
// The most characters of a temporary folder's name.
inline constexpr size_t kTemporaryFolderNameLength = 11;

struct Platform {
#define TQ_SERVICE(result, name, parameters) result(*name) parameters;
#include "platform/services.def"
};

// The table in force. Tests may change its entries; restoreDefaultPlatform puts the real ones back.
Platform &platform();
void restoreDefaultPlatform();
// Makes `table` what restoreDefaultPlatform puts back, and the table in force: a test program's own
// default, such as a scratch documents folder that no test may leave behind.
void setRestoredPlatform(const Platform &table);
// The real implementation of this platform (defined in posix/ or win32/).
Platform defaultPlatform();

// The length of `path`'s folder part with its last separator, 0 for a bare name. Found character by
// character, since the second byte of a double-byte character may have a separator's value; on Windows
// '/' separates as '\\' does.
size_t folderLength(const char *path);

// Writes all of `text` (without its terminator); false when the file did not take it whole.
inline bool writeText(File *file, const char *text) {
    size_t length = std::strlen(text);
    return platform().writeFile(file, text, length) == length;
}

// Writes `size` bytes as the whole content of the file at `path`, in `mode` ("wb" or "wt"): the file
// appears whole or not at all, and a previous file of that name stays as it was on failure. 1 on success.
int writeWholeFile(const char *path, const void *data, size_t size, const char *mode);

} // namespace tq
