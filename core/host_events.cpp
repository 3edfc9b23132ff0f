// SPDX-License-Identifier: MIT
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
enum class AnswerAt { bandwidth, cpuSpeed };

int32_t query(int32_t *out, int32_t code, int32_t first, AnswerAt answer) {
    if (out) *out = 0;
    HostEvent *e = clearedRecord(0, code);
    if (!e) return kTQErrorResourceUnavailable;
    e->sessionWord.i = first;
    int32_t result = events().proc(e);
    if (result == 0 && out)
        *out = answer == AnswerAt::bandwidth ? TQ_EVENT_BANDWIDTH(e) : TQ_EVENT_CPU_SPEED(e);
    return result;
}

// The words that every event of a transfer carries, in the first record as it stands. Where pointers are
// wider than the word, the word at 36 stays 0 and the context travels in the record's pointer field;
// elsewhere both name the same word.
HostEvent *transferRecord(int32_t code, const TransferEventFields &t) {
    if (!events().proc) return nullptr;
    HostEvent &e = events().records[0];
    e.eventCode = code;
    e.sessionWord.i = t.sessionId;
    TQ_EVENT_SILENT(&e) = t.silent;
    TQ_EVENT_LOCAL(&e) = t.local;
    TQ_EVENT_HOST_VALUE(&e) = t.hostValue;
    TQ_EVENT_WORD(&e, 36) = 0;
    TQ_EVENT_CONTEXT(&e) = t.context;
    return &e;
}

void setFileName(HostEvent &e, const char *fileName) {
    TQ_EVENT_WORD(&e, 40) = 0;
    TQ_EVENT_FILE_NAME(&e) = const_cast<char *>(fileName);
}

} // namespace

void installEventProc(HostEventProc proc) { events().proc = proc; }
bool hostEventInstalled() { return events().proc != nullptr; }

void sendFileRegistered(const TransferEventFields &transfer, const char *fileName) {
    if (HostEvent *e = transferRecord(kTQEventFileRegistered, transfer)) {
        e->word12 = 0;
        setFileName(*e, fileName);
        events().proc(e);
    }
}

void sendTransferProgress(const TransferEventFields &transfer, int32_t percent, int32_t rate) {
    if (HostEvent *e = transferRecord(kTQEventTransferProgress, transfer)) {
        TQ_EVENT_PERCENT(e) = percent;
        TQ_EVENT_RATE(e) = rate;
        events().proc(e);
    }
}

void sendFileUnregistered(const TransferEventFields &transfer, const char *fileName) {
    if (HostEvent *e = transferRecord(kTQEventFileUnregistered, transfer)) {
        setFileName(*e, fileName);
        events().proc(e);
    }
}

bool askResolveLink(LinkAnswer &answer, const char *link) {
    answer = LinkAnswer{false, nullptr, 0};
    if (!events().proc) return false;
    HostEvent &e = events().records[0];
    e.eventCode = kTQEventResolveLink;
    e.sessionWord.u = 0;
    e.word8.u = 0;
    TQ_EVENT_LINK_TEXT(&e) = const_cast<char *>(link);
    TQ_EVENT_RESOLVED_PATH(&e) = nullptr;
    TQ_EVENT_LINK_RESOLVED(&e) = 0;
    events().proc(&e);
    answer.path = static_cast<const char *>(TQ_EVENT_RESOLVED_PATH(&e));
    answer.resolved = TQ_EVENT_LINK_RESOLVED(&e) != 0 && answer.path;
    answer.side = TQ_EVENT_LINK_SIDE(&e);
    return true;
}

void sendDiagnosticText(int32_t first, const int32_t *tag, const char *format, va_list args) {
    char text[kDiagBuffer];
    text[0] = 0;
    platform().formatV(text, kDiagFormatLimit, format, args);
    text[kDiagFormatLimit - 1] = 0;
    if (!events().proc) return;
    HostEvent &e = events().records[0];
    e.eventCode = kTQEventDiagnostic;
    e.sessionWord.i = first;
    if (tag) TQ_EVENT_DIAG_TAG(&e) = *tag;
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
    TQ_EVENT_DIAG_TAG(&e) = tag;
    TQ_EVENT_DIAG_DATA(&e) = data;
    return events().proc(&e);
}

int32_t askBandwidth(int32_t *out, int32_t first) {
    return query(out, kTQEventBandwidthQuery, first, AnswerAt::bandwidth);
}

int32_t askCPUSpeed(int32_t *out, int32_t first) {
    return query(out, kTQEventCPUSpeedQuery, first, AnswerAt::cpuSpeed);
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
        TQ_EVENT_SETUP_HELP(e) = value;
        events().proc(e);
    }
}

void sendPlayPosition(int32_t first, int32_t second, int32_t position) {
    if (HostEvent *e = clearedRecord(1, kTQEventPlayPosition)) {
        e->sessionWord.i = first;
        e->word8.i = second;
        TQ_EVENT_PLAY_POSITION(e) = position;
        events().proc(e);
    }
}

void sendRecordPosition(int32_t first, int32_t second, int32_t position) {
    if (HostEvent *e = clearedRecord(1, kTQEventRecordPosition)) {
        e->sessionWord.i = first;
        e->word8.i = second;
        TQ_EVENT_RECORD_POSITION(e) = position;
        events().proc(e);
    }
}

} // namespace tq
