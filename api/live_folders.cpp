// SPDX-License-Identifier: MIT
// The live folder exports: new clip names, copies and imports into the local subfolder, paths in
// either subfolder, and the listing of one subfolder.
#include "api/exit.h"
#include "platform/platform.h"
#include "sessions/registry.h"
#include "storage/live_folders.h"
#include "tqsessionmanager.h"

using namespace tq;

extern "C" {

TQ_API const char *TQ_CALL TQCreateNewFileName(int32_t sessionId, const char *extension) {
    const char *path = nullptr;
    ExportContext context(sessionId);
    int32_t code = newClipPath(path, context, extension);
    return apiExit(code, code == kTQErrorSuccess ? path : nullptr);
}

TQ_API int32_t TQ_CALL TQCopyFileToLiveDir(int32_t sessionId, const char *source, char *destination,
                                           const char *extension) {
    ExportContext context(sessionId);
    return apiExitFlag(copyToLiveFolder(destination, context, source, extension));
}

TQ_API void TQ_CALL TQMakeFilenameFullyQualified(const char *remoteUser, const char *fileName, char *path,
                                                 uint32_t pathSize) {
    // No buffer: nothing is looked up, and the last error stays.
    if (!path || pathSize == 0) return;
    ExportContext context(sessionSnapshotByRemoteUser(remoteUser));
    // No such session: the buffer is not touched.
    if (!context.session.found) return (void)apiExit(kTQErrorNullPointer);
    apiExit(sidePath(path, pathSize, context, false, fileName));
}

TQ_API void TQ_CALL TQMakeFilenameFullyQualifiedBySessionID(int32_t sessionId, int32_t localSide,
                                                            const char *fileName, char *path) {
    // No buffer or no such session: the buffer is not touched, and the last error stays.
    if (!path) return;
    ExportContext context(sessionId);
    if (!context.session.found) return;
    apiExit(sidePath(path, kMaxPath, context, localSide != 0, fileName));
}

TQ_API int32_t TQ_CALL fsGetFirstFileNameInSession(int32_t sessionId, int32_t localSide, char *name) {
    bool found = false;
    ExportContext context(sessionId);
    int32_t code = openSessionListing(name, found, context, localSide != 0);
    return apiExit(code, found ? 1 : 0);
}

// A next call leaves the last error as it is.
TQ_API int32_t TQ_CALL fsGetNextFileNameInSession(char *name) { return continueSessionListing(name) ? 1 : 0; }

TQ_API int32_t TQ_CALL TQImportFileToLiveDir(int32_t sessionId, TQWindow owner, char *destination,
                                             uint32_t destinationSize, char *folder, uint32_t folderSize,
                                             int32_t toMyClips) {
    if (!destination || !folder) return 0;
    char picked[kMaxPath] = {};
    ExportContext context(sessionId, ExportContext::ReadLater{});
    if (int32_t code = pickImportFile(picked, context.roots, owner, folder)) return apiExit(code, 0);
    // A folder buffer too small for the picked file's folder ends the import with the last error as
    // it is.
    if (importFolder(folder, folderSize, picked) != kTQErrorSuccess) return 0;
    // Read after the dialog, which the host may have used to change or end the session.
    context.readSessionAgain();
    bool copied = false;
    int32_t code = importPicked(copied, destination, destinationSize, context, picked, toMyClips != 0);
    return apiExit(code, copied ? 1 : 0);
}

} // extern "C"
