/* SPDX-License-Identifier: MIT */
// The configuration tree read from "tqconfig.xml": general parameters in named blocks, and the
// service-level table of bandwidth levels, their CPU levels and their items, which carry blocks of their
// own.
//
// Every node begins with its kind. A node that stands in a list the host walks carries its own entry of
// that list (`place`, whose element is the node); one in a list that only the lookups walk carries the
// link to the next node of it (`next`). A node with children carries the list of them, so a node and
// everything that links it into the tree are one allocation: it is either made whole or not at all.
// A node's texts (its name, and a parameter's value) follow its fixed fields, each as long as it is plus
// its terminator. All nodes of one load live in one arena that the published root owns; the tree is
// freed in one go.
#pragma once

#include "containers/cursor_list.h"

#include <cstddef>
#include <cstdint>

namespace tq {

enum ConfigNodeKind : int32_t {
    kConfigRoot = 1,
    kConfigConfiguration = 2,
    kConfigServiceLevels = 3,
    kConfigBlock = 4,
    kConfigParameter = 5,
    kConfigBandwidthLevel = 6,
    kConfigCpuLevel = 7,
    kConfigServiceLevelItem = 8,
};

inline constexpr int kConfigNameMax = 64;  // block and parameter names, parameter values (bytes)
inline constexpr int kConfigLevelMax = 32; // level and item names (bytes)
inline constexpr double kUnboundedBandwidth = 1.7976931348623157e308;
inline constexpr uint16_t kUnboundedCpu = 0xFFFF;

// The arena's blocks, each taken from the platform heap at this size and chained to the one before.
inline constexpr size_t kConfigChunkBytes = 64 * 1024;
struct ConfigChunk {
    ConfigChunk *next;
};
struct ConfigArena {
    ConfigChunk *chunks; // the newest first
    char *free;          // the unused rest of the newest chunk
    size_t room;
};
inline constexpr size_t kConfigAlign = alignof(double) > alignof(void *) ? alignof(double) : alignof(void *);
// Starts a new chunk and takes `size` (already aligned) from it; null when no chunk can be had.
void *configArenaGrow(ConfigArena *arena, size_t size);
// `size` bytes aligned for any node; null when no chunk can be had (the arena stays usable). Inline: a
// load takes one block per node.
inline void *configArenaTake(ConfigArena *arena, size_t size) {
    size = (size + kConfigAlign - 1) & ~(kConfigAlign - 1);
    if (size > arena->room) return configArenaGrow(arena, size);
    void *block = arena->free;
    arena->free += size;
    arena->room -= size;
    return block;
}
void configArenaFree(ConfigArena *arena);

// The lists of the tree. A list is appended to only while its owner is the innermost open node, and the
// tree is only read once it is built, so where the next entry is linked, which an append needs, is kept
// by the loader beside the open node instead of in every list; so are the count and the compare and
// destructor of a CursorList, which nothing here uses. Every list starts with its first entry.
//
// A list the host walks (bandwidth levels, CPU levels, items): its first entry and the one cursor that
// walks it, which the host is handed as an iterator.
struct ConfigList {
    TQListNode *head;
    TQListCursor cursor;
};
// The list's cursor on its first entry, as listRewind leaves a CursorList's.
inline TQListCursor *configRewind(ConfigList *list) {
    list->cursor = {nullptr, list->head};
    return &list->cursor;
}
// A list that only the lookups walk (blocks and their parameters): no cursor of it reaches the host, so
// it has none, and its nodes link to each other (`next`) without the entries of a TQListNode, whose
// pointer back to the node a lookup does not need. On the deepest levels of a large file a node is
// then a quarter smaller.
template <typename Node> struct ConfigEntries { Node *head; };

struct ParameterNode {
    int32_t kind;
    uint8_t valueAt; // the value's offset from the name
    ParameterNode *next;
    // then the name and the value
};

struct BlockNode {
    int32_t kind;
    BlockNode *next;
    ConfigEntries<ParameterNode> parameters;
    // then the name
};

struct ConfigurationNode {
    int32_t kind;
    ConfigEntries<BlockNode> blocks;
};

struct ServiceLevelsNode {
    int32_t kind;
    ConfigList bandwidthLevels;
};

struct ConfigRootNode {
    int32_t kind;
    ConfigurationNode *configuration;
    ServiceLevelsNode *serviceLevels;
    ConfigArena memory; // every node of the load, this one included; set when the root is published
};

struct BandwidthLevelNode {
    int32_t kind;
    TQListNode place;
    double boundary;
    ConfigList cpuLevels;
    // then the name
};

struct CpuLevelNode {
    int32_t kind;
    uint16_t boundary;
    TQListNode place;
    ConfigList items;
    // then the name
};

struct ServiceLevelItemNode {
    int32_t kind;
    TQListNode place;
    ConfigEntries<BlockNode> blocks;
    // then the name
};

inline int32_t configKind(const void *node) { return *static_cast<const int32_t *>(node); }

// The name of a node of any named kind; null for the root, CONFIGURATION and SERVICE_LEVELS.
const char *configName(const void *node);
inline const char *configValue(const ParameterNode *parameter) {
    return configName(parameter) + parameter->valueAt;
}

// The length of `text` cut to at most `max` bytes without splitting a UTF-8 character.
size_t configCutLength(const char *text, size_t max);
// A number as the C runtime's atof reads it in the "C" locale, whatever locale the host has set.
double configReadDouble(const char *text);

} // namespace tq
