// Reading "tqconfig.xml" into the configuration tree, and freeing it again.
//
// The file is read whole and parsed in one call. The element handlers keep the open nodes on a small
// stack: an element is accepted only where the innermost open node is the parent its kind expects, and
// anything else (other names, wrong places) is passed over without disturbing what is open.
#include "config/config_tree.h"

#include "core/module_state.h"
#include "core/runtime.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace tq {

namespace {

constexpr const char *kConfigFileName = "tqconfig.xml";
constexpr const char *kWarning =
    "\nWARNING: the xml configuration file appears to contain an error. Not all values are "
    "guaranteed to be set correctly.\n";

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

bool push(ConfigParseStack *stack, void *node, bool detached) {
    if (stack->top >= kConfigStackSize - 1) return false;
    ++stack->top;
    stack->entries[stack->top] = node;
    stack->detached[stack->top] = detached;
    return true;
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
    double value = std::atof(text);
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

size_t nodeSize(int32_t kind) {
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

// The list a node holds its children in; null for a parameter and for the root, whose children are
// links.
CursorList **childListOf(void *node) {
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

void takeAttributes(void *node, const XML_Char **attributes, int count) {
    switch (configKind(node)) {
    case kConfigBlock:
        if (firstIsName(attributes, count))
            copyCut(static_cast<BlockNode *>(node)->name, kConfigNameMax + 1, attributes[1]);
        break;
    case kConfigServiceLevelItem:
        if (firstIsName(attributes, count))
            copyCut(static_cast<ServiceLevelItemNode *>(node)->name, kConfigLevelMax + 1, attributes[1]);
        break;
    case kConfigParameter:
        if (nameAnd(attributes, count, "value")) {
            auto *p = static_cast<ParameterNode *>(node);
            copyCut(p->name, sizeof p->name, attributes[1]);
            copyCut(p->value, sizeof p->value, attributes[3]);
        }
        break;
    case kConfigBandwidthLevel:
        if (nameAnd(attributes, count, "boundary")) {
            auto *b = static_cast<BandwidthLevelNode *>(node);
            copyCut(b->name, sizeof b->name, attributes[1]);
            b->boundary = bandwidthBoundary(attributes[3]);
        }
        break;
    case kConfigCpuLevel:
        if (nameAnd(attributes, count, "boundary")) {
            auto *c = static_cast<CpuLevelNode *>(node);
            copyCut(c->name, sizeof c->name, attributes[1]);
            c->boundary = cpuBoundary(attributes[3]);
        }
        break;
    default:
        break;
    }
}

void freeList(CursorList *list) {
    for (TQListCursor *c = listRewind(list); !listAtEnd(c); listAdvance(c))
        configFreeNode(listCurrent(c));
    listDestroy(list);
}

// A later root replaces the one published before it, which nothing can reach any more.
void publish(ConfigRootNode *root) {
    ConfigRootNode *&published = state().config.root;
    if (published && published != root) configFreeNode(published);
    published = root;
}

// What the parse left open is reachable from nowhere: a root whose end tag never came, and detached
// nodes with what hangs below them. Entry 0 is always the root; every other entry is a child of the one
// beneath it, so freeing detached entries from the top down and then the root frees each node once.
void freeLeftOpen(ConfigParseStack *stack) {
    if (stack->top < 0) return;
    for (int i = stack->top; i > 0; --i)
        if (stack->detached[i]) configFreeNode(stack->entries[i]);
    configFreeNode(stack->entries[0]);
    stack->top = -1;
}

struct Loaded {
    File *file = nullptr;
    char *buffer = nullptr;
    XML_Parser parser = nullptr;
    ~Loaded() {
        if (parser) XML_ParserFree(parser);
        if (file) platform().closeFile(file);
        platform().release(buffer);
    }
};

int fail(int32_t code) {
    setLastError(code);
    return 0;
}

} // namespace

void configFreeNode(void *node) {
    if (!node) return;
    if (configKind(node) == kConfigRoot) {
        auto *root = static_cast<ConfigRootNode *>(node);
        configFreeNode(root->configuration);
        configFreeNode(root->serviceLevels);
    } else if (CursorList **list = childListOf(node)) {
        freeList(*list);
    }
    platform().release(node);
}

void XMLCALL OnConfigElementStart(void *userData, const XML_Char *name, const XML_Char **attributes) {
    auto *stack = static_cast<ConfigParseStack *>(userData);
    const int count = XML_GetSpecifiedAttributeCount(stack->parser);
    const int32_t kind = elementKind(name);
    if (!kind) return;
    void *top = peek(stack);

    if (kind == kConfigRoot) {
        if (top) return setLastError(kTQErrorInternalStateError);
    } else {
        if (!top) return setLastError(kTQErrorNullPointer);
        const Placement place = placementOf(kind);
        if (configKind(top) != place.parent && configKind(top) != place.alternative)
            return setLastError(place.refusal);
    }

    void *node = platform().allocate(nodeSize(kind));
    if (!node) return setLastError(kTQErrorOutOfMemory);
    *static_cast<int32_t *>(node) = kind;
    bool detached = false;
    if (CursorList **own = childListOf(node)) {
        *own = listCreate(nullptr, nullptr);
        detached = !*own;
    }
    takeAttributes(node, attributes, count);

    if (kind == kConfigRoot) {
        // Nothing is open, so the stack has room.
        push(stack, node, false);
        return setLastError(kTQErrorSuccess);
    }

    if (kind == kConfigConfiguration || kind == kConfigServiceLevels) {
        // A later element replaces the earlier one, which is closed by now and reachable from nowhere else.
        auto *root = static_cast<ConfigRootNode *>(top);
        if (!detached) {
            if (kind == kConfigConfiguration) {
                configFreeNode(root->configuration);
                root->configuration = static_cast<ConfigurationNode *>(node);
            } else {
                configFreeNode(root->serviceLevels);
                root->serviceLevels = static_cast<ServiceLevelsNode *>(node);
            }
        }
    } else if (!detached) {
        CursorList **siblings = childListOf(top);
        detached = !listAppend(siblings ? *siblings : nullptr, node);
    }

    // A detached node stays open so that its children follow it out of the tree; one that cannot be
    // opened either has nobody left to own it.
    if (!push(stack, node, detached) && detached) configFreeNode(node);
    setLastError(detached ? kTQErrorOutOfMemory : kTQErrorSuccess);
}

void XMLCALL OnConfigElementEnd(void *userData, const XML_Char *name) {
    auto *stack = static_cast<ConfigParseStack *>(userData);
    // Only an end tag of the innermost open node's own kind closes anything.
    void *top = peek(stack);
    if (!top) return;
    const int32_t kind = configKind(top);
    if (foldCompare(name, elementName(kind)) != 0) return;
    const bool detached = stack->detached[stack->top];
    --stack->top;
    if (kind == kConfigRoot)
        publish(static_cast<ConfigRootNode *>(top));
    else if (detached)
        configFreeNode(top);
}

} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t InitializeXmlConfigModule(void) {
    ConfigState &config = state().config;
    if (config.loaded) return 1;

    ConfigParseStack stack{};
    stack.top = -1;

    char folder[kMaxPath], path[kMaxPath];
    if (!TQGetResourceFolderName(folder) || !joinPath(path, sizeof path, folder, kConfigFileName))
        return fail(kTQErrorFailure);

    Loaded loaded;
    loaded.file = platform().openFile(path, "rb");
    if (!loaded.file) return fail(kTQErrorResourceAllocationError);
    const int64_t size = platform().fileSize(loaded.file);
    // The parser takes the whole document in one call, whose length is an int.
    if (size <= 0 || size > INT_MAX) return fail(kTQErrorFailure);
    loaded.buffer = static_cast<char *>(platform().allocate(size_t(size)));
    if (!loaded.buffer) return fail(kTQErrorOutOfMemory);
    if (platform().readFile(loaded.file, loaded.buffer, size_t(size)) != intptr_t(size))
        return fail(kTQErrorFailure);
    platform().closeFile(loaded.file);
    loaded.file = nullptr;

    loaded.parser = XML_ParserCreate(nullptr);
    if (!loaded.parser) return fail(kTQErrorResourceAllocationError);
    stack.parser = loaded.parser;
    XML_SetUserData(loaded.parser, &stack);
    XML_SetElementHandler(loaded.parser, OnConfigElementStart, OnConfigElementEnd);

    // A document with an error is taken as far as the parser got: the verdict itself is not needed.
    XML_Parse(loaded.parser, loaded.buffer, int(size), XML_TRUE);
    if (stack.top >= 0) platform().warningOutput(kWarning);
    freeLeftOpen(&stack);

    config.loaded = true;
    return 1;
}

TQ_API void ReleaseXmlConfigResources(void) {
    ConfigState &config = state().config;
    if (!config.root) return;
    configFreeNode(config.root);
    config.root = nullptr;
}

} // extern "C"
