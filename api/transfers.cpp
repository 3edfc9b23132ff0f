// SPDX-License-Identifier: MIT
// Playback and transfers: the movie queue and the table of transfers in progress. None of these exports
// touches LastError; what the host calls back into the library from their calls out may.
#include "transfers/movie_queue.h"
#include "transfers/transfer_table.h"

#include "tqsessionmanager.h"

using namespace tq;

extern "C" {

TQ_API int32_t TQ_CALL TQAddToMainMovieQueue(int32_t sessionId, const char *fileName, int32_t local) {
    return movieQueueAdd(sessionId, fileName, local);
}

TQ_API void TQ_CALL TQPlayQueuedMovies(int32_t sessionId) { movieQueuePlay(sessionId); }

TQ_API int32_t TQ_CALL TQRegisterFile(const char *remoteUser, const char *fileName, int32_t totalBytes,
                                      int32_t silent, int32_t local, int32_t hostValue) {
    return transferRegister(remoteUser, fileName, totalBytes, silent, local, hostValue);
}

TQ_API void TQ_CALL TQFileTransferProgress(const char *fileName, int32_t progressValue, int32_t byteCount) {
    transferProgress(fileName, progressValue, byteCount);
}

TQ_API int32_t TQ_CALL TQUnregisterFile(const char *fileName) {
    transferUnregister(fileName);
    return kTQErrorSuccess;
}

} // extern "C"
