// Host events, diagnostics, the host's answers to queries, position updates and setup help.
#include "core/host_events.h"

#include "core/host_state.h"
#include "platform/platform.h"

#include <cstring>

namespace tq {

namespace {

EventState &events() { return eventState(); }

// The text is formatted into at most kFormatLimit bytes, terminator included, in a buffer with room to
// spare.
constexpr size_t kDiagFormatLimit = kFormatLimit;
constexpr size_t kDiagBuffer = kDiagFormatLimit + 4;

// The record (0 first, 1 second) cleared whole and given its code; null when no procedure listens.
HostEvent *clearedRecord(int record, int32_t code) {
    if (!events().proc) return nullptr;
    HostEvent &e = events().records[record];
    std::memset(&e, 0, sizeof e);
    e.eventCode = code;
    return &e;
}

// Where the host writes a query's answer.
enum class AnswerAt { word12, word16 };

int32_t query(int32_t *out, int32_t code, int32_t first, AnswerAt answer) {
    if (out) *out = 0;
    HostEvent *e = clearedRecord(0, code);
    if (!e) return kTQErrorResourceUnavailable;
    e->sessionWord.i = first;
    int32_t result = events().proc(e);
    if (result == 0 && out) *out = answer == AnswerAt::word12 ? e->word12 : TQ_EVENT_WORD(e, 16);
    return result;
}

} // namespace

void installEventProc(HostEventProc proc) { events().proc = proc; }
bool hostEventInstalled() { return events().proc != nullptr; }
HostEvent &firstEventRecord() { return events().records[0]; }
int32_t sendFirstEvent() { return events().proc ? events().proc(&events().records[0]) : 0; }

void sendDiagnosticText(int32_t first, const int32_t *tag, const char *format, va_list args) {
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

int32_t sendDiagnosticData(int32_t first, int32_t tag, int32_t data) {
    if (!events().proc) return 0;
    HostEvent &e = events().records[0];
    e.eventCode = kTQEventDiagnostic;
    e.sessionWord.i = first;
    e.word8.i = tag;
    e.word12 = data;
    return events().proc(&e);
}

int32_t askBandwidth(int32_t *out, int32_t first) {
    return query(out, kTQEventBandwidthQuery, first, AnswerAt::word12);
}

int32_t askCPUSpeed(int32_t *out, int32_t first) {
    return query(out, kTQEventCPUSpeedQuery, first, AnswerAt::word16);
}

int32_t askSessionForRemoteUser(const char *remoteUser) {
    if (!events().proc) return -1;
    HostEvent &e = events().records[0];
    e.eventCode = kTQEventSessionNeeded;
    e.sessionWord.i = -1;
    // Where pointers are wider than the word, the word stays 0 and the name travels beside the record.
    TQ_EVENT_WORD(&e, 44) = 0;
    TQ_EVENT_REMOTE_USER(&e) = const_cast<char *>(remoteUser);
    return events().proc(&e);
}

void sendAVSetupHelp(int32_t value) {
    if (HostEvent *e = clearedRecord(0, kTQEventAVSetupHelp)) {
        TQ_EVENT_WORD(e, 20) = value;
        events().proc(e);
    }
}

void sendPlayPosition(int32_t first, int32_t second, int32_t position) {
    if (HostEvent *e = clearedRecord(1, kTQEventPlayPosition)) {
        e->sessionWord.i = first;
        e->word8.i = second;
        e->word12 = position;
        events().proc(e);
    }
}

void sendRecordPosition(int32_t first, int32_t second, int32_t position) {
    if (HostEvent *e = clearedRecord(1, kTQEventRecordPosition)) {
        e->sessionWord.i = first;
        e->word8.i = second;
        TQ_EVENT_WORD(e, 16) = position;
        events().proc(e);
    }
}

} // namespace tq
