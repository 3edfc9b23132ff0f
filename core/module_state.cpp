#include "core/module_state.h"

#include "core/entry.h"

namespace tq {

namespace {
// Constant-initialised, so it is ready before any load-time code runs.
constinit ModuleState g_state = [] {
    ModuleState s{};
    s.listings.top = -1;
    for (auto &h : s.listings.handles)
        h = kInvalidFind;
    s.live.sessionListing = kInvalidFind;
    return s;
}();
} // namespace

ModuleState &state() { return g_state; }

int moduleEntry(void *instance, int) {
    g_state.instance = instance;
    return 1;
}

} // namespace tq
