// SPDX-License-Identifier: MIT
// The host's read-only view of the configuration tree: parameter lookups, and the walk of the
// service-level table through the cursors of the tree's own lists.
//
// Every accessor checks the kind at the head of the cursor's current entry, so a cursor over the wrong
// level reads as an empty one instead of reading another node's fields as its own.
#include "config/config_state.h"
#include "config/config_tree.h"
#include "config/configuration.h"

#include "core/runtime.h"

namespace tq {

namespace {

template <typename Node> Node *currentAs(TQListCursor *cursor, int32_t kind) {
    void *entry = listCurrent(cursor);
    return entry && configKind(entry) == kind ? static_cast<Node *>(entry) : nullptr;
}

int32_t rewound(TQListCursor **cursor, ConfigList *list) {
    *cursor = configRewind(list);
    return kTQErrorSuccess;
}

// The first parameter called `parameterName` in the first block called `blockName` that has one (both
// compared without letter case).
int32_t findParameter(const char **value, const ConfigEntries<BlockNode> &blocks, const char *blockName,
                      const char *parameterName) {
    *value = nullptr;
    if (!blockName || !parameterName) return kTQErrorNullPointer;
    // Blocks that share a name are searched in file order until one holds the parameter.
    for (const BlockNode *block = blocks.head; block; block = block->next) {
        if (foldCompare(configName(block), blockName) != 0) continue;
        for (const ParameterNode *parameter = block->parameters.head; parameter;
             parameter = parameter->next) {
            if (foldCompare(configName(parameter), parameterName) == 0) {
                *value = configValue(parameter);
                return kTQErrorSuccess;
            }
        }
    }
    return kTQErrorSuccess;
}

} // namespace

int32_t configParameter(const char **value, const char *blockName, const char *parameterName) {
    ConfigRootNode *root = configState().root;
    if (!root || !root->configuration) {
        *value = nullptr;
        return kTQErrorNullPointer;
    }
    return findParameter(value, root->configuration->blocks, blockName, parameterName);
}

int32_t configBandwidthLevels(TQListCursor **levels) {
    ConfigRootNode *root = configState().root;
    if (!root || !root->serviceLevels) {
        *levels = nullptr;
        return kTQErrorNullPointer;
    }
    return rewound(levels, &root->serviceLevels->bandwidthLevels);
}

int32_t configEntryName(const char **name, TQListCursor *cursor) {
    void *entry = listCurrent(cursor);
    *name = entry ? configName(entry) : nullptr;
    return entry ? kTQErrorSuccess : kTQErrorNullPointer;
}

int32_t configBandwidthBoundary(double *boundary, TQListCursor *bandwidthLevels) {
    auto *level = currentAs<BandwidthLevelNode>(bandwidthLevels, kConfigBandwidthLevel);
    *boundary = level ? level->boundary : 0.0;
    return level ? kTQErrorSuccess : kTQErrorNullPointer;
}

int32_t configCpuLevels(TQListCursor **levels, TQListCursor *bandwidthLevels) {
    auto *level = currentAs<BandwidthLevelNode>(bandwidthLevels, kConfigBandwidthLevel);
    if (!level) {
        *levels = nullptr;
        return kTQErrorNullPointer;
    }
    return rewound(levels, &level->cpuLevels);
}

int32_t configCpuBoundary(uint16_t *boundary, TQListCursor *cpuLevels) {
    auto *level = currentAs<CpuLevelNode>(cpuLevels, kConfigCpuLevel);
    *boundary = level ? level->boundary : 0;
    return level ? kTQErrorSuccess : kTQErrorNullPointer;
}

int32_t configServiceLevelItems(TQListCursor **items, TQListCursor *cpuLevels) {
    auto *level = currentAs<CpuLevelNode>(cpuLevels, kConfigCpuLevel);
    if (!level) {
        *items = nullptr;
        return kTQErrorNullPointer;
    }
    return rewound(items, &level->items);
}

int32_t configItemParameter(const char **value, TQListCursor *items, const char *blockName,
                            const char *parameterName) {
    auto *item = currentAs<ServiceLevelItemNode>(items, kConfigServiceLevelItem);
    if (!item) {
        *value = nullptr;
        return kTQErrorNullPointer;
    }
    return findParameter(value, item->blocks, blockName, parameterName);
}

} // namespace tq
