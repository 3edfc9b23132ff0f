/* SPDX-License-Identifier: MIT */
// What the session registry keeps: one record per conversation, in a list that the lookups search.
#pragma once

#include "containers/cursor_list.h"
#include "tqsessionmanager.h"

#include <cstdint>

namespace tq {

// A screen name's longest form in a record: longer names are cut, at a whole character.
inline constexpr int kScreenNameMax = 32;

struct SessionRecord {
    int32_t sessionId;
    TQWindow player;
    TQWindow recorder;
    int32_t liveDirCreated;
    char localUser[kScreenNameMax + 1];
    char remoteUser[kScreenNameMax + 1];
};

struct SessionState {
    CursorList *list = nullptr;
    int32_t compareMode = 0;
};

// The registry's state; only sessions/ writes it.
SessionState &sessionState();

} // namespace tq
