// SPDX-License-Identifier: MIT
// The listing and file-kind exports.
#include "api/exit.h"
#include "storage/file_kinds.h"
#include "storage/listings.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

using namespace tq;

extern "C" {

TQ_API int32_t TQ_CALL TQGetFirstFileName(const char *folder, char *name) {
    return apiExitFlag(openListing(name, folder, false));
}

// A next call leaves the last error as it is.
TQ_API int32_t TQ_CALL TQGetNextFileName(char *name) { return continueListing(name, false) ? 1 : 0; }

TQ_API int32_t TQ_CALL TQGetFirstFolder(const char *folder, char *name) {
    return apiExitFlag(openListing(name, folder, true));
}

TQ_API int32_t TQ_CALL TQGetNextFolder(char *name) { return continueListing(name, true) ? 1 : 0; }

// Leaves the last error as it is, as a next call does.
TQ_API int32_t TQ_CALL TQHostEndListing(void) {
    return endInnermostListing() ? kTQErrorSuccess : kTQErrorNullPointer;
}

TQ_API int32_t TQ_CALL TQClearOutDirectory(const char *folder) { return apiExitFlag(clearFolder(folder)); }

TQ_API int32_t TQ_CALL TQIsMovieFile(const char *name) { return isMovieFile(name) ? 1 : 0; }

TQ_API int32_t TQ_CALL TQIsPictureFile(const char *name) { return isPictureFile(name) ? 1 : 0; }

// Leaves the last error as it is, as the host extension's other setters do.
TQ_API int32_t TQ_CALL TQHostSetClipKinds(const TQClipKinds *kinds) { return setAddedKinds(kinds); }

TQ_API int32_t TQ_CALL TQIsTQsessionDir(const char *path, char *pagePath) {
    return apiExitFlag(checkSavedSession(pagePath, path));
}

} // extern "C"
