/* SPDX-License-Identifier: MIT */
// `tqhost demo`: a whole conversation between ann and bob, driven through the library step by step.
#pragma once

#include "common/host.h"
#include "common/workspace.h"

namespace tqhost {

struct DemoOptions {
    int paceMs = 40;         // the wait between two chunks of a transfer, so that rates show
    bool keepsFolder = true; // the work folder stays after the run (--folder), so its files can be named
};

// Runs the conversation; 0 when no step failed (steps that need exports the library does not define yet
// are reported and skipped).
int runDemo(Host &host, const Workspace &workspace, const DemoOptions &options);

} // namespace tqhost
