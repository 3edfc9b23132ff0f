/* SPDX-License-Identifier: MIT */
// The host event channel: the host's event procedure and the two records it is called with. The exports
// of api/host.cpp and the other subsystems send their events through it; none of it touches the last
// error.
#pragma once

#include "tqsessionmanager.h"

#include <cstdarg>
#include <cstdint>

namespace tq {

// Installs the host's event procedure, replacing any earlier one; null turns every event off.
void installEventProc(HostEventProc proc);
bool hostEventInstalled();
// What every event of a transfer tells the host about it.
struct TransferEventFields {
    int32_t sessionId;
    int32_t silent;
    int32_t local;
    int32_t hostValue;
    ControlTransferContext *context;
};
// The three events of a transfer, sent in the first record without clearing it. Each does nothing when no
// procedure is installed.
void sendFileRegistered(const TransferEventFields &transfer, const char *fileName);
void sendTransferProgress(const TransferEventFields &transfer, int32_t percent, int32_t rate);
void sendFileUnregistered(const TransferEventFields &transfer, const char *fileName);

// What the host answered about one transcript link.
struct LinkAnswer {
    bool resolved;    // the host named a file
    const char *path; // that file's path, valid until the next event
    int32_t side;     // 1 local, else remote
};
// Asks the host which file a transcript link names; false when no procedure listens.
bool askResolveLink(LinkAnswer &answer, const char *link);

// A diagnostic with text, formatted with printf rules and cut to 1023 characters; with the tag at offset
// 8 when `tag` is not null. Sent only when a procedure is installed (the text is formatted either way).
void sendDiagnosticText(int32_t first, const int32_t *tag, const char *format, va_list args);
// A diagnostic of three words: the procedure's result, 0 when none is installed.
int32_t sendDiagnosticData(int32_t first, int32_t tag, int32_t data);

// The host's answers to the queries: `out` (when not null) receives the answer when the host answers 0,
// else 0. The procedure's result; kTQErrorResourceUnavailable when none is installed.
int32_t askBandwidth(int32_t *out, int32_t first);
int32_t askCPUSpeed(int32_t *out, int32_t first);
// Asks the host for the session of a remote user that no session has: the host's answer, -1 when no
// procedure is installed.
int32_t askSessionForRemoteUser(const char *remoteUser);

void sendAVSetupHelp(int32_t value);
// The positions travel in the second record, so that an event being handled is not disturbed.
void sendPlayPosition(int32_t first, int32_t second, int32_t position);
void sendRecordPosition(int32_t first, int32_t second, int32_t position);

} // namespace tq
