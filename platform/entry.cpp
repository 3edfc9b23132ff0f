// SPDX-License-Identifier: MIT
#include "platform/entry.h"

namespace tq {

namespace {
// Constant-initialised, so it is ready before any load-time code runs.
constinit void *g_instance = nullptr;
} // namespace

int moduleEntry(void *instance, int) {
    g_instance = instance;
    return 1;
}

void *moduleInstance() { return g_instance; }

} // namespace tq
