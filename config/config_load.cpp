// Reading "tqconfig.xml" into the configuration tree, and freeing it again.
//
// The file is read whole, straight into the parser's own buffer, and parsed in one call. The element
// handlers keep the open nodes on a small stack: an element is accepted only where the innermost open
// node is the parent its kind expects, and anything else (other names, wrong places) is passed over
// without disturbing what is open. Every node of one load comes from one arena, so the tree is freed
// in one go and a node takes no more than its texts need.
#include "config/config_state.h"
#include "config/config_tree.h"
#include "config/configuration.h"

#include "core/interface_texts.h"
#include "core/runtime.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tq {

namespace {

constexpr const char *kConfigFileName = "tqconfig.xml";

struct ElementName {
    const char *name;
    ConfigNodeKind kind;
};
// In the order of their kinds.
constexpr ElementName kElements[] = {
    {"TQCONFIG", kConfigRoot},
    {"CONFIGURATION", kConfigConfiguration},
    {"SERVICE_LEVELS", kConfigServiceLevels},
    {"BLOCK", kConfigBlock},
    {"PARAMETER", kConfigParameter},
    {"BANDWIDTH_LEVEL", kConfigBandwidthLevel},
    {"CPU_LEVEL", kConfigCpuLevel},
    {"SERVICE_LEVEL_ITEM", kConfigServiceLevelItem},
};

char lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Every element passes through here; the first letter leaves at most two names to compare.
int32_t elementKind(const char *name) {
    const char first = lowered(name[0]);
    for (const ElementName &e : kElements)
        if (first == lowered(e.name[0]) && foldCompare(name, e.name) == 0) return e.kind;
    return 0;
}

const char *elementName(int32_t kind) { return kElements[kind - 1].name; }

void *peek(const ConfigParseStack *stack) { return stack->top >= 0 ? stack->entries[stack->top] : nullptr; }

// A full stack leaves the node linked into the tree but not open.
void push(ConfigParseStack *stack, void *node) {
    if (stack->top >= kConfigStackSize - 1) return;
    stack->entries[++stack->top] = node;
}

// atoi as the Windows runtime defines it: leading white space, an optional sign, decimal digits; a
// number beyond the 32-bit range gives the nearest 32-bit value instead of being undefined.
int32_t toInteger(const char *text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(value);
}

double bandwidthBoundary(const char *text) {
    double value = configReadDouble(text);
    return value == 0.0 ? kUnboundedBandwidth : value;
}

uint16_t cpuBoundary(const char *text) {
    auto value = static_cast<uint16_t>(static_cast<uint32_t>(toInteger(text)) & 0xFFFF);
    return value == 0 ? kUnboundedCpu : value;
}

// The attributes by position: the first must be called "name", and for two the second `second`.
bool firstIsName(const XML_Char **attributes, int count) {
    return count >= 2 && foldCompare(attributes[0], "name") == 0;
}
bool nameAnd(const XML_Char **attributes, int count, const char *second) {
    return count >= 4 && foldCompare(attributes[0], "name") == 0 && foldCompare(attributes[2], second) == 0;
}

// The kind of node a kind is accepted under, and the code of a refusal under anything else.
struct Placement {
    int32_t parent, alternative, refusal;
};
Placement placementOf(int32_t kind) {
    switch (kind) {
    case kConfigConfiguration:
    case kConfigServiceLevels:
        return {kConfigRoot, 0, kTQErrorFailure};
    case kConfigBlock:
        return {kConfigConfiguration, kConfigServiceLevelItem, kTQErrorInternalStateError};
    case kConfigParameter:
        return {kConfigBlock, 0, kTQErrorFailure};
    case kConfigBandwidthLevel:
        return {kConfigServiceLevels, 0, kTQErrorFailure};
    case kConfigCpuLevel:
        return {kConfigBandwidthLevel, 0, kTQErrorFailure};
    case kConfigServiceLevelItem:
        return {kConfigCpuLevel, 0, kTQErrorFailure};
    default:
        return {0, 0, kTQErrorFailure};
    }
}

// The fixed part of a node of each kind; its texts follow it.
size_t fixedSize(int32_t kind) {
    switch (kind) {
    case kConfigRoot:
        return sizeof(ConfigRootNode);
    case kConfigConfiguration:
        return sizeof(ConfigurationNode);
    case kConfigServiceLevels:
        return sizeof(ServiceLevelsNode);
    case kConfigBlock:
        return sizeof(BlockNode);
    case kConfigParameter:
        return sizeof(ParameterNode);
    case kConfigBandwidthLevel:
        return sizeof(BandwidthLevelNode);
    case kConfigCpuLevel:
        return sizeof(CpuLevelNode);
    default:
        return sizeof(ServiceLevelItemNode);
    }
}

// The node's own list of children, for the kinds that have one.
CursorList *childListOf(void *node) {
    switch (configKind(node)) {
    case kConfigConfiguration:
        return &static_cast<ConfigurationNode *>(node)->blocks;
    case kConfigServiceLevels:
        return &static_cast<ServiceLevelsNode *>(node)->bandwidthLevels;
    case kConfigBlock:
        return &static_cast<BlockNode *>(node)->parameters;
    case kConfigBandwidthLevel:
        return &static_cast<BandwidthLevelNode *>(node)->cpuLevels;
    case kConfigCpuLevel:
        return &static_cast<CpuLevelNode *>(node)->items;
    case kConfigServiceLevelItem:
        return &static_cast<ServiceLevelItemNode *>(node)->blocks;
    default:
        return nullptr;
    }
}

// The node's entry in its parent's list, for the kinds that stand in one.
TQListNode *placeOf(void *node) {
    switch (configKind(node)) {
    case kConfigBlock:
        return &static_cast<BlockNode *>(node)->place;
    case kConfigParameter:
        return &static_cast<ParameterNode *>(node)->place;
    case kConfigBandwidthLevel:
        return &static_cast<BandwidthLevelNode *>(node)->place;
    case kConfigCpuLevel:
        return &static_cast<CpuLevelNode *>(node)->place;
    case kConfigServiceLevelItem:
        return &static_cast<ServiceLevelItemNode *>(node)->place;
    default:
        return nullptr;
    }
}

// A list as listCreate makes it: empty, with the default compare and no element destructor.
void initList(CursorList *list) {
    list->count = 0;
    list->head = list->tail = nullptr;
    list->cursor = {};
    list->compare = listDefaultCompare;
    list->destructor = nullptr;
}

bool isNamed(int32_t kind) {
    return kind != kConfigRoot && kind != kConfigConfiguration && kind != kConfigServiceLevels;
}

// What a start tag gives its node by the attribute rule, the texts already cut to their limits.
struct Attributes {
    const char *name = "", *second = "";
    size_t nameLength = 0, secondLength = 0;
    bool taken = false;
};
Attributes attributesOf(int32_t kind, const XML_Char **attributes, int count) {
    Attributes a;
    switch (kind) {
    case kConfigBlock:
    case kConfigServiceLevelItem:
        a.taken = firstIsName(attributes, count);
        break;
    case kConfigParameter:
        a.taken = nameAnd(attributes, count, "value");
        break;
    case kConfigBandwidthLevel:
    case kConfigCpuLevel:
        a.taken = nameAnd(attributes, count, "boundary");
        break;
    default:
        break;
    }
    if (!a.taken) return a;
    const bool wide = kind == kConfigBlock || kind == kConfigParameter;
    a.name = attributes[1];
    a.nameLength = configCutLength(a.name, wide ? kConfigNameMax : kConfigLevelMax);
    if (count >= 4) a.second = attributes[3];
    if (kind == kConfigParameter) a.secondLength = configCutLength(a.second, kConfigNameMax);
    return a;
}

// A node of `kind` with what its start tag gives it, or null when its memory cannot be had.
void *makeNode(ConfigArena *arena, int32_t kind, const Attributes &a) {
    const size_t fixed = fixedSize(kind);
    size_t size = fixed;
    if (isNamed(kind)) size += a.nameLength + 1;
    if (kind == kConfigParameter) size += a.secondLength + 1;
    // The arena's memory comes zeroed: links, boundaries and the root's parts start empty.
    auto *node = static_cast<char *>(configArenaTake(arena, size));
    if (!node) return nullptr;
    std::memcpy(node, &kind, sizeof kind);
    if (CursorList *own = childListOf(node)) initList(own);
    if (!isNamed(kind)) return node;

    char *name = node + fixed;
    std::memcpy(name, a.name, a.nameLength);
    name[a.nameLength] = 0;
    switch (kind) {
    case kConfigParameter: {
        auto *parameter = reinterpret_cast<ParameterNode *>(node);
        parameter->valueAt = uint8_t(a.nameLength + 1);
        char *value = name + parameter->valueAt;
        std::memcpy(value, a.second, a.secondLength);
        value[a.secondLength] = 0;
        break;
    }
    case kConfigBandwidthLevel:
        if (a.taken) reinterpret_cast<BandwidthLevelNode *>(node)->boundary = bandwidthBoundary(a.second);
        break;
    case kConfigCpuLevel:
        if (a.taken) reinterpret_cast<CpuLevelNode *>(node)->boundary = cpuBoundary(a.second);
        break;
    default:
        break;
    }
    return node;
}

// Expat's memory comes from the platform heap like everything else, so that running out of it is a
// null the parser reports, never an exception or an abort. The heap has no resize, so each block
// carries its size in front of it.
constexpr size_t kBlockHeader = alignof(std::max_align_t);
void *expatMalloc(size_t size) {
    if (size > SIZE_MAX - kBlockHeader) return nullptr;
    auto *block = static_cast<char *>(platform().allocate(size + kBlockHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    return block + kBlockHeader;
}
void expatFree(void *pointer) {
    if (pointer) platform().release(static_cast<char *>(pointer) - kBlockHeader);
}
void *expatRealloc(void *pointer, size_t size) {
    if (!pointer) return expatMalloc(size);
    size_t old;
    std::memcpy(&old, static_cast<char *>(pointer) - kBlockHeader, sizeof old);
    void *grown = expatMalloc(size);
    if (!grown) return nullptr;
    std::memcpy(grown, pointer, old < size ? old : size);
    expatFree(pointer);
    return grown;
}
const XML_Memory_Handling_Suite kExpatMemory = {expatMalloc, expatRealloc, expatFree};

// Takes an element of `kind` into the tree under the innermost open node: kTQErrorSuccess; where no node
// of its kind may stand, kTQErrorNullPointer outside any open node, else its kind's refusal
// (kTQErrorInternalStateError for a root or a block, kTQErrorFailure for the others); kTQErrorOutOfMemory
// when its node cannot be had.
int32_t takeElement(ConfigParseStack *stack, int32_t kind, const XML_Char **attributes) {
    const int count = XML_GetSpecifiedAttributeCount(stack->parser);
    void *top = peek(stack);

    if (kind == kConfigRoot) {
        if (top) return kTQErrorInternalStateError;
    } else {
        if (!top) return kTQErrorNullPointer;
        const Placement place = placementOf(kind);
        if (configKind(top) != place.parent && configKind(top) != place.alternative) return place.refusal;
    }

    void *node = makeNode(&stack->arena, kind, attributesOf(kind, attributes, count));
    if (!node) return kTQErrorOutOfMemory;

    // A later CONFIGURATION or SERVICE_LEVELS replaces the earlier one, which nothing reaches any more.
    if (kind == kConfigConfiguration)
        static_cast<ConfigRootNode *>(top)->configuration = static_cast<ConfigurationNode *>(node);
    else if (kind == kConfigServiceLevels)
        static_cast<ConfigRootNode *>(top)->serviceLevels = static_cast<ServiceLevelsNode *>(node);
    else if (kind != kConfigRoot)
        listAppendNode(childListOf(top), placeOf(node), node);
    push(stack, node);
    return kTQErrorSuccess;
}

void XMLCALL startElement(void *userData, const XML_Char *name, const XML_Char **attributes) {
    auto *stack = static_cast<ConfigParseStack *>(userData);
    // Elements of other names pass without a trace: the code stays that of the last one taken or refused.
    if (const int32_t kind = elementKind(name)) stack->code = takeElement(stack, kind, attributes);
}

void XMLCALL endElement(void *userData, const XML_Char *name) {
    auto *stack = static_cast<ConfigParseStack *>(userData);
    // Only an end tag of the innermost open node's own kind closes anything.
    void *top = peek(stack);
    if (!top) return;
    const int32_t kind = configKind(top);
    if (foldCompare(name, elementName(kind)) != 0) return;
    --stack->top;
    // A later root replaces the one published before it.
    if (kind == kConfigRoot) stack->published = static_cast<ConfigRootNode *>(top);
}

struct Loaded {
    File *file = nullptr;
    XML_Parser parser = nullptr;
    ConfigParseStack stack{};
    ~Loaded() {
        if (parser) XML_ParserFree(parser);
        if (file) platform().closeFile(file);
        configArenaFree(&stack.arena);
    }
};

} // namespace

const char *configName(const void *node) {
    const char *bytes = static_cast<const char *>(node);
    switch (configKind(node)) {
    case kConfigBlock:
        return bytes + sizeof(BlockNode);
    case kConfigParameter:
        return bytes + sizeof(ParameterNode);
    case kConfigBandwidthLevel:
        return bytes + sizeof(BandwidthLevelNode);
    case kConfigCpuLevel:
        return bytes + sizeof(CpuLevelNode);
    case kConfigServiceLevelItem:
        return bytes + sizeof(ServiceLevelItemNode);
    default:
        return nullptr;
    }
}

bool configLoaded() { return configState().loaded; }

int32_t configLoad(const char *folder) {
    ConfigState &config = configState();
    if (config.loaded) return kTQErrorSuccess;

    char path[kMaxPath];
    if (!joinPath(path, sizeof path, folder, kConfigFileName)) return kTQErrorFailure;

    Loaded loaded;
    loaded.file = platform().openFile(path, "rb");
    if (!loaded.file) return kTQErrorResourceAllocationError;
    const int64_t size = platform().fileSize(loaded.file);
    // The parser takes the whole document in one call, whose length is an int.
    if (size <= 0 || size > INT_MAX) return kTQErrorFailure;

    loaded.parser = XML_ParserCreate_MM(nullptr, &kExpatMemory, nullptr);
    if (!loaded.parser) return kTQErrorResourceAllocationError;
    // The file goes straight into the parser's buffer: one copy of the document in memory, not two.
    void *buffer = XML_GetBuffer(loaded.parser, int(size));
    if (!buffer) return kTQErrorOutOfMemory;
    if (platform().readFile(loaded.file, buffer, size_t(size)) != intptr_t(size)) return kTQErrorFailure;
    platform().closeFile(loaded.file);
    loaded.file = nullptr;

    ConfigParseStack &stack = loaded.stack;
    stack.parser = loaded.parser;
    stack.top = -1;
    stack.code = kTQErrorSuccess;
    XML_SetUserData(loaded.parser, &stack);
    XML_SetElementHandler(loaded.parser, startElement, endElement);

    // A document with an error is taken as far as the parser got. A parse abandoned for want of memory
    // says nothing about the file: it loads nothing, and a later call tries again.
    if (XML_ParseBuffer(loaded.parser, int(size), XML_TRUE) != XML_STATUS_OK) {
        if (XML_GetErrorCode(loaded.parser) == XML_ERROR_NO_MEMORY) return kTQErrorOutOfMemory;
        platform().warningOutput(kConfigWarning);
    } else if (stack.top >= 0) {
        platform().warningOutput(kConfigWarning);
    }

    // A published root owns the whole arena until the release; without one nothing is reachable, and
    // the arena goes when the load ends.
    if (ConfigRootNode *root = stack.published) {
        root->memory = stack.arena;
        stack.arena = {};
        config.root = root;
    }
    config.loaded = true;
    return stack.code;
}

void configRelease() {
    ConfigState &config = configState();
    if (!config.root) return;
    // The root lives in the arena it owns.
    ConfigArena memory = config.root->memory;
    config.root = nullptr;
    configArenaFree(&memory);
}

} // namespace tq
