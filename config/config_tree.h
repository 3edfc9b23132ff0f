// The configuration tree read from "tqconfig.xml": general parameters in named blocks, and the
// service-level table of bandwidth levels, their CPU levels and their items, which carry blocks of their
// own. Every node begins with its kind; every node with a name has it right after the kind, so one
// accessor reads the name of any list entry.
#pragma once

#include "containers/cursor_list.h"

#include <expat.h>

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

inline constexpr int kConfigNameMax = 64;  // block and parameter names, parameter values
inline constexpr int kConfigLevelMax = 32; // level and item names
inline constexpr double kUnboundedBandwidth = 1.7976931348623157e308;
inline constexpr uint16_t kUnboundedCpu = 0xFFFF;

struct ConfigurationNode {
    int32_t kind;
    CursorList *blocks;
};

struct ServiceLevelsNode {
    int32_t kind;
    CursorList *bandwidthLevels;
};

struct ConfigRootNode {
    int32_t kind;
    ConfigurationNode *configuration;
    ServiceLevelsNode *serviceLevels;
};

struct BlockNode {
    int32_t kind;
    char name[kConfigNameMax + 1];
    CursorList *parameters;
};

struct ParameterNode {
    int32_t kind;
    char name[kConfigNameMax + 1];
    char value[kConfigNameMax + 1];
};

struct BandwidthLevelNode {
    int32_t kind;
    char name[kConfigLevelMax + 1];
    double boundary;
    CursorList *cpuLevels;
};

struct CpuLevelNode {
    int32_t kind;
    char name[kConfigLevelMax + 1];
    uint16_t boundary;
    CursorList *items;
};

struct ServiceLevelItemNode {
    int32_t kind;
    char name[kConfigLevelMax + 1];
    CursorList *blocks;
};

// Where every named node keeps its name.
inline constexpr size_t kConfigNameOffset = sizeof(int32_t);
static_assert(offsetof(BlockNode, name) == kConfigNameOffset);
static_assert(offsetof(ParameterNode, name) == kConfigNameOffset);
static_assert(offsetof(BandwidthLevelNode, name) == kConfigNameOffset);
static_assert(offsetof(CpuLevelNode, name) == kConfigNameOffset);
static_assert(offsetof(ServiceLevelItemNode, name) == kConfigNameOffset);

inline int32_t configKind(const void *node) { return *static_cast<const int32_t *>(node); }

// The nodes that are open while the file is parsed, innermost on top; the user data of both handlers.
// `detached` marks an open node that belongs to no list (its own list or its place in the parent's could
// not be made): its children attach to it and never reach the tree, and it is freed when it closes.
inline constexpr int kConfigStackSize = 20;
struct ConfigParseStack {
    XML_Parser parser;
    void *entries[kConfigStackSize];
    bool detached[kConfigStackSize];
    int32_t top; // -1 when empty
};

void XMLCALL OnConfigElementStart(void *userData, const XML_Char *name, const XML_Char **attributes);
void XMLCALL OnConfigElementEnd(void *userData, const XML_Char *name);

// Frees a node and everything below it, whatever its kind; null does nothing.
void configFreeNode(void *node);

// The first parameter called `parameterName` in the first block called `blockName` that has one (both
// compared without letter case); null with LastError 6 when a list is missing, null with 0 when nothing
// matches. Leaves the cursors of the lists it searched where it stopped.
const char *configFindParameter(CursorList *blocks, const char *blockName, const char *parameterName);

} // namespace tq
