// SPDX-License-Identifier: MIT
// The default movie theme exports.
#include "api/exit.h"
#include "storage/themes.h"
#include "tqsessionmanager.h"

using namespace tq;

extern "C" {

// Shares writeTheme with TQSetDefaultMovieTheme; only the last argument, true here and false
// there, tells the two apart. Gives 1 on success, else 0 with the code as the last error.
TQ_API int32_t TQ_CALL TQCreateDefaultMovieTheme(int32_t sessionId, const char *first, const char *second) {
    ExportContext context(sessionId);
    return apiExitFlag(writeTheme(context, first, second, true));
}

TQ_API int32_t TQ_CALL TQSetDefaultMovieTheme(int32_t sessionId, const char *first, const char *second) {
    ExportContext context(sessionId);
    return apiExitFlag(writeTheme(context, first, second, false));
}

TQ_API int32_t TQ_CALL TQGetDefaultMovieTheme(int32_t sessionId, char *first, char *second) {
    ExportContext context(sessionId);
    // The caller's two buffers go first, ahead of the context.
    return apiExitFlag(readTheme(first, second, context));
}

} // extern "C"
