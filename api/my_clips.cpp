// SPDX-License-Identifier: MIT
// The My Clips exports: saving a clip into the collection, deleting and renaming in it.
#include "api/exit.h"
#include "storage/my_clips.h"
#include "tqsessionmanager.h"

using namespace tq;

extern "C" {

TQ_API void TQ_CALL TQSaveFileToMyClips(int32_t sessionId, const char *clipPath, int32_t remoteSide) {
    ExportContext context(sessionId);
    apiExit(saveToMyClips(context, clipPath, remoteSide != 0));
}

TQ_API int32_t TQ_CALL TQDeleteFileInMyClips(TQWindow owner, int32_t sessionId, const char *fileName) {
    // Any answer but OK is given back as it is, and leaves the last error alone.
    int answer = askToDelete(owner);
    if (answer != TQ_IDOK) return answer;
    // Read after the box, which the host may have used to change or end the session.
    ExportContext context(sessionId);
    int32_t result;
    int32_t code = deleteMyClip(result, context, fileName);
    return apiExit(code, result);
}

TQ_API int32_t TQ_CALL TQRenameFileInMyClips(TQWindow owner, int32_t sessionId, const char *newName,
                                             const char *oldName) {
    ExportContext context(sessionId);
    return apiExitFlag(renameMyClip(owner, context, newName, oldName));
}

} // extern "C"
