// The version of the loaded library and the texts of the error codes, for hosts that report what
// happened in words. Neither touches the last error.
#include "core/interface_texts.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <iterator>

using namespace tq;

extern "C" {

TQ_API const char *TQ_CALL TQHostGetVersion(int32_t *major, int32_t *minor, int32_t *patch) {
    if (major) *major = TQ_VERSION_MAJOR;
    if (minor) *minor = TQ_VERSION_MINOR;
    if (patch) *patch = TQ_VERSION_PATCH;
    return TQ_VERSION_STRING;
}

TQ_API const char *TQ_CALL TQHostErrorText(int32_t code) {
    if (code >= 0 && code < int32_t(std::size(kErrorCodeTexts))) return kErrorCodeTexts[code];
    return kErrorCodeUnknown;
}

} // extern "C"
