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

// What the host took over: control procedures, dialogs, boxes, debug output.
inline constexpr int kMaxAttachedControls = 64;
struct HostExtensionState {
    struct Control {
        uint32_t handle;
        TQControlProc proc;
    } controls[kMaxAttachedControls];
    TQFileDialogProc fileDialog;
    TQMessageBoxProc messageBox;
    TQDebugOutputProc debugOutput;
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
};
struct TransferTable {
    TransferEntry slots[kTransferSlots];
    int32_t count;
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
    CursorList *movieQueue;
    TransferTable transfers;
    ListingState listings;
    LiveState live;
    ConfigState config;
};

ModuleState &state();

inline void setLastError(int32_t code) { state().lastError = code; }
inline int32_t lastError() { return state().lastError; }

} // namespace tq
