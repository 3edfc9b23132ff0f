// SPDX-License-Identifier: MIT
#include "platform/entry.h"
#include "storage/folders.h"
#include "storage/live_share.h"

#include "core/runtime.h"
#include "storage/listings.h"
#include "storage/user_folders.h"

#include <cstring>

namespace tq {

namespace {
constexpr const char *kLumo = "lumo";

bool joined(char *out, const char *head, const char *tail) { return joinPath(out, kMaxPath, head, tail); }

// `<documents>/lumo`.
bool documentsRoot(char *out) {
    char documents[kMaxPath];
    return platform().documentsFolder(documents) && joined(out, documents, kLumo);
}

// `<module folder>/lumo`; a module file without a folder gives a relative tree.
bool moduleRoot(char *out) {
    char file[kMaxPath];
    int len = platform().moduleFilePath(moduleInstance(), file, kMaxPath);
    if (len <= 0 || len >= kMaxPath) return false;
    file[folderLength(file)] = 0; // keeps the separator
    return compose(out, kMaxPath, "%s%s", file, kLumo);
}

const char *root(Roots &roots, Tree tree) {
    int i = tree == Tree::documents ? 0 : 1;
    if (!roots.resolved[i])
        roots.resolved[i] =
            tree == Tree::documents ? documentsRoot(roots.lumo[i]) : moduleRoot(roots.lumo[i]);
    return roots.resolved[i] ? roots.lumo[i] : nullptr;
}
} // namespace

bool treePath(char *out, Roots &roots, Tree tree, const char *relative) {
    const char *lumo = out ? root(roots, tree) : nullptr;
    if (!lumo) return false;
    return relative ? joined(out, lumo, relative) : copyWhole(out, kMaxPath, lumo);
}

bool treeFolderExists(Roots &roots, Tree tree, const char *relative) {
    char path[kMaxPath];
    return treePath(path, roots, tree, relative) && platform().pathExists(path);
}

bool createTreeFolder(Roots &roots, Tree tree, const char *relative) {
    char path[kMaxPath];
    return treePath(path, roots, tree, relative) && createFolder(path) != FolderMade::failed;
}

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

namespace {
int32_t madeMyClipsFolder(char *folder, ExportContext &context) {
    char myclips[kMaxPath];
    const SessionSnapshot &session = context.session;
    if (!folder || !treePath(myclips, context.roots, Tree::documents, "myclips") || !session.localPlain ||
        !joined(folder, myclips, session.local))
        return kTQErrorFailure;
    // Something else under the folder's name is no folder to keep clips in: every copy into it would fail
    // later, with the failure reported as success here.
    if (platform().pathExists(folder)) return isFolder(folder) ? kTQErrorSuccess : kTQErrorFailure;
    return createFolder(folder) != FolderMade::failed ? kTQErrorSuccess : kTQErrorFailure;
}
} // namespace

int32_t myClipsFolder(char *folder, ExportContext &context) {
    if (int32_t code = madeMyClipsFolder(folder, context)) return code;
    // What a killed save left behind goes now; what a running one is writing stays.
    sweepOnce(folder);
    return kTQErrorSuccess;
}

int32_t myMovieClipsFolder(char *folder, ExportContext &context) {
    const SessionSnapshot &session = context.session;
    return folder && session.localPlain && clipSettingsPath(folder, context.roots, session.local)
               ? kTQErrorSuccess
               : kTQErrorFailure;
}

void ExportContext::markLiveFolders() {
    sessionMarkLiveFolders(atStart.sessionId);
    session.liveFolders = true;
}

int32_t resourceFolder(char *folder, Roots &roots) {
    return treePath(folder, roots, Tree::module, "resources") ? kTQErrorSuccess : kTQErrorFailure;
}

int32_t houseClipsFolder(char *folder, Roots &roots) {
    char funclips[kMaxPath];
    return folder && treePath(funclips, roots, Tree::module, "funclips") && joined(folder, funclips, "kavo")
               ? kTQErrorSuccess
               : kTQErrorFailure;
}

int32_t houseClipPath(char *path, Roots &roots, const char *subfolder, const char *fileName) {
    char kavo[kMaxPath], sub[kMaxPath];
    if (!path) return kTQErrorFailure;
    // A path that cannot be built leaves an empty text, never a shorter path that names something else.
    // The two names may come from a peer's message: each must be one entry of its folder, so that the
    // path stays among the house clips.
    if (!isPlainComponent(subfolder) || !isPlainComponent(fileName) ||
        houseClipsFolder(kavo, roots) != kTQErrorSuccess || !joined(sub, kavo, subfolder) ||
        !joined(path, sub, fileName)) {
        path[0] = 0;
        return kTQErrorFailure;
    }
    return kTQErrorSuccess;
}

} // namespace tq
