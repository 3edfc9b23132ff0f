// SPDX-License-Identifier: MIT
#include "sessions/registry.h"

#include "core/runtime.h"
#include "platform/platform.h"
#include "sessions/plain_component.h"

#include <cstring>

namespace tq {

namespace {

// Keeps the session records in one cursor list, finds them by id, address, remote user or window,
// and hands their contents out as snapshots or name copies. The list and the compare mode sit in
// the shared session state. A search through listFind sets the mode first, because sessionCompare
// reads it to know what its target points to. The records live in the list that
// sessionRegistryCreate makes, until sessionRemove or sessionRegistryDestroy takes them.
SessionState &sessions() { return sessionState(); }

// A longer name is cut, at its last whole character: half a character would stand at the end of every
// folder and page that shows the name.
void storeName(char (&field)[kScreenNameMax + 1], const char *name) {
    copyCutWhole(field, sizeof field, name);
}

// Gives back what sessionAdd allocated from the platform; the list also receives it as its release
// callback.
void releaseRecord(void *record) { platform().release(record); }

// `target` must be of the kind that `mode` names, since sessionCompare casts it unchecked: an
// int32_t for an id, a string for a remote user.
SessionRecord *findWithMode(int32_t mode, const void *target) {
    sessions().compareMode = mode;
    return static_cast<SessionRecord *>(listCurrent(listFind(sessions().list, target)));
}

// An unknown id leaves `out` untouched. With a null `out` or no size the call still succeeds, and
// so only tells whether the session exists.
int32_t copyName(char *out, int32_t size, int32_t sessionId, bool local) {
    SessionRecord *r = sessionFindById(sessionId);
    if (!r) return kTQErrorNullPointer;
    if (out && size > 0) {
        // Exactly `size` bytes: the name, zeros after it, and a zero in the last byte.
        const char *name = local ? r->localUser : r->remoteUser;
        std::memset(out, 0, size_t(size));
        // With a size of 8, at most 7 bytes are copied, so the memset's last zero ends the name.
        std::memcpy(out, name, wholeCharacterCut(name, size_t(size) - 1));
    }
    return kTQErrorSuccess;
}

} // namespace

// Tells only equal (0) from different (1), with no ordering.
int32_t sessionCompare(const void *element, const void *target) {
    const auto *record = static_cast<const SessionRecord *>(element);
    if (!record || !target) return kNoComparison;
    switch (sessions().compareMode) {
    case kSessionCompareById:
        return record->sessionId == *static_cast<const int32_t *>(target) ? 0 : 1;
    case kSessionCompareByRecord:
        // By address, so that two records with equal fields stay distinct.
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

// Walks the list itself, as one window is held against two fields; the first record in list order
// wins.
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

// A null record gives a snapshot of zeros with `found` false.
SessionSnapshot sessionSnapshotOf(const SessionRecord *record) {
    SessionSnapshot s{};
    if (!record) return s;
    s.found = true;
    s.sessionId = record->sessionId;
    s.player = record->player;
    s.recorder = record->recorder;
    s.liveFolders = record->liveDirCreated != 0;
    std::memcpy(s.local, record->localUser, sizeof s.local);
    std::memcpy(s.remote, record->remoteUser, sizeof s.remote);
    s.localPlain = isPlainComponent(s.local);
    s.remotePlain = isPlainComponent(s.remote);
    return s;
}

// The id asked for is kept even when no session has it.
SessionSnapshot sessionSnapshot(int32_t sessionId) {
    SessionSnapshot s = sessionSnapshotOf(sessionFindById(sessionId));
    s.sessionId = sessionId;
    return s;
}

SessionSnapshot sessionSnapshotByRemoteUser(const char *name) {
    return sessionSnapshotOf(sessionFindByRemoteUser(name));
}

// Appends without looking for the id, so keeping ids unique is the caller's part.
int32_t sessionAdd(int32_t sessionId, TQWindow player, TQWindow recorder, const char *localUser,
                   const char *remoteUser) {
    auto *r = static_cast<SessionRecord *>(platform().allocate(sizeof(SessionRecord)));
    if (!r) return kTQErrorFailure;
    r->sessionId = sessionId;
    r->player = player;
    r->recorder = recorder;
    storeName(r->localUser, localUser);
    storeName(r->remoteUser, remoteUser);
    if (!listAppend(sessions().list, r)) {
        // The list did not take the record, so it is still owned here.
        releaseRecord(r);
        return kTQErrorFailure;
    }
    return kTQErrorSuccess;
}

// A zero window or a null name means "unchanged": player 0 with recorder 7 replaces the recorder
// alone. An empty name does replace the old one.
void sessionUpdate(SessionRecord &record, TQWindow player, TQWindow recorder, const char *localUser,
                   const char *remoteUser) {
    if (player) record.player = player;
    if (recorder) record.recorder = recorder;
    if (localUser) storeName(record.localUser, localUser);
    if (remoteUser) storeName(record.remoteUser, remoteUser);
}

// `record` is dangling afterwards if it was in the list; otherwise nothing is released.
void sessionRemove(SessionRecord *record) {
    sessions().compareMode = kSessionCompareByRecord;
    CursorList *list = sessions().list;
    if (TQListCursor *c = listFind(list, record)) releaseRecord(listRemoveAtCursor(list, c));
}

void sessionMarkLiveFolders(SessionRecord &record) { record.liveDirCreated = 1; }

void sessionMarkLiveFolders(int32_t sessionId) {
    if (SessionRecord *r = sessionFindById(sessionId)) sessionMarkLiveFolders(*r);
}

int32_t sessionLocalUser(char *out, int32_t size, int32_t sessionId) {
    return copyName(out, size, sessionId, true);
}

int32_t sessionRemoteUser(char *out, int32_t size, int32_t sessionId) {
    return copyName(out, size, sessionId, false);
}

bool sessionUsersAreSame(const SessionRecord &record) {
    // As the live folders tell the two names apart, so that the answer matches their subfolders.
    return sameFileName(record.localUser, record.remoteUser);
}

bool sessionRegistryCreate() {
    sessions().list = listCreate(releaseRecord, sessionCompare);
    return sessions().list != nullptr;
}

void sessionRegistryDestroy() {
    listDestroy(sessions().list);
    // Leaves no pointer to the destroyed list in the shared state.
    sessions().list = nullptr;
}

} // namespace tq
