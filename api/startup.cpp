// SPDX-License-Identifier: MIT
// Start-up builds what is not fixed at load; shut-down empties the live folder (or, while other instances
// run on it, removes what this one made there) and releases what start-up built.
#include "api/exit.h"
#include "core/host_extension.h"
#include "core/interface_texts.h"
#include "core/runtime.h"
#include "sessions/registry.h"
#include "storage/folders.h"
#include "storage/listings.h"
#include "storage/live_folders.h"
#include "storage/live_share.h"
#include "transfers/movie_queue.h"

namespace tq {
namespace {

constexpr char kSeparatorText[] = {kSeparator, 0};

// The fixed folders of both trees, in the order they are made sure of. The module tree's root is
// installed with the client and never created here.
bool ensureFixedFolders(Roots &roots) {
    char kavo[kMaxPath];
    if (!joinPath(kavo, sizeof kavo, "funclips", "kavo")) return false;
    struct Folder {
        Tree tree;
        const char *name;
    } const folders[] = {
        {Tree::documents, nullptr}, {Tree::documents, "myclips"}, {Tree::module, "funclips"},
        {Tree::module, kavo},       {Tree::module, "resources"},  {Tree::documents, "live"},
    };
    for (const Folder &f : folders) {
        if (treeFolderExists(roots, f.tree, f.name) || createTreeFolder(roots, f.tree, f.name)) continue;
        // One line that names the folder, so that a host's log says why start-up failed.
        char path[kMaxPath];
        if (treePath(path, roots, f.tree, f.name))
            debugLine(kDebugCannotCreateFolder, path);
        else
            debugLine(kDebugCannotNameFolder, f.name ? kSeparatorText : "", f.name ? f.name : "",
                      f.tree == Tree::documents ? kDebugInDocumentsFolder : kDebugBesideLibrary);
        return false;
    }
    return true;
}

} // namespace
} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQ_CALL InitSessionManager(void) {
    // A second start without a shut-down starts a new, empty registry and queue: what was queued belongs
    // to sessions that are no longer known.
    movieQueueDestroy();
    sessionRegistryDestroy();
    if (!sessionRegistryCreate()) {
        debugLine(kDebugNoRegistryMemory);
        return apiExit(kTQErrorResourceAllocationError);
    }
    Roots roots;
    if (!ensureFixedFolders(roots)) return apiExit(kTQErrorFailure);
    // From here until shut-down, other instances on this documents tree know that this one runs.
    if (!liveShareJoin(roots)) return apiExit(kTQErrorFailure);
    listingsReset();
    sessionListingEnd();
    // Without a queue, start-up still succeeds: the queue then reads as empty and takes nothing.
    movieQueueCreate();
    return apiExit(kTQErrorSuccess);
}

TQ_API void TQ_CALL CloseSessionManager(void) {
    // The session-file listing searches a folder inside live, which is about to go; a search left open
    // would keep that folder from being removed where open searches hold their folder.
    sessionListingEnd();
    // Listings that the host left open would keep their searches (and on Windows their handles) for the
    // rest of the process.
    listingsReset();
    // The live folder is emptied when no other instance runs on it, else this instance's own entries are
    // removed from it. Its outcome is the last error (0, or kTQErrorFailure when the folder cannot be
    // searched); only a live folder that cannot be named leaves the last error alone.
    Roots roots;
    char live[kMaxPath];
    bool named = treePath(live, roots, Tree::documents, "live");
    int32_t code = liveShareLeave(named ? live : nullptr, roots);
    if (named) apiExit(code);
    movieQueueDestroy();
    sessionRegistryDestroy();
}

} // extern "C"
