// SPDX-License-Identifier: MIT
// The session archive export.
#include "api/exit.h"
#include "archive/session_archive.h"
#include "tqsessionmanager.h"

using namespace tq;

extern "C" {

TQ_API int32_t TQ_CALL TQSaveWholeSession(int32_t sessionId, const char *transcript,
                                          int32_t transcriptLength) {
    int32_t result = 0;
    ExportContext context(sessionId);
    char chosen[kArchivePathSize];
    int32_t code = chooseArchiveName(chosen, context, transcript, transcriptLength);
    if (code == kTQErrorSuccess) {
        // Read after the dialog, which the host may have used to change or end the session.
        context.readSessionAgain();
        code = writeSavedSession(result, chosen, context, transcript, transcriptLength);
    }
    return apiExit(code, result);
}

} // extern "C"
