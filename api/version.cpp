// SPDX-License-Identifier: MIT
// The version of the loaded library, the texts and names of the error codes and the last error, for
// hosts that report what happened in words. None of them touches the last error.
#include "api/module_state.h"
#include "core/interface_texts.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <iterator>

using namespace tq;

namespace {
const ErrorCodeWords &wordsOf(int32_t code) {
    return code >= 0 && code < int32_t(std::size(kErrorCodes)) ? kErrorCodes[code] : kErrorCodeUnknown;
}
} // namespace

extern "C" {

TQ_API const char *TQ_CALL TQHostGetVersion(int32_t *major, int32_t *minor, int32_t *patch) {
    if (major) *major = TQ_VERSION_MAJOR;
    if (minor) *minor = TQ_VERSION_MINOR;
    if (patch) *patch = TQ_VERSION_PATCH;
    return TQ_VERSION_STRING;
}

TQ_API const char *TQ_CALL TQHostErrorText(int32_t code) { return wordsOf(code).text; }

TQ_API const char *TQ_CALL TQHostErrorName(int32_t code) { return wordsOf(code).name; }

TQ_API int32_t TQ_CALL TQHostGetLastError(void) { return lastError(); }

} // extern "C"
