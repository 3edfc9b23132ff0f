// The session registry as the other subsystems reach it.
#pragma once

#include "sessions/session_state.h"

namespace tq {

enum { kSessionCompareById = 1, kSessionCompareByRecord = 2, kSessionCompareByRemoteUser = 3 };

int32_t sessionCompare(const void *record, const void *target);

// Lookups; none of them touches LastError.
SessionRecord *sessionFindById(int32_t sessionId);
SessionRecord *sessionFindByRemoteUser(const char *name);
SessionRecord *sessionFindByControl(TQWindow control);
void sessionRemove(SessionRecord *record);
// Records that the session's live folders exist.
void sessionMarkLiveFolders(SessionRecord &record);

// Creates the empty registry (start-up); false when memory runs out.
bool sessionRegistryCreate();
// Releases every record and the registry itself (shut-down).
void sessionRegistryDestroy();

} // namespace tq
