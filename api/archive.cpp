// SPDX-License-Identifier: MIT
// The session archive export.
#include "api/exit.h"
#include "archive/session_archive.h"
#include "tqsessionmanager.h"

using namespace tq;

extern "C" {

// Takes a snapshot of the session, lets saveWholeSession set the result, and returns that result
// while apiExit stores the separate code as the last error.
TQ_API int32_t TQ_CALL TQSaveWholeSession(int32_t sessionId, const char *transcript,
                                          int32_t transcriptLength) {
    int32_t result = 0;
    Roots roots;
    int32_t code = saveWholeSession(result, sessionSnapshot(sessionId), roots, transcript, transcriptLength);
    return apiExit(code, result);
}

} // extern "C"
