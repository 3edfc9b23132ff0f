/* SPDX-License-Identifier: MIT */
// ModuleState: everything the library knows, once per process, composed of the state that each subsystem
// declares beside its own code. Each subsystem reaches only its own part, through the accessor its state
// header declares; the exports' LastError is kept here, in the layer that alone sets it.
#pragma once

#include "config/config_state.h"
#include "core/host_state.h"
#include "sessions/session_state.h"
#include "storage/storage_state.h"
#include "transfers/transfer_state.h"

#include <cstdint>

namespace tq {

struct ModuleState {
    int32_t lastError = 0;
    EventState events;
    HostExtensionState host;
    SessionState sessions;
    QueueState queue;
    TransferTable transfers;
    ListingState listings;
    LiveState live;
    AddedKinds kinds;
    ConfigState config;
};

ModuleState &state();

inline void setLastError(int32_t code) { state().lastError = code; }
inline int32_t lastError() { return state().lastError; }

} // namespace tq
