// SPDX-License-Identifier: MIT
// The folder exports: the named folders of both lumo trees and the path of a house clip.
#include "api/exit.h"
#include "storage/folders.h"
#include "tqsessionmanager.h"

using namespace tq;

extern "C" {

TQ_API int32_t TQ_CALL TQGetMyClipsFolderName(int32_t sessionId, char *folder) {
    ExportContext context(sessionId);
    return apiExitFlag(myClipsFolder(folder, context));
}

TQ_API int32_t TQ_CALL TQGetMyMovieClipsFolderName(int32_t sessionId, char *folder) {
    ExportContext context(sessionId);
    return apiExitFlag(myMovieClipsFolder(folder, context));
}

TQ_API int32_t TQ_CALL TQGetKAVOMovieClipFolderName(char *folder) {
    Roots roots;
    return apiExitFlag(houseClipsFolder(folder, roots));
}

TQ_API int32_t TQ_CALL TQGetResourceFolderName(char *folder) {
    Roots roots;
    return apiExitFlag(resourceFolder(folder, roots));
}

} // extern "C"

// C++ linkage, so that its exported name carries its argument types.
TQ_API void TQ_CALL fsMakeMovieClipFullyQualified(const char *subfolder, const char *fileName, char *path) {
    Roots roots;
    apiExit(houseClipPath(path, roots, subfolder, fileName));
}
