// SPDX-License-Identifier: MIT
// The user's default movie theme: two texts of the host's choosing in themes.cfg, one per line, in the
// user's clip-settings folder.
#include "storage/themes.h"

#include "core/runtime.h"
#include "platform/platform.h"
#include "storage/folders.h"
#include "storage/live_share.h"

#include <cstdio>
#include <cstring>

namespace tq {

namespace {

constexpr const char *kThemeFile = "themes.cfg";
// Each value is read into a caller's buffer of kMaxPath characters with the terminator.
constexpr size_t kValueSize = kMaxPath;
// Two reads never look further than two full values, each followed by a CR LF.
constexpr size_t kMostRead = 2 * (kValueSize - 1 + 2);

int32_t themePath(char *path, ExportContext &context, bool makeFolder) {
    char folder[kMaxPath];
    if (myMovieClipsFolder(folder, context) != kTQErrorSuccess) return kTQErrorFailure;
    if (makeFolder && !platform().pathExists(folder) && createFolder(folder) == FolderMade::failed)
        return kTQErrorFailure;
    sweepOnce(folder); // what a killed write left behind
    // A folder that leaves no room for the file name is one where the file cannot be opened.
    if (!joinPath(path, kMaxPath, folder, kThemeFile)) return kTQErrorResourceAllocationError;
    return kTQErrorSuccess;
}

// Takes one value from `p`: at most kValueSize - 1 characters, up to and including a line break (LF, or
// CR LF as a file written on Windows has it). A value that fills the buffer exactly still takes the line
// break that follows it, so that it reads back whole; a longer one is cut and the next read goes on
// with the rest of its line. False when nothing at all was left.
bool takeValue(char *out, const char *&p, const char *end) {
    if (p == end) return false;
    size_t n = 0;
    while (p < end && n < kValueSize - 1) {
        if (*p == '\n') {
            ++p;
            out[n] = 0;
            return true;
        }
        if (*p == '\r' && end - p >= 2 && p[1] == '\n') {
            p += 2;
            out[n] = 0;
            return true;
        }
        out[n++] = *p++;
    }
    if (p < end && *p == '\n')
        ++p;
    else if (end - p >= 2 && p[0] == '\r' && p[1] == '\n')
        p += 2;
    out[n] = 0;
    return true;
}

} // namespace

int32_t writeTheme(ExportContext &context, const char *first, const char *second, bool makeFolder) {
    // Checked before anything is touched, so a bad call never empties an existing theme.
    if (!first || !second) return kTQErrorNullPointer;
    char path[kMaxPath];
    if (int32_t code = themePath(path, context, makeFolder)) return code;
    File *file = platform().openFile(path, "wt");
    if (!file) return kTQErrorResourceAllocationError;
    bool written = writeText(file, first) && writeText(file, "\n") && writeText(file, second);
    if (!written)
        platform().discardFile(file);
    else if (!platform().closeFile(file))
        written = false;
    // A full disk must not pass for a saved theme.
    return written ? kTQErrorSuccess : kTQErrorFailure;
}

int32_t readTheme(char *first, char *second, ExportContext &context) {
    if (!first || !second) return kTQErrorNullPointer;
    char path[kMaxPath];
    if (int32_t code = themePath(path, context, false)) return code;
    File *file = platform().openFile(path, "rt");
    if (!file) return kTQErrorResourceAllocationError;
    char data[kMostRead];
    intptr_t read = platform().readFile(file, data, sizeof data);
    size_t length = read > 0 ? size_t(read) : 0;
    platform().closeFile(file);
    const char *p = data, *end = data + length;
    return takeValue(first, p, end) && takeValue(second, p, end) ? kTQErrorSuccess : kTQErrorFailure;
}

} // namespace tq
