// SPDX-License-Identifier: MIT
// The configuration: the load of "tqconfig.xml" from the resources folder, its release, and the host's
// lookups of the tree. Each export that reports through LastError sets it once, as it returns.
#include "api/exit.h"
#include "config/configuration.h"
#include "platform/platform.h"
#include "storage/folders.h"

#include "tqsessionmanager.h"

using namespace tq;

namespace {

// A lookup that gives its value through its first argument: the value, with the lookup's code as the
// last error.
template <class T, class... Args> T lookup(int32_t (*find)(T *, Args...), Args... args) {
    T value{};
    const int32_t code = find(&value, args...);
    return apiExit(code, value);
}

} // namespace

extern "C" {

TQ_API int32_t TQ_CALL InitializeXmlConfigModule(void) {
    // Loaded once: a later call reports nothing new and leaves LastError as it is.
    if (configLoaded()) return 1;
    char folder[kMaxPath];
    Roots roots;
    if (resourceFolder(folder, roots) != kTQErrorSuccess) return apiExit(kTQErrorFailure, 0);
    const int32_t code = configLoad(folder);
    return apiExit(code, configLoaded() ? 1 : 0);
}

TQ_API void TQ_CALL ReleaseXmlConfigResources(void) { configRelease(); }

TQ_API const char *TQ_CALL TQGetConfigParam(const char *blockName, const char *parameterName) {
    return lookup(configParameter, blockName, parameterName);
}

TQ_API TQListCursor *TQ_CALL TQGetBandwidthLevelIterator(void) { return lookup(configBandwidthLevels); }

TQ_API const char *TQ_CALL TQGetBandwidthLevelName(TQListCursor *cursor) {
    return lookup(configEntryName, cursor);
}
TQ_API const char *TQ_CALL TQGetCPULevelName(TQListCursor *cursor) { return lookup(configEntryName, cursor); }
TQ_API const char *TQ_CALL TQGetServiceLevelItemName(TQListCursor *cursor) {
    return lookup(configEntryName, cursor);
}

TQ_API double TQ_CALL TQGetBandwidthLevelBoundary(TQListCursor *cursor) {
    return lookup(configBandwidthBoundary, cursor);
}

TQ_API TQListCursor *TQ_CALL TQGetCPULevelIterator(TQListCursor *bandwidthLevels) {
    return lookup(configCpuLevels, bandwidthLevels);
}

TQ_API uint16_t TQ_CALL TQGetCPULevelBoundary(TQListCursor *cursor) {
    return lookup(configCpuBoundary, cursor);
}

TQ_API TQListCursor *TQ_CALL TQGetServiceLevelItemIterator(TQListCursor *cpuLevels) {
    return lookup(configServiceLevelItems, cpuLevels);
}

TQ_API const char *TQ_CALL TQGetServiceLevelItemParam(TQListCursor *items, const char *blockName,
                                                      const char *parameterName) {
    return lookup(configItemParameter, items, blockName, parameterName);
}

} // extern "C"
