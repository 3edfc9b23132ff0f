// The default movie theme exports.
#include "api/exit.h"
#include "storage/themes.h"
#include "tqsessionmanager.h"

using namespace tq;

namespace {
int32_t themeExit(int32_t code) { return apiExit(code, code == kTQErrorSuccess ? 1 : 0); }
} // namespace

extern "C" {

TQ_API int32_t TQ_CALL TQCreateDefaultMovieTheme(int32_t sessionId, const char *first, const char *second) {
    return themeExit(writeTheme(sessionId, first, second, true));
}

TQ_API int32_t TQ_CALL TQSetDefaultMovieTheme(int32_t sessionId, const char *first, const char *second) {
    return themeExit(writeTheme(sessionId, first, second, false));
}

TQ_API int32_t TQ_CALL TQGetDefaultMovieTheme(int32_t sessionId, char *first, char *second) {
    return themeExit(readTheme(first, second, sessionId));
}

} // extern "C"
