/* SPDX-License-Identifier: MIT */
// What the library keeps of the host: its event procedure and the operations it took over.
#pragma once

#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

namespace tq {

// Host event channel: the procedure and its two records (the second serves positions only).
struct EventState {
    HostEventProc proc = nullptr;
    HostEvent records[2] = {};
};

// What the host took over: its operations record as it installed them, with the fields its size did not
// cover null.
struct HostExtensionState {
    TQHostOps ops = {};
    uint32_t pageOptions = 0; // TQ_PAGE_* that the host asked a saved page for
};

// Only the host channel (core/host_events, core/host_extension) writes these.
EventState &eventState();
HostExtensionState &hostExtensionState();

} // namespace tq
