// SPDX-License-Identifier: MIT
// The session exports: registering, changing and forgetting sessions, and what the host asks of them.
#include "api/exit.h"
#include "core/host_events.h"
#include "sessions/registry.h"
#include "storage/my_clips.h"
#include "transfers/movie_queue.h"

namespace tq {
namespace {

// The last error of a lookup by session id.
int32_t lookupCode(const SessionRecord *record) { return record ? kTQErrorSuccess : kTQErrorNullPointer; }

} // namespace
} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQ_CALL TQCreateSession(int32_t sessionId, TQWindow player, TQWindow recorder,
                                       const char *localUser, const char *remoteUser) {
    if (!localUser || !remoteUser) return kTQErrorNullPointer;
    if (sessionFindById(sessionId)) return kTQErrorSuccess;
    int32_t code = sessionAdd(sessionId, player, recorder, localUser, remoteUser);
    if (code != kTQErrorSuccess) return code;
    // A session is registered even when the picture cannot be put in place; the last error tells which.
    ExportContext context(sessionId);
    return apiExit(provisionDefaultPicture(context), kTQErrorSuccess);
}

TQ_API int32_t TQ_CALL TQSetSessionParams(int32_t sessionId, TQWindow player, TQWindow recorder,
                                          const char *localUser, const char *remoteUser) {
    if (sessionId == 0) return kTQErrorSuccess;
    SessionRecord *r = sessionFindById(sessionId);
    if (!r) return apiExit(kTQErrorNullPointer);
    sessionUpdate(*r, player, recorder, localUser, remoteUser);
    // Both controls known: what was queued for the session can reach them now.
    if (r->player && r->recorder) movieQueuePlay(sessionId);
    return kTQErrorSuccess;
}

TQ_API int32_t TQ_CALL TQDestroySession(int32_t sessionId) {
    SessionRecord *r = sessionFindById(sessionId);
    if (r) sessionRemove(r);
    return apiExit(lookupCode(r));
}

TQ_API int32_t TQ_CALL TQGetSessionForRemoteUser(const char *remoteUser, int32_t askHost) {
    if (SessionRecord *r = sessionFindByRemoteUser(remoteUser)) return apiExit(kTQErrorSuccess, r->sessionId);
    // Set before the host is asked, so that what its procedure leaves by calling back into the library
    // is what stays.
    setLastError(kTQErrorNullPointer);
    return askHost ? askSessionForRemoteUser(remoteUser) : -1;
}

TQ_API int32_t TQ_CALL smGetLiveDirExists(int32_t sessionId) {
    SessionRecord *r = sessionFindById(sessionId);
    return apiExit(lookupCode(r), r ? r->liveDirCreated : 0);
}

TQ_API int32_t TQ_CALL smSetLiveDirCreated(int32_t sessionId) {
    SessionRecord *r = sessionFindById(sessionId);
    if (r) sessionMarkLiveFolders(*r);
    return apiExit(lookupCode(r), r ? 1 : 0);
}

TQ_API int32_t TQ_CALL smGetLocalUserForSession(int32_t sessionId, char *buffer, int32_t bufferLength) {
    return apiExitFlag(sessionLocalUser(buffer, bufferLength, sessionId));
}

TQ_API int32_t TQ_CALL smGetRemoteUserForSession(int32_t sessionId, char *buffer, int32_t bufferLength) {
    return apiExitFlag(sessionRemoteUser(buffer, bufferLength, sessionId));
}

TQ_API TQWindow TQ_CALL smGetPlayerForSession(int32_t sessionId) {
    SessionRecord *r = sessionFindById(sessionId);
    return r ? r->player : 0;
}

TQ_API TQWindow TQ_CALL smGetRecorderForSession(int32_t sessionId) {
    SessionRecord *r = sessionFindById(sessionId);
    return r ? r->recorder : 0;
}

TQ_API int32_t TQ_CALL smGetSessionForRemoteUser(const char *remoteUser) {
    SessionRecord *r = sessionFindByRemoteUser(remoteUser);
    return apiExit(lookupCode(r), r ? r->sessionId : -1);
}

TQ_API int32_t TQ_CALL smGetSessionContainingVideoControl(TQWindow control) {
    SessionRecord *r = sessionFindByControl(control);
    return apiExit(lookupCode(r), r ? r->sessionId : -1);
}

TQ_API int32_t TQ_CALL smLocalAndRemoteUserAreSame(int32_t sessionId) {
    SessionRecord *r = sessionFindById(sessionId);
    return apiExit(lookupCode(r), r && sessionUsersAreSame(*r) ? 1 : 0);
}

TQ_API int32_t TQ_CALL smUpdateRemoteUser(int32_t sessionId, const char *remoteUser) {
    SessionRecord *r = sessionFindById(sessionId);
    if (r) sessionUpdate(*r, 0, 0, nullptr, remoteUser);
    return apiExit(lookupCode(r));
}

} // extern "C"
