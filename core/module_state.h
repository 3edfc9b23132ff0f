// ModuleState: everything the library knows, once per process, composed of the state each subsystem
// owns. Each subsystem touches only its own member.
#pragma once

#include "containers/cursor_list.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <cstdint>

namespace tq {

inline constexpr int kScreenNameMax = 32;

// Session registry.
struct SessionRecord {
    int32_t sessionId;
    TQWindow player;
    TQWindow recorder;
    int32_t liveDirCreated;
    char localUser[kScreenNameMax + 1];
    char remoteUser[kScreenNameMax + 1];
};

struct SessionState {
    CursorList *list;
    int32_t compareMode;
};

// Host event channel: the procedure and its two records (the second serves positions only).
struct EventState {
    HostEventProc proc;
    HostEvent records[2];
};

// What the host took over: its operations record as it installed them, with the fields its size did not
// cover null.
struct HostExtensionState {
    TQHostOps ops;
};

// Folder listings: ten nested find handles, and the one find-data record they share with the
// session-file listing.
inline constexpr int kMaxListings = 10;
struct ListingState {
    int32_t top;
    FindHandle handles[kMaxListings];
    FindData shared;
};

// Live session folders.
struct LiveState {
    FindHandle sessionListing;
    char newFileName[kMaxPath];
};

// Movie queue.
inline constexpr int kQueuedNameSize = 264;
struct QueuedMovie {
    int32_t sessionId;
    int32_t kind;
    char fileName[kQueuedNameSize];
    int32_t local;
    uint32_t serial; // order of queueing: a play pass delivers only what was queued before it began
};

// The queue and what a play pass needs to notice when a control's handler changes it underneath: the
// epoch moves whenever the queue is created or destroyed, `changes` whenever an item enters or leaves.
inline constexpr int kMaxNestedPlays = 16;
struct QueueState {
    CursorList *list;
    uint32_t epoch;
    uint32_t changes;
    uint32_t nextSerial;
    int32_t playing[kMaxNestedPlays]; // sessions whose pass is running, innermost last
    int32_t playDepth;
};

// Transfer table: 20 slots, at most 19 in use.
inline constexpr int kTransferSlots = 20;
inline constexpr int kTransferNameSize = 264;
struct TransferEntry {
    char fileName[kTransferNameSize];
    int32_t totalBytes;
    int32_t bytesDone;
    uint32_t startTime;
    int32_t sessionId;
    int32_t silent;
    int32_t local;
    int32_t hostValue;
    ControlTransferContext *context;
    int32_t deliverAtEnd;
    // Bookkeeping of the table's own: the name's length and its last 16 bytes folded to lower case, so
    // that a lookup compares whole names only where both already agree; a serial that finds the entry
    // again after a call out of the library has moved it; and where the transfer stands.
    uint32_t nameLength;
    uint64_t nameTail[2];
    uint32_t serial;
    int32_t phase;
    int32_t reporting; // a progress report of this transfer is calling out
};
// A registration holds its name and slot from its start, but progress and unregistration find the entry
// only once the control has heard of it; an entry that is ending is found by neither.
enum : int32_t { kTransferRegistering = 1, kTransferActive = 2, kTransferEnding = 3 };
struct TransferTable {
    TransferEntry slots[kTransferSlots];
    int32_t count;
    uint32_t nextSerial;
};

struct ConfigRootNode;
struct ConfigState {
    ConfigRootNode *root;
    bool loaded;
};

struct ModuleState {
    void *instance;
    int32_t lastError;
    EventState events;
    HostExtensionState host;
    SessionState sessions;
    QueueState queue;
    TransferTable transfers;
    ListingState listings;
    LiveState live;
    ConfigState config;
};

ModuleState &state();

inline void setLastError(int32_t code) { state().lastError = code; }
inline int32_t lastError() { return state().lastError; }

} // namespace tq
