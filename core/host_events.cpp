// Host events, diagnostics, the host's answers to queries, position updates and setup help.
#include "core/host_events.h"

#include "api/module_state.h"

#include <cstring>

namespace tq {

namespace {

EventState &events() { return eventState(); }

// The formatting routine writes at most 1024 bytes, terminator included, into a buffer of 1028.
constexpr size_t kDiagFormatLimit = 1024;
constexpr size_t kDiagBuffer = 1028;

void sendDiagnostic(int32_t first, const int32_t *tag, const char *format, va_list args) {
    char text[kDiagBuffer];
    text[0] = 0;
    platform().formatV(text, kDiagFormatLimit, format, args);
    text[kDiagFormatLimit - 1] = 0;
    if (!events().proc) return;
    HostEvent &e = events().records[0];
    e.eventCode = kTQEventDiagnostic;
    e.sessionWord.i = first;
    if (tag) e.word8.i = *tag;
    size_t len = strnlen(text, sizeof e.body.diagText);
    std::memset(e.body.diagText, 0, sizeof e.body.diagText);
    std::memcpy(e.body.diagText, text, len);
    e.diagTerminator = 0;
    events().proc(&e);
}

// The record (0 first, 1 second) cleared whole and given its code; null when no procedure listens.
HostEvent *clearedRecord(int record, int32_t code) {
    if (!events().proc) return nullptr;
    HostEvent &e = events().records[record];
    std::memset(&e, 0, sizeof e);
    e.eventCode = code;
    return &e;
}

int32_t query(int32_t code, int32_t first, int32_t *out, int answerOffset) {
    if (out) *out = 0;
    HostEvent *e = clearedRecord(0, code);
    if (!e) return kTQErrorResourceUnavailable;
    e->sessionWord.i = first;
    int32_t result = events().proc(e);
    if (result == 0 && out) *out = answerOffset == 12 ? e->word12 : TQ_EVENT_WORD(e, 16);
    return result;
}

} // namespace

bool hostEventInstalled() { return events().proc != nullptr; }
HostEvent &firstEventRecord() { return events().records[0]; }
int32_t sendFirstEvent() { return events().proc ? events().proc(&events().records[0]) : 0; }

} // namespace tq

using namespace tq;

extern "C" {

TQ_API void TQInstallEventProc(HostEventProc proc) { events().proc = proc; }

TQ_API void TQDiag(int32_t first, const char *format, ...) {
    va_list args;
    va_start(args, format);
    sendDiagnostic(first, nullptr, format, args);
    va_end(args);
}

TQ_API void TQDiagTag(int32_t first, int32_t tag, const char *format, ...) {
    va_list args;
    va_start(args, format);
    sendDiagnostic(first, &tag, format, args);
    va_end(args);
}

TQ_API int32_t TQDiagTagData(int32_t first, int32_t tag, int32_t data) {
    if (!events().proc) return 0;
    HostEvent &e = events().records[0];
    e.eventCode = kTQEventDiagnostic;
    e.sessionWord.i = first;
    e.word8.i = tag;
    e.word12 = data;
    return events().proc(&e);
}

TQ_API int32_t TQGetMostRecentBandwidthMeasurement(int32_t first, int32_t *out) {
    return query(kTQEventBandwidthQuery, first, out, 12);
}

TQ_API int32_t TQGetCPUSpeed(int32_t first, int32_t *out) {
    return query(kTQEventCPUSpeedQuery, first, out, 16);
}

TQ_API void TQDisplayAVSetupHelp(int32_t value) {
    if (HostEvent *e = clearedRecord(0, kTQEventAVSetupHelp)) {
        TQ_EVENT_WORD(e, 20) = value;
        events().proc(e);
    }
}

TQ_API void TQUpdatePlayPosition(int32_t first, int32_t second, int32_t position) {
    if (HostEvent *e = clearedRecord(1, kTQEventPlayPosition)) {
        e->sessionWord.i = first;
        e->word8.i = second;
        e->word12 = position;
        events().proc(e);
    }
}

TQ_API void TQUpdateRecordPosition(int32_t first, int32_t second, int32_t position) {
    if (HostEvent *e = clearedRecord(1, kTQEventRecordPosition)) {
        e->sessionWord.i = first;
        e->word8.i = second;
        TQ_EVENT_WORD(e, 16) = position;
        events().proc(e);
    }
}

} // extern "C"
