// SPDX-License-Identifier: MIT
// The My Clips exports: saving a clip into the collection, deleting and renaming in it.
#include "api/exit.h"
#include "storage/my_clips.h"
#include "tqsessionmanager.h"

using namespace tq;

extern "C" {

TQ_API void TQ_CALL TQSaveFileToMyClips(int32_t sessionId, const char *clipPath, int32_t remoteSide) {
    Roots roots;
    apiExit(saveToMyClips(sessionSnapshot(sessionId), roots, clipPath, remoteSide != 0));
}

TQ_API int32_t TQ_CALL TQDeleteFileInMyClips(TQWindow owner, int32_t sessionId, const char *fileName) {
    // Any answer but OK is given back as it is, and leaves the last error alone.
    int answer = askToDelete(owner);
    if (answer != TQ_IDOK) return answer;
    // Read after the box, which the host may have used to change or end the session.
    const SessionSnapshot session = sessionSnapshot(sessionId);
    Roots roots;
    int32_t result;
    int32_t code = deleteMyClip(result, session, roots, fileName);
    return apiExit(code, result);
}

TQ_API int32_t TQ_CALL TQRenameFileInMyClips(TQWindow owner, int32_t sessionId, const char *newName,
                                             const char *oldName) {
    Roots roots;
    return apiExitFlag(renameMyClip(owner, sessionSnapshot(sessionId), roots, newName, oldName));
}

} // extern "C"
