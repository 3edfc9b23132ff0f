// The video controls of a session and the queue of finished files that wait for a control to exist.
#pragma once

#include "tqsessionmanager.h"

#include <cstdint>

namespace tq {

// The control that `local` picks: 1 the session's recorder, any other value its player. 0 when that
// control does not exist yet (or the session is unknown).
TQWindow chosenControl(int32_t sessionId, int32_t local);

// Start-up creates the queue (a failure leaves it absent, which reads as empty); shut-down releases every
// waiting item and the queue itself.
void movieQueueCreate();
void movieQueueDestroy();

} // namespace tq
