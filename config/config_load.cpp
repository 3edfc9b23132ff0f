// SPDX-License-Identifier: MIT
// Reading "tqconfig.xml" into the configuration tree, and freeing it again.
//
// The file is read whole, straight into the parser's own buffer, and parsed in one call. The element
// handlers keep the open nodes on a small stack: an element is accepted only where the innermost open
// node is the parent its kind expects, and anything else (other names, wrong places) is passed over
// without disturbing what is open. What each kind of node is and where it may stand is one table
// (kKinds). Every node of one load comes from one arena, so the tree is freed in one go and a node takes
// no more than its texts need.
#include "config/config_state.h"
#include "config/config_tree.h"
#include "config/configuration.h"

#include "core/host_extension.h"
#include "core/interface_texts.h"
#include "core/runtime.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"

#include <expat.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace tq {

namespace {

constexpr const char *kConfigFileName = "tqconfig.xml";

void keepBandwidthBoundary(void *node, const char *text);
void keepCpuBoundary(void *node, const char *text);

// Everything the loader knows of a kind of node: the element that makes it, under which open node it is
// accepted, what its start tag gives it, and where its parts lie. The tables of the element names, the
// placements, the sizes and the lists are this one table.
struct KindTraits {
    ConfigNodeKind kind;
    const char *element; // in capitals, as the file is documented to write it; matched in any case
    // The kinds of open node it is accepted under (0: with no node open), and the code of the refusal
    // under any other.
    int32_t parent = 0, alternative = 0, refusal = 0;
    size_t size = 0;              // the fixed part of the node; its texts follow it
    size_t children = 0;          // its own list of children, which starts with its first entry (0: none)
    size_t place = 0;             // its entry in its parent's list, which the host walks (0: none)
    size_t next = 0;              // or its link to the next node of a list only lookups walk (0: none)
    size_t link = 0;              // the parent's link that holds it instead (0: none)
    size_t nameMax = 0;           // the longest name it keeps, in bytes (0: it has no name)
    const char *second = nullptr; // the attribute its start tag takes after the name, in capitals
    size_t secondMax = 0; // a second attribute kept as text: its longest in bytes (0: `keep` reads it)
    void (*keep)(void *node, const char *text) = nullptr;
};

constexpr KindTraits kKinds[] = {
    {.kind = kConfigRoot,
     .element = "TQCONFIG",
     .refusal = kTQErrorInternalStateError,
     .size = sizeof(ConfigRootNode)},
    {.kind = kConfigConfiguration,
     .element = "CONFIGURATION",
     .parent = kConfigRoot,
     .alternative = kConfigRoot,
     .refusal = kTQErrorFailure,
     .size = sizeof(ConfigurationNode),
     .children = offsetof(ConfigurationNode, blocks),
     .link = offsetof(ConfigRootNode, configuration)},
    {.kind = kConfigServiceLevels,
     .element = "SERVICE_LEVELS",
     .parent = kConfigRoot,
     .alternative = kConfigRoot,
     .refusal = kTQErrorFailure,
     .size = sizeof(ServiceLevelsNode),
     .children = offsetof(ServiceLevelsNode, bandwidthLevels),
     .link = offsetof(ConfigRootNode, serviceLevels)},
    {.kind = kConfigBlock,
     .element = "BLOCK",
     .parent = kConfigConfiguration,
     .alternative = kConfigServiceLevelItem,
     .refusal = kTQErrorInternalStateError,
     .size = sizeof(BlockNode),
     .children = offsetof(BlockNode, parameters),
     .next = offsetof(BlockNode, next),
     .nameMax = kConfigNameMax},
    {.kind = kConfigParameter,
     .element = "PARAMETER",
     .parent = kConfigBlock,
     .alternative = kConfigBlock,
     .refusal = kTQErrorFailure,
     .size = sizeof(ParameterNode),
     .next = offsetof(ParameterNode, next),
     .nameMax = kConfigNameMax,
     .second = "VALUE",
     .secondMax = kConfigNameMax},
    {.kind = kConfigBandwidthLevel,
     .element = "BANDWIDTH_LEVEL",
     .parent = kConfigServiceLevels,
     .alternative = kConfigServiceLevels,
     .refusal = kTQErrorFailure,
     .size = sizeof(BandwidthLevelNode),
     .children = offsetof(BandwidthLevelNode, cpuLevels),
     .place = offsetof(BandwidthLevelNode, place),
     .nameMax = kConfigLevelMax,
     .second = "BOUNDARY",
     .keep = keepBandwidthBoundary},
    {.kind = kConfigCpuLevel,
     .element = "CPU_LEVEL",
     .parent = kConfigBandwidthLevel,
     .alternative = kConfigBandwidthLevel,
     .refusal = kTQErrorFailure,
     .size = sizeof(CpuLevelNode),
     .children = offsetof(CpuLevelNode, items),
     .place = offsetof(CpuLevelNode, place),
     .nameMax = kConfigLevelMax,
     .second = "BOUNDARY",
     .keep = keepCpuBoundary},
    {.kind = kConfigServiceLevelItem,
     .element = "SERVICE_LEVEL_ITEM",
     .parent = kConfigCpuLevel,
     .alternative = kConfigCpuLevel,
     .refusal = kTQErrorFailure,
     .size = sizeof(ServiceLevelItemNode),
     .children = offsetof(ServiceLevelItemNode, blocks),
     .place = offsetof(ServiceLevelItemNode, place),
     .nameMax = kConfigLevelMax},
};

static_assert(offsetof(ConfigList, head) == 0 && offsetof(ConfigEntries<BlockNode>, head) == 0 &&
                  offsetof(ConfigEntries<ParameterNode>, head) == 0,
              "a list starts with its first entry");

constexpr bool inKindOrder() {
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (kKinds[i].kind != int32_t(i + 1)) return false;
    return true;
}
static_assert(inKindOrder(), "kKinds is indexed by kind");

// The traits of a kind, or null for a number that is no kind.
const KindTraits *traitsOf(int32_t kind) {
    return kind >= 1 && kind <= int32_t(std::size(kKinds)) ? &kKinds[kind - 1] : nullptr;
}

template <typename T> T *at(void *node, size_t offset) {
    return reinterpret_cast<T *>(static_cast<char *>(node) + offset);
}

// Whether the `length` bytes at `text` are `capitals` written in any letter case (ASCII letters folded,
// as foldCompare does). Every element and attribute name of the file is matched against a name of the
// library's own, written in capitals and underscores, so setting the bit 0x20 on both sides folds them:
// it makes a capital and its small letter one value and leaves no other byte equal to a letter. The
// one other byte it makes equal to '_' is DEL, which no name that the parser passes on holds. The
// bytes are compared eight or four at a time, the last group overlapping the one before it.
template <typename Word> Word folded(const char *p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word | Word(0x2020202020202020u);
}
bool sameLetters(const char *text, const char *capitals, size_t length) {
    if (length >= 8) {
        for (size_t i = 0; i + 8 < length; i += 8)
            if (folded<uint64_t>(text + i) != folded<uint64_t>(capitals + i)) return false;
        return folded<uint64_t>(text + length - 8) == folded<uint64_t>(capitals + length - 8);
    }
    if (length >= 4)
        return folded<uint32_t>(text) == folded<uint32_t>(capitals) &&
               folded<uint32_t>(text + length - 4) == folded<uint32_t>(capitals + length - 4);
    for (size_t i = 0; i < length; ++i)
        if ((text[i] | 0x20) != (capitals[i] | 0x20)) return false;
    return true;
}
bool sameName(const char *text, const char *capitals) {
    const size_t length = std::strlen(capitals);
    return std::strlen(text) == length && sameLetters(text, capitals, length);
}

constexpr auto kElementLengths = [] {
    std::array<size_t, std::size(kKinds)> lengths{};
    for (size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = std::char_traits<char>::length(kKinds[i].element);
    return lengths;
}();

// The kinds by the first letter of their element, at most two a letter (B, C and S have two).
constexpr size_t kPerInitial = 2;
constexpr auto kByInitial = [] {
    std::array<std::array<const KindTraits *, kPerInitial>, 26> table{};
    for (const KindTraits &k : kKinds) {
        auto &slots = table[size_t(k.element[0] - 'A')];
        *(slots[0] ? &slots[1] : &slots[0]) = &k;
    }
    return table;
}();
constexpr bool atMostTwoAnInitial() {
    for (size_t letter = 0; letter < 26; ++letter) {
        size_t count = 0;
        for (const KindTraits &k : kKinds)
            count += size_t(k.element[0] - 'A') == letter;
        if (count > kPerInitial) return false;
    }
    return true;
}
static_assert(atMostTwoAnInitial(), "kByInitial has room for every kind");

// Every element passes through here; its first letter leaves at most two names, and its length mostly
// one of them to compare.
const KindTraits *elementKind(const char *name) {
    const unsigned initial = unsigned((*name | 0x20) - 'a');
    if (initial >= 26) return nullptr;
    const size_t length = std::strlen(name);
    for (const KindTraits *k : kByInitial[initial])
        if (k && kElementLengths[size_t(k - kKinds)] == length && sameLetters(name, k->element, length))
            return k;
    return nullptr;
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

// A boundary of 0 (or no number) means no upper bound: the largest value of its type.
void keepBandwidthBoundary(void *node, const char *text) {
    const double value = configReadDouble(text);
    static_cast<BandwidthLevelNode *>(node)->boundary = value == 0.0 ? kUnboundedBandwidth : value;
}
void keepCpuBoundary(void *node, const char *text) {
    const auto value = static_cast<uint16_t>(static_cast<uint32_t>(toInteger(text)) & 0xFFFF);
    static_cast<CpuLevelNode *>(node)->boundary = value == 0 ? kUnboundedCpu : value;
}

// The length a text is kept at (configCutLength). Most names and values are a few bytes: those are
// counted here, and only longer ones are measured and cut.
constexpr size_t kShortText = 16;
static_assert(kShortText <= kConfigLevelMax && kShortText <= kConfigNameMax, "a short text is never cut");
size_t keptLength(const char *text, size_t max) {
    for (size_t n = 0; n < kShortText; ++n)
        if (!text[n]) return n;
    return configCutLength(text, max);
}

// A node of kind `k` with what its start tag gives it, or null when its memory cannot be had. The
// attributes count by position: the first must be called "name", and the second, where the kind takes
// one, by the kind's second name; when the tag does not meet that, the node keeps no attribute at all.
void *makeNode(ConfigArena *arena, const KindTraits &k, const XML_Char **attributes, int count) {
    const bool taken = k.nameMax && count >= (k.second ? 4 : 2) && sameName(attributes[0], "NAME") &&
                       (!k.second || sameName(attributes[2], k.second));
    const char *name = taken ? attributes[1] : "";
    const char *second = taken && k.second ? attributes[3] : "";
    const size_t nameLength = taken ? keptLength(name, k.nameMax) : 0;
    const size_t secondLength = taken && k.secondMax ? keptLength(second, k.secondMax) : 0;

    size_t size = k.size;
    if (k.nameMax) size += nameLength + 1;
    if (k.secondMax) size += secondLength + 1;
    // The arena's memory comes zeroed: links, boundaries and the root's parts start empty, and so do
    // the texts' terminators.
    auto *node = static_cast<char *>(configArenaTake(arena, size));
    if (!node) return nullptr;
    std::memcpy(node, &k.kind, sizeof k.kind);
    if (!k.nameMax) return node;
    std::memcpy(node + k.size, name, nameLength);
    if (k.secondMax) {
        auto *parameter = reinterpret_cast<ParameterNode *>(node);
        parameter->valueAt = uint8_t(nameLength + 1);
        std::memcpy(node + k.size + parameter->valueAt, second, secondLength);
    } else if (taken && k.keep) {
        k.keep(node, second);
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

// The nodes that are open while the file is parsed, innermost on top, each with where its list links its
// next entry; the user data of both handlers. Nodes come from `arena`; `published` is the last root
// whose end tag came; `code` is what the last configuration element's start tag left, the load's result once
// the parse is over. The accepted elements nest at most seven deep, so only a document that nests them
// wrongly fills the stack; a node it has no room for is linked into the tree but not opened.
constexpr int kStackSize = 20;
struct ParseStack {
    struct Open {
        void *node;
        char *tail;    // where the node's list links its next entry: its head, then the last one's link
        int32_t depth; // of the element that opened it
    };
    XML_Parser parser = nullptr;
    Open entries[kStackSize] = {};
    int32_t top = -1;  // -1 when empty
    int32_t depth = 0; // the elements open in the document, of any name
    ConfigArena arena{};
    ConfigRootNode *published = nullptr;
    int32_t code = kTQErrorSuccess;

    void *peek() const { return top >= 0 ? entries[top].node : nullptr; }
    void push(void *node, size_t children) {
        if (top < kStackSize - 1)
            entries[++top] = {node, children ? static_cast<char *>(node) + children : nullptr, depth};
    }
};

// Takes an element of kind `k` into the tree under the innermost open node: kTQErrorSuccess; where no
// node of its kind may stand, kTQErrorNullPointer outside any open node, else its kind's refusal
// (kTQErrorInternalStateError for a root or a block, kTQErrorFailure for the others); kTQErrorOutOfMemory
// when its node cannot be had.
int32_t takeElement(ParseStack *stack, const KindTraits &k, const XML_Char **attributes) {
    void *top = stack->peek();
    const int32_t under = top ? configKind(top) : 0;
    if (under != k.parent && under != k.alternative) return top ? k.refusal : kTQErrorNullPointer;

    void *node = makeNode(&stack->arena, k, attributes, XML_GetSpecifiedAttributeCount(stack->parser));
    if (!node) return kTQErrorOutOfMemory;
    if (k.link) {
        // A later CONFIGURATION or SERVICE_LEVELS replaces the earlier one, which nothing reaches any more.
        *at<void *>(top, k.link) = node;
    } else if (k.place || k.next) {
        // It goes where its parent's list links the next entry: its own entry, in a list the host walks,
        // else the node itself.
        char *&tail = stack->entries[stack->top].tail;
        void *entry = node;
        if (k.place) {
            auto *place = at<TQListNode>(node, k.place);
            place->element = node;
            entry = place;
        }
        std::memcpy(tail, &entry, sizeof entry);
        tail = static_cast<char *>(node) + (k.place ? k.place + offsetof(TQListNode, next) : k.next);
    }
    stack->push(node, k.children);
    return kTQErrorSuccess;
}

void XMLCALL startElement(void *userData, const XML_Char *name, const XML_Char **attributes) {
    auto *stack = static_cast<ParseStack *>(userData);
    ++stack->depth;
    // Elements of other names pass without a trace: the code stays that of the last one taken or refused.
    if (const KindTraits *k = elementKind(name)) stack->code = takeElement(stack, *k, attributes);
}

void XMLCALL endElement(void *userData, const XML_Char *name) {
    auto *stack = static_cast<ParseStack *>(userData);
    const int32_t depth = stack->depth--;
    // Only an end tag of the innermost open node's own kind closes anything. An open node's element is
    // still open (its own end tag would have closed it), so the end of the element at the depth that
    // opened it is its own end tag, and only the end of another element needs its name compared.
    void *top = stack->peek();
    if (!top) return;
    if (stack->entries[stack->top].depth != depth && !sameName(name, kKinds[configKind(top) - 1].element))
        return;
    --stack->top;
    // A later root replaces the one published before it.
    if (configKind(top) == kConfigRoot) stack->published = static_cast<ConfigRootNode *>(top);
}

struct Loaded {
    File *file = nullptr;
    XML_Parser parser = nullptr;
    ParseStack stack;
    ~Loaded() {
        if (parser) XML_ParserFree(parser);
        if (file) platform().closeFile(file);
        configArenaFree(&stack.arena);
    }
};

} // namespace

const char *configName(const void *node) {
    const KindTraits *k = traitsOf(configKind(node));
    return k && k->nameMax ? static_cast<const char *>(node) + k->size : nullptr;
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
    // The file goes straight into the parser's buffer: one copy of the document in memory, not two. It is
    // parsed in one call because the parser counts lines and columns over every block but the last.
    void *buffer = XML_GetBuffer(loaded.parser, int(size));
    if (!buffer) return kTQErrorOutOfMemory;
    if (platform().readFile(loaded.file, buffer, size_t(size)) != intptr_t(size)) return kTQErrorFailure;
    platform().closeFile(loaded.file);
    loaded.file = nullptr;

    ParseStack &stack = loaded.stack;
    stack.parser = loaded.parser;
    XML_SetUserData(loaded.parser, &stack);
    XML_SetElementHandler(loaded.parser, startElement, endElement);

    // A document with an error is taken as far as the parser got. A parse abandoned for want of memory
    // says nothing about the file: it loads nothing, and a later call tries again.
    if (XML_ParseBuffer(loaded.parser, int(size), XML_TRUE) != XML_STATUS_OK) {
        XML_Error error = XML_GetErrorCode(loaded.parser);
        if (error == XML_ERROR_NO_MEMORY) return kTQErrorOutOfMemory;
        platform().warningOutput(kConfigWarning);
        // The fixed warning says only that something is wrong; the host's log gets where and what.
        debugLine(kDebugConfigError, path,
                  static_cast<unsigned long>(XML_GetCurrentLineNumber(loaded.parser)),
                  static_cast<unsigned long>(XML_GetCurrentColumnNumber(loaded.parser)) + 1,
                  XML_ErrorString(error));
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
