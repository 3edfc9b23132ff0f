// The version of the loaded library and the texts of the error codes, for hosts that report what
// happened in words. Neither touches the last error.
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <iterator>

namespace tq {
namespace {

constexpr const char *kErrorTexts[] = {
    "success",
    "a folder, file or system step failed",
    "unknown message",
    "the capture device is unavailable",
    "unexpected element in the configuration file",
    "not implemented",
    "nothing found, or a missing or unusable argument",
    "component error",
    "out of memory",
    "a file or system resource could not be created or opened",
    "no host event procedure, or no memory for a queued movie",
    "no session has the named remote user",
    "a transfer of this file name is already registered",
};

} // namespace
} // namespace tq

using namespace tq;

extern "C" {

TQ_API const char *TQ_CALL TQHostGetVersion(int32_t *major, int32_t *minor, int32_t *patch) {
    if (major) *major = TQ_VERSION_MAJOR;
    if (minor) *minor = TQ_VERSION_MINOR;
    if (patch) *patch = TQ_VERSION_PATCH;
    return TQ_VERSION_STRING;
}

TQ_API const char *TQ_CALL TQHostErrorText(int32_t code) {
    if (code >= 0 && code < int32_t(std::size(kErrorTexts))) return kErrorTexts[code];
    return "unknown error code";
}

} // extern "C"
