/* SPDX-License-Identifier: MIT */
// The session registry as the exports and the other subsystems reach it. Nothing here touches the last
// error: what can fail returns a result code, a lookup a record or null.
#pragma once

#include "sessions/session_state.h"

namespace tq {

enum { kSessionCompareById = 1, kSessionCompareByRecord = 2, kSessionCompareByRemoteUser = 3 };

int32_t sessionCompare(const void *record, const void *target);

// Lookups: the first session (in creation order) that matches, null when none does.
SessionRecord *sessionFindById(int32_t sessionId);
// The remote user is compared without regard to case; null names none.
SessionRecord *sessionFindByRemoteUser(const char *name);
// The session that has the control as its player or recorder; 0 names none.
SessionRecord *sessionFindByControl(TQWindow control);

// One export's copy of a session, taken once where the export starts and handed down as a const
// reference: the code below reads the copy, never the registry, so that it sees one consistent session
// however many paths it builds. A call out to the host (a dialog, a box, an event) may change or remove
// the session; whatever needs the session after one takes a new copy.
struct SessionSnapshot {
    bool found; // false for an unknown session: no controls, empty names, neither of them plain
    int32_t sessionId;
    TQWindow player;
    TQWindow recorder;
    bool liveFolders; // the session's live folders were made
    char local[kScreenNameMax + 1];
    char remote[kScreenNameMax + 1];
    // Whether each name may stand as one component of a path (isPlainComponent).
    bool localPlain;
    bool remotePlain;

    // Both names can name folders.
    bool plainNames() const { return localPlain && remotePlain; }
};

// The copy of the session with that id, or of the session found by remote user, or of a record (null
// for none).
SessionSnapshot sessionSnapshot(int32_t sessionId);
SessionSnapshot sessionSnapshotByRemoteUser(const char *name);
SessionSnapshot sessionSnapshotOf(const SessionRecord *record);

// Registers a session whose id is not registered yet; longer names are cut to kScreenNameMax, at a whole
// character. kTQErrorSuccess; kTQErrorFailure when the record cannot be made or registered (also without
// a registry).
int32_t sessionAdd(int32_t sessionId, TQWindow player, TQWindow recorder, const char *localUser,
                   const char *remoteUser);
// Changes what is given: a non-zero control, a non-null name (cut as sessionAdd cuts it).
void sessionUpdate(SessionRecord &record, TQWindow player, TQWindow recorder, const char *localUser,
                   const char *remoteUser);
void sessionRemove(SessionRecord *record);
// Records that the session's live folders exist; the mark stays for the session's life. The form by id
// marks the session of that id, if there still is one.
void sessionMarkLiveFolders(SessionRecord &record);
void sessionMarkLiveFolders(int32_t sessionId);

// Copies the session's local or remote screen name: exactly `size` bytes, the name cut to size - 1 at a
// whole character and zeros after it; nothing is written for a null `out` or a size of 0 or less.
// kTQErrorSuccess; kTQErrorNullPointer for an unknown session.
int32_t sessionLocalUser(char *out, int32_t size, int32_t sessionId);
int32_t sessionRemoteUser(char *out, int32_t size, int32_t sessionId);
// Whether the session's local and remote names are equal without regard to case.
bool sessionUsersAreSame(const SessionRecord &record);

// Creates the empty registry (start-up); false when memory runs out.
bool sessionRegistryCreate();
// Releases every record and the registry itself (shut-down).
void sessionRegistryDestroy();

} // namespace tq
