#include "sessions/registry.h"

#include "api/module_state.h"

#include "core/host_events.h"
#include "core/runtime.h"
#include "storage/my_clips.h"

#include <cstring>

namespace tq {

namespace {

SessionState &sessions() { return sessionState(); }

// A longer name is cut, at its last whole character: half a character would stand at the end of every
// folder and page that shows the name.
void storeName(char (&field)[kScreenNameMax + 1], const char *name) {
    copyCutWhole(field, sizeof field, name);
}

void releaseRecord(void *record) { platform().release(record); }

SessionRecord *findWithMode(int32_t mode, const void *target) {
    sessions().compareMode = mode;
    return static_cast<SessionRecord *>(listCurrent(listFind(sessions().list, target)));
}

// Records the lookup's outcome in LastError: 0 when found, 6 when not.
SessionRecord *lookup(int32_t sessionId) {
    SessionRecord *r = sessionFindById(sessionId);
    setLastError(r ? kTQErrorSuccess : kTQErrorNullPointer);
    return r;
}

int32_t copyUser(int32_t sessionId, char *buffer, int32_t bufferLength, bool local) {
    SessionRecord *r = lookup(sessionId);
    if (!r) return 0;
    if (buffer && bufferLength > 0) {
        // Exactly bufferLength bytes: the name, zeros after it, and a zero in the last byte.
        const char *name = local ? r->localUser : r->remoteUser;
        std::memset(buffer, 0, size_t(bufferLength));
        std::memcpy(buffer, name, wholeCharacterCut(name, size_t(bufferLength) - 1));
    }
    return 1;
}

} // namespace

int32_t sessionCompare(const void *element, const void *target) {
    const auto *record = static_cast<const SessionRecord *>(element);
    if (!record || !target) return kNoComparison;
    switch (sessions().compareMode) {
    case kSessionCompareById:
        return record->sessionId == *static_cast<const int32_t *>(target) ? 0 : 1;
    case kSessionCompareByRecord:
        return record == target ? 0 : 1;
    case kSessionCompareByRemoteUser:
        return foldCompare(record->remoteUser, static_cast<const char *>(target)) == 0 ? 0 : 1;
    default:
        return kNoComparison;
    }
}

SessionRecord *sessionFindById(int32_t sessionId) { return findWithMode(kSessionCompareById, &sessionId); }

SessionRecord *sessionFindByRemoteUser(const char *name) {
    return name ? findWithMode(kSessionCompareByRemoteUser, name) : nullptr;
}

SessionRecord *sessionFindByControl(TQWindow control) {
    // 0 is no control: it stands for a control not known yet, and would match such a session.
    if (control == 0) return nullptr;
    CursorList *list = sessions().list;
    for (TQListCursor *c = listRewind(list); !listAtEnd(c); listAdvance(c)) {
        auto *r = static_cast<SessionRecord *>(listCurrent(c));
        if (r && (r->player == control || r->recorder == control)) return r;
    }
    return nullptr;
}

void sessionRemove(SessionRecord *record) {
    sessions().compareMode = kSessionCompareByRecord;
    CursorList *list = sessions().list;
    if (TQListCursor *c = listFind(list, record)) releaseRecord(listRemoveAtCursor(list, c));
}

void sessionMarkLiveFolders(SessionRecord &record) { record.liveDirCreated = 1; }

bool sessionRegistryCreate() {
    sessions().list = listCreate(releaseRecord, sessionCompare);
    return sessions().list != nullptr;
}

void sessionRegistryDestroy() {
    listDestroy(sessions().list);
    sessions().list = nullptr;
}

} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQCreateSession(int32_t sessionId, TQWindow player, TQWindow recorder, const char *localUser,
                               const char *remoteUser) {
    if (!localUser || !remoteUser) return kTQErrorNullPointer;
    if (sessionFindById(sessionId)) return kTQErrorSuccess;
    auto *r = static_cast<SessionRecord *>(platform().allocate(sizeof(SessionRecord)));
    if (!r) return kTQErrorFailure;
    r->sessionId = sessionId;
    r->player = player;
    r->recorder = recorder;
    storeName(r->localUser, localUser);
    storeName(r->remoteUser, remoteUser);
    if (!listAppend(sessions().list, r)) {
        releaseRecord(r);
        return kTQErrorFailure;
    }
    // A session is registered even when the picture cannot be put in place; the last error says whether
    // it is there.
    setLastError(provisionDefaultPicture(sessionId) ? kTQErrorSuccess : kTQErrorFailure);
    return kTQErrorSuccess;
}

