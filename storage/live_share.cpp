// SPDX-License-Identifier: MIT
#include "storage/live_share.h"

#include "core/host_extension.h"
#include "core/interface_texts.h"
#include "core/runtime.h"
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

void releaseList(LiveEntry *&list) {
    for (LiveEntry *e = list; e;) {
        LiveEntry *next = e->next;
        platform().release(e);
        e = next;
    }
    list = nullptr;
}

void forgetAll() {
    releaseList(live().made);
    releaseList(live().swept);
}

bool listed(const LiveEntry *list, const char *path) {
    for (const LiveEntry *e = list; e; e = e->next)
        if (std::strcmp(e->path, path) == 0) return true;
    return false;
}

int32_t push(LiveEntry *&list, const char *path, bool folder) {
    auto *e = static_cast<LiveEntry *>(platform().allocate(sizeof(LiveEntry)));
    if (!e) return kTQErrorOutOfMemory;
    std::strncpy(e->path, path, sizeof e->path - 1);
    e->folder = folder;
    e->next = list;
    list = e;
    return kTQErrorSuccess;
}

// The files this instance made. Its folders stay while another instance runs: that one may be between
// making sure of a session folder and writing into it (two instances of one user share a session's
// folder by its name), and the last shut-down empties the live folder anyway.
void removeMade() {
    for (LiveEntry *e = live().made; e; e = e->next)
        if (!e->folder) platform().deleteFile(e->path);
}

// Whether `folder` holds anything; a folder that cannot be searched counts as holding something.
bool holdsAnything(const char *folder) {
    char pattern[kMaxPath];
    FindData data;
    if (!folder || !joinPath(pattern, sizeof pattern, folder, "*")) return true;
    FindHandle h = platform().findFirst(pattern, &data);
    if (h == kInvalidFind) return true;
    bool any = false;
    do {
        any = !isDotEntry(data.name);
    } while (!any && platform().findNext(h, &data));
    platform().findClose(h);
    return any;
}

// Opens the lock file and says whether its lock can be trusted to tell the last instance. A lock file
// that this open made beside a live folder that holds something was deleted while instances may run on
// the old file, whose locks no one sees any more: this instance then acts as one of several at its
// shut-down, and the next instance on the new file empties the live folder.
LockHandle openTrusted(const char *path, const char *liveFolder, bool &trusted) {
    int created = 0;
    LockHandle lock = platform().openLock(path, &created);
    trusted = lock != kNoLock && (!created || (liveFolder && !holdsAnything(liveFolder)));
    return lock;
}

// What a child made by fork inherited of its parent's instance: the lock is closed (the child's copy
// only) and the entries forgotten, never removed.
void dropInherited() {
    platform().closeLock(live().lock);
    live().lock = kNoLock;
    live().lockTrusted = false;
    forgetAll();
}

} // namespace

int32_t liveShareJoin(Roots &roots) {
    if (live().lock != kNoLock) {
        if (platform().ownsLock(live().lock)) return kTQErrorSuccess;
        // Made by fork after the parent's start-up: that instance is the parent's, and this process starts
        // one of its own.
        dropInherited();
    }
    char path[kMaxPath];
    if (!treePath(path, roots, Tree::documents, kLockName)) {
        debugLine(kDebugCannotOpenLock, kLockName);
        return kTQErrorFailure;
    }
    char liveFolder[kMaxPath];
    bool liveNamed = treePath(liveFolder, roots, Tree::documents, "live");
    for (int attempt = 0;; ++attempt) {
        bool trusted = false;
        LockHandle lock = openTrusted(path, liveNamed ? liveFolder : nullptr, trusted);
        if (lock == kNoLock) {
            debugLine(kDebugCannotOpenLock, path);
            return kTQErrorFailure;
        }
        // Held open all the same when it cannot be locked: the file stays, and the shut-down tries for the
        // lock again. A file deleted or replaced between the open and the lock is not the one that the
        // others lock: the name is opened again.
        bool locked = platform().lockFile(lock, kLockShared, kLockWait);
        if (locked && !platform().lockNamesFile(lock, path) && attempt < kLockFileAttempts) {
            platform().closeLock(lock);
            continue;
        }
        live().lock = lock;
        live().lockTrusted = trusted;
        return kTQErrorSuccess;
    }
}

int32_t liveShareLeave(const char *liveFolder, Roots &roots) {
    LockHandle lock = live().lock;
    // A child made by fork after the parent's start-up: the instance is the parent's, whose files and
    // lock it leaves alone.
    if (lock != kNoLock && !platform().ownsLock(lock)) {
        dropInherited();
        return kTQErrorSuccess;
    }
    // An instance that never took the lock tries for it now, as any shut-down does.
    char path[kMaxPath];
    bool named = treePath(path, roots, Tree::documents, kLockName);
    bool trusted = live().lockTrusted;
    if (lock == kNoLock && named) lock = openTrusted(path, liveFolder, trusted);
    // The last instance is the one that holds the lock alone on the file that the name still opens: the
    // lock on a file that was deleted or replaced meanwhile says nothing of the instances on the new one.
    bool alone = lock != kNoLock && trusted && named &&
                 platform().lockFile(lock, kLockExclusive, kLockNoWait) &&
                 platform().lockNamesFile(lock, path);
    int32_t code = kTQErrorSuccess;
    if (alone)
        code = liveFolder ? clearFolder(liveFolder) : kTQErrorSuccess;
    else
        removeMade();
    // Unlocked before it is closed: a copy of the descriptor that a child made by fork still has open
    // keeps no lock of this instance's then.
    if (lock != kNoLock) platform().closeLock(lock);
    live().lock = kNoLock;
    live().lockTrusted = false;
    forgetAll();
    return code;
}

int32_t liveShareRecord(const char *path, bool folder) { return push(live().made, path, folder); }

void liveShareForget(const char *path) {
    for (LiveEntry **link = &live().made; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->path, path) != 0) continue;
        LiveEntry *e = *link;
        *link = e->next;
        platform().release(e);
        return;
    }
}

bool liveShareMade(const char *path) { return listed(live().made, path); }

void sweepOnce(const char *folder) {
    if (!folder || listed(live().swept, folder)) return;
    // A folder that could not be read, or a sweep that could not be remembered, is swept again next time.
    if (platform().sweepTemporaries(folder)) push(live().swept, folder, true);
}

} // namespace tq
