// SPDX-License-Identifier: MIT
// The host's side of the library: its event procedure, diagnostics, the queries it answers, position
// updates, setup help and the operations it takes over. None of these exports touches the last error.
#include "core/host_events.h"
#include "core/host_extension.h"

#include <cstdarg>

using namespace tq;

extern "C" {

TQ_API void TQ_CALL TQInstallEventProc(HostEventProc proc) { installEventProc(proc); }

TQ_API void TQ_CALL TQDiag(int32_t first, const char *format, ...) {
    va_list args;
    va_start(args, format);
    sendDiagnosticText(first, nullptr, format, args);
    va_end(args);
}

TQ_API void TQ_CALL TQDiagTag(int32_t first, int32_t tag, const char *format, ...) {
    va_list args;
    va_start(args, format);
    sendDiagnosticText(first, &tag, format, args);
    va_end(args);
}

TQ_API int32_t TQ_CALL TQDiagTagData(int32_t first, int32_t tag, int32_t data) {
    return sendDiagnosticData(first, tag, data);
}

TQ_API int32_t TQ_CALL TQGetMostRecentBandwidthMeasurement(int32_t first, int32_t *out) {
    return askBandwidth(out, first);
}

TQ_API int32_t TQ_CALL TQGetCPUSpeed(int32_t first, int32_t *out) { return askCPUSpeed(out, first); }

TQ_API void TQ_CALL TQDisplayAVSetupHelp(int32_t value) { sendAVSetupHelp(value); }

TQ_API void TQ_CALL TQUpdatePlayPosition(int32_t first, int32_t second, int32_t position) {
    sendPlayPosition(first, second, position);
}

TQ_API void TQ_CALL TQUpdateRecordPosition(int32_t first, int32_t second, int32_t position) {
    sendRecordPosition(first, second, position);
}

TQ_API int32_t TQ_CALL TQHostSetOps(const TQHostOps *ops) { return installHostOps(ops); }

TQ_API int32_t TQ_CALL TQHostGetOps(TQHostOps *ops) { return readHostOps(ops); }

TQ_API int32_t TQ_CALL TQHostSetPageOptions(uint32_t options) { return setPageOptions(options); }

} // extern "C"
