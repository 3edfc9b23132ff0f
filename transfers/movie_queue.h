/* SPDX-License-Identifier: MIT */
// The video controls of a session and the queue of finished files that wait for a control to exist.
#pragma once

#include "tqsessionmanager.h"

#include <cstdint>

namespace tq {

// The control that `local` picks: 1 the session's recorder, any other value its player. 0 when that
// control does not exist yet (or the session is unknown).
TQWindow chosenControl(int32_t sessionId, int32_t local);

// Queues a finished movie or picture for the session's control that `local` picks: kTQErrorSuccess;
// kTQErrorFailure for a file of neither kind, kTQErrorNullPointer for a name too long to keep whole,
// kTQErrorResourceUnavailable without a queue or memory.
int32_t movieQueueAdd(int32_t sessionId, const char *fileName, int32_t local);
// Hands the session's queued files to its controls, in the order they were queued (session 0: nothing).
void movieQueuePlay(int32_t sessionId);

// Start-up creates the queue (a failure leaves it absent, which reads as empty); shut-down releases every
// waiting item and the queue itself.
void movieQueueCreate();
void movieQueueDestroy();

} // namespace tq
