// SPDX-License-Identifier: MIT
#include "storage/live_share.h"

#include "core/host_extension.h"
#include "core/interface_texts.h"
#include "platform/platform.h"
#include "storage/folders.h"
#include "storage/listings.h"
#include "storage/storage_state.h"
#include "tqsessionmanager.h"

#include <cstring>
#include <initializer_list>

namespace tq {

namespace {

// Beside the live folder rather than in it: emptying the live folder never touches it, so every
// instance locks the same file, and an empty live folder is empty.
constexpr const char *kLockName = ".live.lock";

LiveState &live() { return liveState(); }

void forgetAll() {
    for (LiveEntry *e = live().made; e;) {
        LiveEntry *next = e->next;
        platform().release(e);
        e = next;
    }
    live().made = nullptr;
}

// The files this instance made. Its folders stay while another instance runs: that one may be between
// making sure of a session folder and writing into it (two instances of one user share a session's
// folder by its name), and the last shut-down empties the live folder anyway.
void removeMade() {
    for (LiveEntry *e = live().made; e; e = e->next)
        if (!e->folder) platform().deleteFile(e->path);
}

} // namespace

bool liveShareJoin(Roots &roots) {
    if (live().lock != kNoLock) return true;
    char path[kMaxPath];
    if (!treePath(path, roots, Tree::documents, kLockName)) {
        debugLine(kDebugCannotOpenLock, kLockName);
        return false;
    }
    LockHandle lock = platform().openLock(path);
    if (lock == kNoLock) {
        debugLine(kDebugCannotOpenLock, path);
        return false;
    }
    // Held open all the same: the file stays, and the shut-down tries for the lock again.
    platform().lockFile(lock, 0, 1);
    live().lock = lock;
    return true;
}

int32_t liveShareLeave(const char *liveFolder, Roots &roots) {
    // An instance that never took the lock tries for it now, as any shut-down does.
    LockHandle lock = live().lock;
    char path[kMaxPath];
    if (lock == kNoLock && treePath(path, roots, Tree::documents, kLockName))
        lock = platform().openLock(path);
    bool alone = lock != kNoLock && platform().lockFile(lock, 1, 0);
    int32_t code = kTQErrorSuccess;
    if (alone)
        code = liveFolder ? clearFolder(liveFolder) : kTQErrorSuccess;
    else
        removeMade();
    if (lock != kNoLock) platform().closeLock(lock);
    live().lock = kNoLock;
    forgetAll();
    return code;
}

int32_t liveShareRecord(const char *path, bool folder) {
    auto *e = static_cast<LiveEntry *>(platform().allocate(sizeof(LiveEntry)));
    if (!e) return kTQErrorOutOfMemory;
    std::strncpy(e->path, path, sizeof e->path - 1);
    e->folder = folder;
    e->next = live().made;
    live().made = e;
    return kTQErrorSuccess;
}

void liveShareForget(const char *path) {
    for (LiveEntry **link = &live().made; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->path, path) != 0) continue;
        LiveEntry *e = *link;
        *link = e->next;
        platform().release(e);
        return;
    }
}

bool liveShareMade(const char *path) {
    for (const LiveEntry *e = live().made; e; e = e->next)
        if (std::strcmp(e->path, path) == 0) return true;
    return false;
}

} // namespace tq
