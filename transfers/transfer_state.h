/* SPDX-License-Identifier: MIT */
// What the transfers subsystem keeps: the queue of finished movies and the table of running transfers.
#pragma once

#include "containers/cursor_list.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <cstdint>

namespace tq {

// A file's full path as the controls take it, terminator included: the queue and the table keep a name
// whole or refuse it, since a cut name could be another file.
inline constexpr int kControlFileNameSize = 264;

// Movie queue.
struct QueuedMovie {
    int32_t sessionId;
    int32_t kind;
    char fileName[kControlFileNameSize];
    int32_t local;
    uint32_t serial; // order of queueing: a play pass delivers only what was queued before it began
};

// The queue and what a play pass needs to notice when a call out of the library shuts it down: the
// epoch moves whenever the queue is created or destroyed.
inline constexpr int kMaxNestedPlays = 16;
struct QueueState {
    CursorList *list = nullptr;
    uint32_t epoch = 0;
    uint32_t nextSerial = 0;
    int32_t playing[kMaxNestedPlays] = {}; // sessions whose pass is running, innermost last
    int32_t playDepth = 0;
};

// Transfer table: 20 slots, at most 19 in use.
inline constexpr int kTransferSlots = 20;
struct TransferEntry {
    char fileName[kControlFileNameSize];
    int32_t totalBytes;
    int32_t bytesDone;
    uint32_t startTime;
    int32_t sessionId;
    int32_t silent;
    int32_t local;
    int32_t hostValue;
    ControlTransferContext *context;
    // The control did not exist at the start: the file goes to it, or to the queue, at the end.
    int32_t handOverAtEnd;
    // Bookkeeping of the table's own: a serial that finds the entry again after a call out of the library
    // has moved it, and where the transfer stands.
    uint32_t serial;
    int32_t phase;
    int32_t reporting; // a progress report of this transfer is calling out
};
// A registration holds its name and slot from its start, but progress and unregistration find the entry
// only once the control has heard of it; an entry that is ending is found by neither.
enum : int32_t { kTransferRegistering = 1, kTransferActive = 2, kTransferEnding = 3 };
// What a lookup compares before whole names: the name's length and its last 16 bytes folded to lower
// case, and a hash of both. They are kept apart from the entries, so that a lookup reads one small array of
// hashes instead of every entry.
struct TransferKey {
    uint32_t length;
    uint64_t tail[2];
};
struct TransferTable {
    TransferEntry slots[kTransferSlots] = {};
    TransferKey keys[kTransferSlots] = {}; // keys[i] and hashes[i] belong to slots[i]
    uint32_t hashes[kTransferSlots] = {};
    int32_t count = 0;
    uint32_t nextSerial = 0;
};

// Only transfers/ writes these.
QueueState &queueState();
TransferTable &transferTable();

} // namespace tq
