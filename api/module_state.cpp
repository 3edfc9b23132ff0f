// SPDX-License-Identifier: MIT
#include "api/module_state.h"

namespace tq {

namespace {
// Constant-initialised, so it is ready before any load-time code runs.
constinit ModuleState g_state{};
} // namespace

ModuleState &state() { return g_state; }

EventState &eventState() { return g_state.events; }
HostExtensionState &hostExtensionState() { return g_state.host; }
SessionState &sessionState() { return g_state.sessions; }
QueueState &queueState() { return g_state.queue; }
TransferTable &transferTable() { return g_state.transfers; }
ListingState &listingState() { return g_state.listings; }
LiveState &liveState() { return g_state.live; }
AddedKinds &addedKinds() { return g_state.kinds; }
ConfigState &configState() { return g_state.config; }

} // namespace tq
