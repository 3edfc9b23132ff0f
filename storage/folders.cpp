// SPDX-License-Identifier: MIT
#include "platform/entry.h"
#include "storage/folders.h"

#include "core/runtime.h"
#include "platform/plain_names.h"
#include "sessions/registry.h"
#include "storage/listings.h"
#include "storage/user_folders.h"

#include <cstring>

namespace tq {

namespace {
constexpr const char *kLumo = "lumo";

bool joined(char *out, const char *head, const char *tail) { return joinPath(out, kMaxPath, head, tail); }

// `<module folder>/lumo/<first>/<second>` with the platform separator between the parts.
bool modulePathOf(char *out, const char *first, const char *second) {
    char relative[kMaxPath];
    return joined(relative, first, second) && modulePath(out, relative);
}
} // namespace

// A search on the path of one entry reports that entry's attributes.
bool isFolder(const char *path) {
    FindData data;
    FindHandle h = platform().findFirst(path, &data);
    if (h == kInvalidFind) return false;
    platform().findClose(h);
    return isFolderEntry(data);
}

FolderMade createFolder(const char *path) {
    if (platform().createDirectory(path)) return FolderMade::created;
    return isFolder(path) ? FolderMade::found : FolderMade::failed;
}

bool isPlainComponent(const char *name) {
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char *p = name; *p; p = nextCharacter(p)) {
        auto c = static_cast<unsigned char>(*p);
        // Separators of either kind would leave the folder; a control character breaks the listings
        // and the page where the name is shown. (By character: a second byte is no separator.)
        if (c == '\\' || c == '/' || c < 0x20 || c == 0x7F) return false;
    }
    // A drive prefix would make the name a path of its own where a path is read the Windows way (as the
    // runtime's path splitting does on every platform).
    if (name[1] == ':') return false;
    return platformHoldsPlainName(name);
}

bool plainLocalName(char (&name)[kScreenNameMax + 1], int32_t sessionId) {
    const SessionRecord *r = sessionFindById(sessionId);
    return r && copyWhole(name, sizeof name, r->localUser) && isPlainComponent(name);
}

bool documentsPath(char *out, const char *name) {
    char documents[kMaxPath];
    if (!out || !platform().documentsFolder(documents)) return false;
    char lumo[kMaxPath];
    if (!joined(lumo, documents, kLumo)) return false;
    if (!name) return copyWhole(out, kMaxPath, lumo);
    return joined(out, lumo, name);
}

bool modulePath(char *out, const char *relative) {
    char file[kMaxPath];
    if (!out || !relative) return false;
    int len = platform().moduleFilePath(moduleInstance(), file, kMaxPath);
    if (len <= 0 || len >= kMaxPath) return false;
    char *cut = std::strrchr(file, kSeparator);
    if (cut)
        cut[1] = 0; // keeps the separator
    else
        file[0] = 0; // no folder: the tree is relative
    return compose(out, kMaxPath, "%s%s%c%s", file, kLumo, kSeparator, relative);
}

bool documentsFolderExists(const char *name) {
    char path[kMaxPath];
    return documentsPath(path, name) && platform().pathExists(path);
}

bool moduleFolderExists(const char *relative) {
    char path[kMaxPath];
    return modulePath(path, relative) && platform().pathExists(path);
}

bool createDocumentsFolder(const char *name) {
    char path[kMaxPath];
    return documentsPath(path, name) && createFolder(path) != FolderMade::failed;
}

bool createModuleFolder(const char *relative) {
    char path[kMaxPath];
    return modulePath(path, relative) && createFolder(path) != FolderMade::failed;
}

namespace {
int32_t madeMyClipsFolder(char *folder, int32_t sessionId) {
    char myclips[kMaxPath], local[kScreenNameMax + 1];
    if (!folder || !documentsPath(myclips, "myclips") || !plainLocalName(local, sessionId) ||
        !joined(folder, myclips, local))
        return kTQErrorFailure;
    // Something else under the folder's name is no folder to keep clips in: every copy into it would fail
    // later, with the failure reported as success here.
    if (platform().pathExists(folder)) return isFolder(folder) ? kTQErrorSuccess : kTQErrorFailure;
    return createFolder(folder) != FolderMade::failed ? kTQErrorSuccess : kTQErrorFailure;
}
} // namespace

int32_t myClipsFolder(char *folder, int32_t sessionId) {
    if (int32_t code = madeMyClipsFolder(folder, sessionId)) return code;
    // What a killed save left behind goes now; what a running one is writing stays.
    platform().sweepTemporaries(folder);
    return kTQErrorSuccess;
}

int32_t myMovieClipsFolder(char *folder, int32_t sessionId) {
    char local[kScreenNameMax + 1];
    return folder && plainLocalName(local, sessionId) && clipSettingsPath(folder, local) ? kTQErrorSuccess
                                                                                         : kTQErrorFailure;
}

int32_t resourceFolder(char *folder) {
    return folder && modulePath(folder, "resources") ? kTQErrorSuccess : kTQErrorFailure;
}

int32_t houseClipsFolder(char *folder) {
    return folder && modulePathOf(folder, "funclips", "kavo") ? kTQErrorSuccess : kTQErrorFailure;
}

int32_t houseClipPath(char *path, const char *subfolder, const char *fileName) {
    char kavo[kMaxPath], sub[kMaxPath];
    if (!path) return kTQErrorFailure;
    // A path that cannot be built leaves an empty text, never a shorter path that names something else.
    // The two names may come from a peer's message: each must be one entry of its folder, so that the
    // path stays among the house clips.
    if (!isPlainComponent(subfolder) || !isPlainComponent(fileName) ||
        houseClipsFolder(kavo) != kTQErrorSuccess || !joined(sub, kavo, subfolder) ||
        !joined(path, sub, fileName)) {
        path[0] = 0;
        return kTQErrorFailure;
    }
    return kTQErrorSuccess;
}

} // namespace tq
