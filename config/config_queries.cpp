// The host's read-only view of the configuration tree: parameter lookups, and the walk of the
// service-level table through the cursors of the tree's own lists.
//
// Every accessor checks the kind at the head of the cursor's current entry, so a cursor over the wrong
// level reads as an empty one instead of reading another node's fields as its own.
#include "config/config_tree.h"

#include "api/module_state.h"
#include "core/runtime.h"
#include "tqsessionmanager.h"

namespace tq {

namespace {

template <typename Node> Node *currentAs(TQListCursor *cursor, int32_t kind) {
    void *entry = listCurrent(cursor);
    if (!entry || configKind(entry) != kind) {
        setLastError(kTQErrorNullPointer);
        return nullptr;
    }
    return static_cast<Node *>(entry);
}

TQListCursor *rewound(CursorList *list) {
    TQListCursor *cursor = listRewind(list);
    setLastError(cursor ? kTQErrorSuccess : kTQErrorNullPointer);
    return cursor;
}

const char *nameOfCurrent(TQListCursor *cursor) {
    void *entry = listCurrent(cursor);
    if (!entry) {
        setLastError(kTQErrorNullPointer);
        return nullptr;
    }
    setLastError(kTQErrorSuccess);
    return configName(entry);
}

} // namespace

const char *configFindParameter(CursorList *blocks, const char *blockName, const char *parameterName) {
    TQListCursor *cursor = blockName && parameterName ? listRewind(blocks) : nullptr;
    if (!cursor) {
        setLastError(kTQErrorNullPointer);
        return nullptr;
    }
    // Blocks that share a name are searched in file order until one holds the parameter.
    for (; !listAtEnd(cursor); listAdvance(cursor)) {
        auto *block = static_cast<BlockNode *>(listCurrent(cursor));
        if (foldCompare(configName(block), blockName) != 0) continue;
        TQListCursor *parameters = listRewind(&block->parameters);
        for (; !listAtEnd(parameters); listAdvance(parameters)) {
            auto *parameter = static_cast<ParameterNode *>(listCurrent(parameters));
            if (foldCompare(configName(parameter), parameterName) == 0) {
                setLastError(kTQErrorSuccess);
                return configValue(parameter);
            }
        }
    }
    setLastError(kTQErrorSuccess);
    return nullptr;
}

} // namespace tq

using namespace tq;

extern "C" {

TQ_API const char *TQGetConfigParam(const char *blockName, const char *parameterName) {
    ConfigRootNode *root = configState().root;
    if (!root || !root->configuration) {
        setLastError(kTQErrorNullPointer);
        return nullptr;
    }
    return configFindParameter(&root->configuration->blocks, blockName, parameterName);
}

TQ_API TQListCursor *TQGetBandwidthLevelIterator(void) {
    ConfigRootNode *root = configState().root;
    if (!root || !root->serviceLevels) {
        setLastError(kTQErrorNullPointer);
        return nullptr;
    }
    return rewound(&root->serviceLevels->bandwidthLevels);
}

// One operation under three names: every entry of every level has a name.
TQ_API const char *TQGetBandwidthLevelName(TQListCursor *cursor) { return nameOfCurrent(cursor); }
TQ_API const char *TQGetCPULevelName(TQListCursor *cursor) { return nameOfCurrent(cursor); }
TQ_API const char *TQGetServiceLevelItemName(TQListCursor *cursor) { return nameOfCurrent(cursor); }

TQ_API double TQGetBandwidthLevelBoundary(TQListCursor *cursor) {
    auto *level = currentAs<BandwidthLevelNode>(cursor, kConfigBandwidthLevel);
    if (!level) return 0.0;
    setLastError(kTQErrorSuccess);
    return level->boundary;
}

TQ_API TQListCursor *TQGetCPULevelIterator(TQListCursor *bandwidthLevels) {
    auto *level = currentAs<BandwidthLevelNode>(bandwidthLevels, kConfigBandwidthLevel);
    return level ? rewound(&level->cpuLevels) : nullptr;
}

TQ_API uint16_t TQGetCPULevelBoundary(TQListCursor *cursor) {
    auto *level = currentAs<CpuLevelNode>(cursor, kConfigCpuLevel);
    if (!level) return 0;
    setLastError(kTQErrorSuccess);
    return level->boundary;
}

TQ_API TQListCursor *TQGetServiceLevelItemIterator(TQListCursor *cpuLevels) {
    auto *level = currentAs<CpuLevelNode>(cpuLevels, kConfigCpuLevel);
    return level ? rewound(&level->items) : nullptr;
}

TQ_API const char *TQGetServiceLevelItemParam(TQListCursor *items, const char *blockName,
                                              const char *parameterName) {
    auto *item = currentAs<ServiceLevelItemNode>(items, kConfigServiceLevelItem);
    return item ? configFindParameter(&item->blocks, blockName, parameterName) : nullptr;
}

} // extern "C"
