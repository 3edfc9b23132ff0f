#include "storage/listings.h"

#include "api/module_state.h"
#include "core/runtime.h"

#include <cstring>

namespace tq {

namespace {

ListingState &listings() { return listingState(); }

// A file listing reports what is none of hidden, system, folder, temporary or sparse.
constexpr uint32_t kNotAFile = kAttrHidden | kAttrSystem | kAttrDirectory | kAttrTemporary | kAttrSparse;

bool reported(const FindData &data, bool folders) {
    if (folders) return fsIsDirectory(data) && !fsIsDotEntry(data.name);
    return (data.attributes & kNotAFile) == 0;
}

int32_t fail(int32_t code) {
    setLastError(code);
    return 0;
}

int32_t firstListing(const char *folder, char *name, bool folders) {
    if (!folder || !name) return fail(kTQErrorNullPointer);
    ListingState &l = listings();
    if (l.top >= kMaxListings - 1) return fail(kTQErrorFailure);
    char pattern[kMaxPath];
    if (!joinPath(pattern, sizeof pattern, folder, "*")) return fail(kTQErrorFailure);
    FindHandle h = platform().findFirst(pattern, &l.shared);
    if (h == kInvalidFind) return fail(kTQErrorFailure);
    while (!reported(l.shared, folders)) {
        if (!platform().findNext(h, &l.shared)) {
            platform().findClose(h);
            return fail(kTQErrorFailure);
        }
    }
    // A reported name is at most kMaxPath - 1 characters, and the caller's buffer holds kMaxPath.
    copyWhole(name, kMaxPath, l.shared.name);
    l.handles[++l.top] = h;
    setLastError(kTQErrorSuccess);
    return 1;
}

// Continues the innermost listing, whichever kind opened it; `folders` only chooses what is reported.
int32_t nextListing(char *name, bool folders) {
    ListingState &l = listings();
    if (l.top < 0 || !name) return 0;
    FindHandle h = l.handles[l.top];
    do {
        if (!platform().findNext(h, &l.shared)) {
            platform().findClose(h);
            l.handles[l.top--] = kInvalidFind;
            return 0;
        }
    } while (!reported(l.shared, folders));
    copyWhole(name, kMaxPath, l.shared.name);
    return 1;
}

} // namespace

void listingsReset() {
    // A listing left open before a second start-up would keep its search and its slot forever; it ends
    // here, and the stack is empty again.
    for (auto &h : listings().handles) {
        if (h != kInvalidFind) platform().findClose(h);
        h = kInvalidFind;
    }
    listings().top = -1;
}

int fsIsDirectory(const FindData &data) { return (data.attributes & kAttrDirectory) ? 1 : 0; }

int fsIsDotEntry(const char *name) { return name && (!std::strcmp(name, ".") || !std::strcmp(name, "..")); }

int32_t clearFolder(const char *folder) {
    char pattern[kMaxPath];
    FindData data; // the call's own: it may run inside open listings, and recursively
    if (!folder || !joinPath(pattern, sizeof pattern, folder, "*")) return kTQErrorFailure;
    FindHandle h = platform().findFirst(pattern, &data);
    if (h == kInvalidFind) return kTQErrorFailure;
    do {
        if (fsIsDotEntry(data.name)) continue;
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
        } else if (fsIsDirectory(data)) {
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

using namespace tq;

extern "C" {

TQ_API int32_t TQGetFirstFileName(const char *folder, char *name) {
    return firstListing(folder, name, false);
}

TQ_API int32_t TQGetNextFileName(char *name) { return nextListing(name, false); }

TQ_API int32_t TQGetFirstFolder(const char *folder, char *name) { return firstListing(folder, name, true); }

TQ_API int32_t TQGetNextFolder(char *name) { return nextListing(name, true); }

TQ_API int32_t TQClearOutDirectory(const char *folder) {
    int32_t code = clearFolder(folder);
    return code == kTQErrorSuccess ? (setLastError(code), 1) : fail(code);
}

} // extern "C"
