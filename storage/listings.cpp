#include "storage/listings.h"

#include "core/module_state.h"
#include "core/runtime.h"

#include <cstring>

namespace tq {

void listingsReset() {
    for (auto &h : state().listings.handles) h = kInvalidFind;
}

int fsIsDirectory(const FindData &data) { return (data.attributes & kAttrDirectory) ? 1 : 0; }

int fsIsDotEntry(const char *name) { return name && (!std::strcmp(name, ".") || !std::strcmp(name, "..")); }

} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQClearOutDirectory(const char *folder) {
    char pattern[kMaxPath];
    FindData data; // the call's own: it may run inside open listings, and recursively
    if (!folder || !joinPath(pattern, sizeof pattern, folder, "*")) {
        setLastError(kTQErrorFailure);
        return 0;
    }
    FindHandle h = platform().findFirst(pattern, &data);
    if (h == kInvalidFind) {
        setLastError(kTQErrorFailure);
        return 0;
    }
    do {
        if (fsIsDotEntry(data.name)) continue;
        char child[kMaxPath];
        if (!joinPath(child, sizeof child, folder, data.name)) {
            platform().findClose(h);
            setLastError(kTQErrorFailure);
            return 0;
        }
        // A child that cannot be removed stays; the walk goes on.
        if (fsIsDirectory(data)) {
            TQClearOutDirectory(child);
            platform().removeDirectory(child);
        } else {
            platform().deleteFile(child);
        }
    } while (platform().findNext(h, &data));
    platform().findClose(h);
    setLastError(kTQErrorSuccess);
    return 1;
}

} // extern "C"
