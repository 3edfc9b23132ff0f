// The configuration: the load of "tqconfig.xml" from the resources folder, its release, and the host's
// lookups of the tree. Each export that reports through LastError sets it once, as it returns.
#include "api/exit.h"
#include "config/configuration.h"
#include "platform/platform.h"
#include "storage/folders.h"

#include "tqsessionmanager.h"

using namespace tq;

namespace {

// One operation under three names: every entry of every level has a name.
const char *entryName(TQListCursor *cursor) {
    const char *name;
    const int32_t code = configEntryName(&name, cursor);
    return apiExit(code, name);
}

} // namespace

extern "C" {

TQ_API int32_t TQ_CALL InitializeXmlConfigModule(void) {
    // Loaded once: a later call reports nothing new and leaves LastError as it is.
    if (configLoaded()) return 1;
    char folder[kMaxPath];
    if (resourceFolder(folder) != kTQErrorSuccess) return apiExit(kTQErrorFailure, 0);
    const int32_t code = configLoad(folder);
    return apiExit(code, configLoaded() ? 1 : 0);
}

TQ_API void TQ_CALL ReleaseXmlConfigResources(void) { configRelease(); }

TQ_API const char *TQ_CALL TQGetConfigParam(const char *blockName, const char *parameterName) {
    const char *value;
    const int32_t code = configParameter(&value, blockName, parameterName);
    return apiExit(code, value);
}

TQ_API TQListCursor *TQ_CALL TQGetBandwidthLevelIterator(void) {
    TQListCursor *levels;
    const int32_t code = configBandwidthLevels(&levels);
    return apiExit(code, levels);
}

TQ_API const char *TQ_CALL TQGetBandwidthLevelName(TQListCursor *cursor) { return entryName(cursor); }
TQ_API const char *TQ_CALL TQGetCPULevelName(TQListCursor *cursor) { return entryName(cursor); }
TQ_API const char *TQ_CALL TQGetServiceLevelItemName(TQListCursor *cursor) { return entryName(cursor); }

TQ_API double TQ_CALL TQGetBandwidthLevelBoundary(TQListCursor *cursor) {
    double boundary;
    const int32_t code = configBandwidthBoundary(&boundary, cursor);
    return apiExit(code, boundary);
}

TQ_API TQListCursor *TQ_CALL TQGetCPULevelIterator(TQListCursor *bandwidthLevels) {
    TQListCursor *levels;
    const int32_t code = configCpuLevels(&levels, bandwidthLevels);
    return apiExit(code, levels);
}

TQ_API uint16_t TQ_CALL TQGetCPULevelBoundary(TQListCursor *cursor) {
    uint16_t boundary;
    const int32_t code = configCpuBoundary(&boundary, cursor);
    return apiExit(code, boundary);
}

TQ_API TQListCursor *TQ_CALL TQGetServiceLevelItemIterator(TQListCursor *cpuLevels) {
    TQListCursor *items;
    const int32_t code = configServiceLevelItems(&items, cpuLevels);
    return apiExit(code, items);
}

TQ_API const char *TQ_CALL TQGetServiceLevelItemParam(TQListCursor *items, const char *blockName,
                                                      const char *parameterName) {
    const char *value;
    const int32_t code = configItemParameter(&value, items, blockName, parameterName);
    return apiExit(code, value);
}

} // extern "C"
