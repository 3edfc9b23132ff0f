#include "platform/entry.h"
#include "storage/folders.h"

#include "api/module_state.h"
#include "core/runtime.h"
#include "platform/plain_names.h"
#include "storage/listings.h"
#include "storage/user_folders.h"
#include "tqsessionmanager.h"

#include <cstring>

namespace tq {

namespace {
constexpr const char *kLumo = "lumo";

bool joined(char *out, const char *head, const char *tail) { return joinPath(out, kMaxPath, head, tail); }

// `<module folder>/lumo/<parts...>` with the platform separator between the parts.
int modulePath2(char *out, const char *a, const char *b) {
    char relative[kMaxPath];
    if (!joined(relative, a, b)) return 0;
    return fsMakeModulePath(out, relative);
}

// A search on the path of one entry reports that entry's attributes.
bool isFolder(const char *path) {
    FindData data;
    FindHandle h = platform().findFirst(path, &data);
    if (h == kInvalidFind) return false;
    platform().findClose(h);
    return fsIsDirectory(data) != 0;
}

int failWith1(int ok) {
    setLastError(ok ? kTQErrorSuccess : kTQErrorFailure);
    return ok;
}
} // namespace

bool isPlainComponent(const char *name) {
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char *p = name; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        // Separators of either kind would leave the folder; a control character breaks the listings
        // and the page where the name is shown.
        if (c == '\\' || c == '/' || c < 0x20 || c == 0x7F) return false;
    }
    // A drive prefix would make the name a path of its own where a path is read the Windows way (as the
    // runtime's path splitting does on every platform).
    if (name[1] == ':') return false;
    return platformHoldsPlainName(name);
}

bool localNameForPath(int sessionId, char (&name)[33]) {
    return smGetLocalUserForSession(sessionId, name, sizeof name) && isPlainComponent(name);
}

int fsMakeDocumentsPath(const char *name, char *out) {
    char documents[kMaxPath];
    if (!out || !platform().documentsFolder(documents)) return 0;
    char lumo[kMaxPath];
    if (!joined(lumo, documents, kLumo)) return 0;
    if (!name) return copyWhole(out, kMaxPath, lumo) ? 1 : 0;
    return joined(out, lumo, name) ? 1 : 0;
}

int fsMakeModulePath(char *out, const char *relative) {
    char file[kMaxPath];
    if (!out || !relative) return 0;
    int len = platform().moduleFilePath(moduleInstance(), file, kMaxPath);
    if (len <= 0 || len >= kMaxPath) return 0;
    char *cut = std::strrchr(file, kSeparator);
    if (cut)
        cut[1] = 0; // keeps the separator
    else
        file[0] = 0; // no folder: the tree is relative
    return compose(out, kMaxPath, "%s%s%c%s", file, kLumo, kSeparator, relative) ? 1 : 0;
}

int fsDocumentsFolderExists(const char *name) {
    char path[kMaxPath];
    return fsMakeDocumentsPath(name, path) && platform().pathExists(path) ? 1 : 0;
}

int fsModuleFolderExists(const char *relative) {
    char path[kMaxPath];
    return fsMakeModulePath(path, relative) && platform().pathExists(path) ? 1 : 0;
}

int fsCreateDocumentsFolder(const char *name) {
    char path[kMaxPath];
    return fsMakeDocumentsPath(name, path) && platform().createDirectory(path) ? 1 : 0;
}

int fsCreateModuleFolder(const char *relative) {
    char path[kMaxPath];
    return fsMakeModulePath(path, relative) && platform().createDirectory(path) ? 1 : 0;
}

int32_t myClipsFolder(char *folder, int32_t sessionId) {
    char myclips[kMaxPath], local[33];
    if (!folder || !fsMakeDocumentsPath("myclips", myclips) || !localNameForPath(sessionId, local) ||
        !joined(folder, myclips, local))
        return kTQErrorFailure;
    // Something else under the folder's name is no folder to keep clips in: every copy into it would fail
    // later, with the failure reported as success here.
    if (platform().pathExists(folder)) return isFolder(folder) ? kTQErrorSuccess : kTQErrorFailure;
    return platform().createDirectory(folder) ? kTQErrorSuccess : kTQErrorFailure;
}

int32_t myMovieClipsFolder(char *folder, int32_t sessionId) {
    char local[33];
    return folder && localNameForPath(sessionId, local) && fsMakeClipSettingsPath(local, folder)
               ? kTQErrorSuccess
               : kTQErrorFailure;
}

int32_t resourceFolder(char *folder) {
    return folder && fsMakeModulePath(folder, "resources") ? kTQErrorSuccess : kTQErrorFailure;
}

} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQGetMyClipsFolderName(int32_t sessionId, char *folder) {
    return failWith1(myClipsFolder(folder, sessionId) == kTQErrorSuccess);
}

TQ_API int32_t TQGetMyMovieClipsFolderName(int32_t sessionId, char *folder) {
    return failWith1(myMovieClipsFolder(folder, sessionId) == kTQErrorSuccess);
}

TQ_API int32_t TQGetKAVOMovieClipFolderName(char *folder) {
    return failWith1(folder && modulePath2(folder, "funclips", "kavo"));
}

TQ_API int32_t TQGetResourceFolderName(char *folder) {
    return failWith1(resourceFolder(folder) == kTQErrorSuccess);
}

} // extern "C"

// C++ linkage, so that its exported name carries its argument types.
TQ_API void fsMakeMovieClipFullyQualified(const char *subfolder, const char *fileName, char *path) {
    char kavo[kMaxPath], sub[kMaxPath];
    if (!path) return setLastError(kTQErrorFailure);
    // A path that cannot be built leaves an empty text, never a shorter path that names something else.
    // The two names may come from a peer's message: each must be one entry of its folder, so that the
    // path stays among the house clips.
    if (!isPlainComponent(subfolder) || !isPlainComponent(fileName) ||
        !modulePath2(kavo, "funclips", "kavo") || !joined(sub, kavo, subfolder) ||
        !joined(path, sub, fileName)) {
        path[0] = 0;
        return setLastError(kTQErrorFailure);
    }
    setLastError(kTQErrorSuccess);
}