TQ_API int32_t TQSetSessionParams(int32_t sessionId, TQWindow player, TQWindow recorder,
                                  const char *localUser, const char *remoteUser) {
    if (sessionId == 0) return kTQErrorSuccess;
    SessionRecord *r = sessionFindById(sessionId);
    if (!r) {
        setLastError(kTQErrorNullPointer);
        return kTQErrorNullPointer;
    }
    if (player) r->player = player;
    if (recorder) r->recorder = recorder;
    if (localUser) storeName(r->localUser, localUser);
    if (remoteUser) storeName(r->remoteUser, remoteUser);
    // Both controls known: what was queued for the session can reach them now.
    if (r->player && r->recorder) TQPlayQueuedMovies(sessionId);
    return kTQErrorSuccess;
}

TQ_API int32_t TQDestroySession(int32_t sessionId) {
    SessionRecord *r = lookup(sessionId);
    if (!r) return kTQErrorNullPointer;
    sessionRemove(r);
    return kTQErrorSuccess;
}

TQ_API int32_t TQGetSessionForRemoteUser(const char *remoteUser, int32_t askHost) {
    int32_t id = smGetSessionForRemoteUser(remoteUser);
    if (id >= 0) return id;
    if (!askHost || !hostEventInstalled()) return -1;
    HostEvent &e = firstEventRecord();
    e.eventCode = kTQEventSessionNeeded;
    e.sessionWord.i = -1;
    // Where pointers are wider than the word, the word stays 0 and the name travels beside the record.
    TQ_EVENT_WORD(&e, 44) = 0;
    TQ_EVENT_REMOTE_USER(&e) = const_cast<char *>(remoteUser);
    return sendFirstEvent();
}

TQ_API int32_t smGetLiveDirExists(int32_t sessionId) {
    SessionRecord *r = lookup(sessionId);
    return r ? r->liveDirCreated : 0;
}

TQ_API int32_t smSetLiveDirCreated(int32_t sessionId) {
    SessionRecord *r = lookup(sessionId);
    if (!r) return 0;
    r->liveDirCreated = 1;
    return 1;
}

TQ_API int32_t smGetLocalUserForSession(int32_t sessionId, char *buffer, int32_t bufferLength) {
    return copyUser(sessionId, buffer, bufferLength, true);
}

TQ_API int32_t smGetRemoteUserForSession(int32_t sessionId, char *buffer, int32_t bufferLength) {
    return copyUser(sessionId, buffer, bufferLength, false);
}

TQ_API TQWindow smGetPlayerForSession(int32_t sessionId) {
    SessionRecord *r = sessionFindById(sessionId);
    return r ? r->player : 0;
}

TQ_API TQWindow smGetRecorderForSession(int32_t sessionId) {
    SessionRecord *r = sessionFindById(sessionId);
    return r ? r->recorder : 0;
}

TQ_API int32_t smGetSessionForRemoteUser(const char *remoteUser) {
    SessionRecord *r = sessionFindByRemoteUser(remoteUser);
    setLastError(r ? kTQErrorSuccess : kTQErrorNullPointer);
    return r ? r->sessionId : -1;
}

TQ_API int32_t smGetSessionContainingVideoControl(TQWindow control) {
    SessionRecord *r = sessionFindByControl(control);
    setLastError(r ? kTQErrorSuccess : kTQErrorNullPointer);
    return r ? r->sessionId : -1;
}

TQ_API int32_t smLocalAndRemoteUserAreSame(int32_t sessionId) {
    SessionRecord *r = lookup(sessionId);
    return r && foldCompare(r->localUser, r->remoteUser) == 0 ? 1 : 0;
}

TQ_API int32_t smUpdateRemoteUser(int32_t sessionId, const char *remoteUser) {
    SessionRecord *r = lookup(sessionId);
    if (!r) return kTQErrorNullPointer;
    if (remoteUser) storeName(r->remoteUser, remoteUser);
    return kTQErrorSuccess;
}

} // extern "C"
