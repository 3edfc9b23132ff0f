// SPDX-License-Identifier: MIT
// Any bytes as the names that reach the path builders: screen names, file names, extensions and house
// clip folders, as a peer or the host may send them. Every path that a call builds or hands to the
// system stays inside its tree (one plain entry per level, within the path limit), or the call fails.
// The platform is stood in for: nothing reaches the disk, and every path the library would create,
// copy to, move, delete or open is checked on its way out.
//
// Input: a flags byte, then up to five fields separated by zero bytes: local name, remote name, file
// name, extension, house clip folder.
#include "api/module_state.h"
#include "core/runtime.h"
#include "platform/platform.h"
#include "sessions/registry.h"
#include "storage/folders.h"
#include "storage/live_folders.h"
#include "transfers/movie_queue.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tq;

namespace {

char g_documents[kMaxPath], g_module[kMaxPath];
char g_documentsTree[kMaxPath], g_moduleTree[kMaxPath];
const char *g_picked = "";

void check(bool ok, const char *what, const char *path = nullptr) {
    if (ok) return;
    std::fprintf(stderr, "names_fuzz: %s%s%s\n", what, path ? ": " : "", path ? path : "");
    std::abort();
}

// The path lies `levels` entries below `tree` (any number when levels is -1), none of them empty, "." or
// "..". A strict path, built from screen and file names, also holds no control character; the names a
// user types into a dialog or a rename are the user's own.
bool below(const char *path, const char *tree, int levels, bool strict = true) {
    size_t n = std::strlen(tree);
    if (std::strlen(path) >= size_t(kMaxPath)) return false;
    if (std::strncmp(path, tree, n) != 0 || path[n] != kSeparator) return false;
    int count = 0;
    const char *p = path + n + 1;
    for (;;) {
        const char *end = std::strchr(p, kSeparator);
        size_t len = end ? size_t(end - p) : std::strlen(p);
        if (len == 0) return false;
        if ((len == 1 && p[0] == '.') || (len == 2 && p[0] == '.' && p[1] == '.')) return false;
        for (size_t i = 0; i < len; ++i) {
            auto c = static_cast<unsigned char>(p[i]);
            if (c == '\\' || c == '/' || (strict && (c < 0x20 || c == 0x7F))) return false;
        }
        ++count;
        if (!end) break;
        p = end + 1;
    }
    return levels < 0 || count == levels;
}

bool inATree(const char *path) {
    return below(path, g_documentsTree, -1, false) || below(path, g_moduleTree, -1, false);
}

int documentsFolder(char *out) { return copyWhole(out, kMaxPath, g_documents) ? 1 : 0; }
int moduleFilePath(void *, char *out, int size) {
    if (!copyWhole(out, size_t(size), g_module)) return 0;
    return int(std::strlen(out));
}
// Nothing exists but what every folder holds: its "." and "..".
int pathExists(const char *path) {
    const char *last = std::strrchr(path, kSeparator);
    last = last ? last + 1 : path;
    return std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0;
}
int createDirectory(const char *path) {
    check(inATree(path), "folder created outside the trees", path);
    return 1;
}
int removeOrDelete(const char *path) {
    check(inATree(path), "entry removed outside the trees", path);
    return 1;
}
int copyFile(const char *, const char *to, int) {
    check(inATree(to), "copy written outside the trees", to);
    return 1;
}
int moveFile(const char *from, const char *to) {
    check(inATree(from) && inATree(to), "move outside the trees", to);
    return 1;
}
File *openFile(const char *path, const char *mode) {
    if (mode[0] != 'r') check(inATree(path), "file written outside the trees", path);
    return nullptr;
}
FindHandle findFirst(const char *pattern, FindData *) {
    check(inATree(pattern), "search outside the trees", pattern);
    return kInvalidFind;
}
void localTime(LocalTime *t) { *t = LocalTime{2004, 3, 5, 14, 7, 9}; }
void debugOutput(const char *) {}

int32_t dialog(void *, TQFileDialog *d) {
    // An open dialog picks the fuzzed file; a save dialog takes the name it proposes, in the folder it
    // opens in, as the user pressing Save would.
    if (!d->save) return copyWhole(d->file, d->fileSize, g_picked) ? 1 : 0;
    char chosen[kMaxPath];
    if (!d->initialDir || !joinPath(chosen, sizeof chosen, d->initialDir, d->file)) return 0;
    return copyWhole(d->file, d->fileSize, chosen) ? 1 : 0;
}
int32_t box(void *, uint32_t, const char *, const char *, uint32_t) { return TQ_IDOK; }

void setUp() {
    Platform &p = platform();
    p.documentsFolder = documentsFolder;
    p.moduleFilePath = moduleFilePath;
    p.pathExists = pathExists;
    p.createDirectory = createDirectory;
    p.removeDirectory = removeOrDelete;
    p.deleteFile = removeOrDelete;
    p.copyFile = copyFile;
    p.moveFile = moveFile;
    p.openFile = openFile;
    p.findFirst = findFirst;
    p.localTime = localTime;
    p.debugOutput = debugOutput;
    TQHostOps ops{};
    ops.size = sizeof ops;
    ops.fileDialog = dialog;
    ops.messageBox = box;
    TQHostSetOps(&ops);
    std::snprintf(g_documents, sizeof g_documents, "%cfuzz%cdocs", kSeparator, kSeparator);
    std::snprintf(g_module, sizeof g_module, "%cfuzz%capp%clib", kSeparator, kSeparator, kSeparator);
    std::snprintf(g_documentsTree, sizeof g_documentsTree, "%cfuzz%cdocs%clumo", kSeparator, kSeparator,
                  kSeparator);
    std::snprintf(g_moduleTree, sizeof g_moduleTree, "%cfuzz%capp%clumo", kSeparator, kSeparator, kSeparator);
}

// The path is `levels` entries below `<tree>/<folder>`.
bool under(const char *path, const char *tree, const char *folder, int levels) {
    char base[kMaxPath];
    return joinPath(base, sizeof base, tree, folder) && below(path, base, levels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setUp(); // each time: a replay among other tests may have put the real platform back
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    // Fields of at most 299 bytes each, so that the path limits are reached but not dwarfed.
    char fields[5][300] = {};
    size_t field = 0, at = 0;
    for (size_t i = 1; i < size && field < 5; ++i) {
        if (data[i] == 0) {
            ++field;
            at = 0;
        } else if (at + 1 < sizeof fields[0]) {
            fields[field][at++] = char(data[i]);
        }
    }
    const char *local = fields[0], *remote = fields[1], *file = fields[2], *extension = fields[3];
    const char *subfolder = fields[4];
    g_picked = file;

    sessionRegistryDestroy();
    movieQueueDestroy();
    sessionRegistryCreate();
    movieQueueCreate();
    check(TQCreateSession(1, 0, 0, local, remote) == kTQErrorSuccess, "session refused");

    for (const char *name : {local, remote, file, extension, subfolder}) {
        if (!isPlainComponent(name)) continue;
        check(*name && !std::strpbrk(name, "/\\") && std::strcmp(name, ".") && std::strcmp(name, ".."),
              "a plain component that is none", name);
        for (const char *p = name; *p; ++p)
            check(static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F, "a control character passed", name);
    }

    char out[kMaxPath];
    if (TQGetMyClipsFolderName(1, out)) check(under(out, g_documentsTree, "myclips", 1), "My Clips", out);
    if (TQGetMyMovieClipsFolderName(1, out))
        check(under(out, g_moduleTree, "funclips", 1), "clip settings", out);
    std::strcpy(out, "untouched");
    fsMakeMovieClipFullyQualified(subfolder, file, out);
    char kavo[kMaxPath];
    if (*out)
        check(joinPath(kavo, sizeof kavo, g_moduleTree, "funclips") && under(out, kavo, "kavo", 2),
              "house clip", out);

    if (const char *made = TQCreateNewFileName(1, extension))
        check(under(made, g_documentsTree, "live", 3), "new clip", made);
    if (TQCopyFileToLiveDir(1, file, out, (flags & 1) ? nullptr : extension))
        check(under(out, g_documentsTree, "live", 3), "copied clip", out);
    std::strcpy(out, "untouched");
    TQMakeFilenameFullyQualified(remote, file, out, (flags & 2) ? 60 : kMaxPath);
    if (std::strcmp(out, "untouched") && *out)
        check(under(out, g_documentsTree, "live", 3) || under(out, g_documentsTree, "live", 2), "remote path",
              out);
    std::strcpy(out, "untouched");
    TQMakeFilenameFullyQualifiedBySessionID(1, flags & 4, file, out);
    if (std::strcmp(out, "untouched") && *out)
        check(under(out, g_documentsTree, "live", 3) || under(out, g_documentsTree, "live", 2), "side path",
              out);
    fsGetFirstFileNameInSession(1, flags & 8, out);

    char folder[kMaxPath] = "";
    if (TQImportFileToLiveDir(1, 0, out, sizeof out, folder, sizeof folder, flags & 16))
        check((flags & 16) || under(out, g_documentsTree, "live", 3), "imported clip", out);
    TQSaveFileToMyClips(1, file, flags & 32);
    TQDeleteFileInMyClips(0, 1, file);
    TQRenameFileInMyClips(0, 1, extension, file);
    return 0;
}
