// SPDX-License-Identifier: MIT
#include "storage/listings.h"

#include "core/runtime.h"
#include "storage/storage_state.h"
#include "tqsessionmanager.h"

#include <cstring>

namespace tq {

namespace {

ListingState &listings() { return listingState(); }

// A file listing reports what is none of hidden, system, folder, temporary or sparse.
constexpr uint32_t kNotAFile = kAttrHidden | kAttrSystem | kAttrDirectory | kAttrTemporary | kAttrSparse;

bool reported(const FindData &data, bool folders) {
    if (folders) return isFolderEntry(data) && !isDotEntry(data.name);
    return (data.attributes & kNotAFile) == 0;
}

} // namespace

int32_t openListing(char *name, const char *folder, bool folders) {
    if (!folder || !name) return kTQErrorNullPointer;
    ListingState &l = listings();
    if (l.top >= kMaxListings - 1) return kTQErrorFailure;
    char pattern[kMaxPath];
    if (!joinPath(pattern, sizeof pattern, folder, "*")) return kTQErrorFailure;
    FindHandle h = platform().findFirst(pattern, &l.shared);
    if (h == kInvalidFind) return kTQErrorFailure;
    while (!reported(l.shared, folders)) {
        if (!platform().findNext(h, &l.shared)) {
            platform().findClose(h);
            return kTQErrorFailure;
        }
    }
    // A reported name is at most kMaxPath - 1 characters, and the caller's buffer holds kMaxPath.
    copyWhole(name, kMaxPath, l.shared.name);
    l.handles[++l.top] = h;
    return kTQErrorSuccess;
}

bool endInnermostListing() {
    ListingState &l = listings();
    if (l.top < 0) return false;
    platform().findClose(l.handles[l.top]);
    l.handles[l.top--] = kInvalidFind;
    return true;
}

bool continueListing(char *name, bool folders) {
    ListingState &l = listings();
    if (l.top < 0 || !name) return false;
    FindHandle h = l.handles[l.top];
    do {
        if (!platform().findNext(h, &l.shared)) {
            endInnermostListing();
            return false;
        }
    } while (!reported(l.shared, folders));
    copyWhole(name, kMaxPath, l.shared.name);
    return true;
}

void listingsReset() {
    // A listing left open before a second start-up would keep its search and its slot forever; it ends
    // here, and the stack is empty again.
    for (auto &h : listings().handles) {
        if (h != kInvalidFind) platform().findClose(h);
        h = kInvalidFind;
    }
    listings().top = -1;
}

bool isFolderEntry(const FindData &data) { return (data.attributes & kAttrDirectory) != 0; }

bool isDotEntry(const char *name) { return name && (!std::strcmp(name, ".") || !std::strcmp(name, "..")); }

int32_t clearFolder(const char *folder) {
    char pattern[kMaxPath];
    FindData data; // the call's own: it may run inside open listings, and recursively
    if (!folder || !joinPath(pattern, sizeof pattern, folder, "*")) return kTQErrorFailure;
    FindHandle h = platform().findFirst(pattern, &data);
    if (h == kInvalidFind) return kTQErrorFailure;
    do {
        if (isDotEntry(data.name)) continue;
        char child[kMaxPath];
        if (!joinPath(child, sizeof child, folder, data.name)) {
            platform().findClose(h);
            return kTQErrorFailure;
        }
        // A child that cannot be removed stays; the walk goes on.
        if (data.attributes & kAttrReparsePoint) {
            // A link is removed itself, never followed: what it names lies outside this folder. Windows
            // removes a folder link as a folder, POSIX any link as a file.
            if (!platform().removeDirectory(child)) platform().deleteFile(child);
        } else if (isFolderEntry(data)) {
            clearFolder(child);
            platform().removeDirectory(child);
        } else {
            platform().deleteFile(child);
        }
    } while (platform().findNext(h, &data));
    platform().findClose(h);
    return kTQErrorSuccess;
}

} // namespace tq
