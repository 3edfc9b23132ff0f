// The folder exports: the named folders of both lumo trees and the path of a house clip.
#include "api/exit.h"
#include "storage/folders.h"
#include "tqsessionmanager.h"

using namespace tq;

namespace {
// Each folder export gives 1 on success and 0 on failure, with the code as the last error.
int32_t folderExit(int32_t code) { return apiExit(code, code == kTQErrorSuccess ? 1 : 0); }
} // namespace

extern "C" {

TQ_API int32_t TQ_CALL TQGetMyClipsFolderName(int32_t sessionId, char *folder) {
    return folderExit(myClipsFolder(folder, sessionId));
}

TQ_API int32_t TQ_CALL TQGetMyMovieClipsFolderName(int32_t sessionId, char *folder) {
    return folderExit(myMovieClipsFolder(folder, sessionId));
}

TQ_API int32_t TQ_CALL TQGetKAVOMovieClipFolderName(char *folder) {
    return folderExit(houseClipsFolder(folder));
}

TQ_API int32_t TQ_CALL TQGetResourceFolderName(char *folder) { return folderExit(resourceFolder(folder)); }

} // extern "C"

// C++ linkage, so that its exported name carries its argument types.
TQ_API void TQ_CALL fsMakeMovieClipFullyQualified(const char *subfolder, const char *fileName, char *path) {
    apiExit(houseClipPath(path, subfolder, fileName));
}
