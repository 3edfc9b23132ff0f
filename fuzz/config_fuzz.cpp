// SPDX-License-Identifier: MIT
// Any bytes as tqconfig.xml: the load must succeed or fail as documented, every text in the tree must
// keep to its size, every parameter must be found again by its own names, and releasing the tree must
// give back every block it took. Some inputs also make one allocation fail, so the paths that drop a
// node or abandon the parse are fuzzed as well. The input's first bytes are also read as a number.
#include "config/config_tree.h"
#include "api/module_state.h"
#include "core/runtime.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tq;

namespace {

// The input is the file: whatever the loader opens reads as the input's bytes, from memory.
const uint8_t *g_data = nullptr;
size_t g_size = 0, g_offset = 0;
char g_inputFile;
File *const kInput = reinterpret_cast<File *>(&g_inputFile);
File *openInput(const char *, const char *) {
    g_offset = 0;
    return kInput;
}
intptr_t readInput(File *file, void *out, size_t size) {
    if (file != kInput) return -1;
    const size_t n = size < g_size - g_offset ? size : g_size - g_offset;
    if (n) std::memcpy(out, g_data + g_offset, n);
    g_offset += n;
    return intptr_t(n);
}
int64_t inputSize(File *file) { return file == kInput ? int64_t(g_size) : -1; }
int closeInput(File *file) { return file == kInput; }
void discardInput(File *) {}
// The warning of a broken document would drown the fuzzer's own reports.
void quiet(const char *) {}

int g_failAt = 0, g_calls = 0;
long g_live = 0;
void *(*g_allocate)(size_t) = nullptr;
void (*g_release)(void *) = nullptr;
void *countedAllocate(size_t size) {
    if (++g_calls == g_failAt) return nullptr;
    void *block = g_allocate(size);
    if (block) ++g_live;
    return block;
}
void countedRelease(void *block) {
    if (block) --g_live;
    g_release(block);
}

void check(bool ok, const char *what) {
    if (ok) return;
    std::fprintf(stderr, "config_fuzz: %s\n", what);
    std::abort();
}

// Whether `text` is whole UTF-8 (the parser delivers nothing else, so a cut that splits a character
// shows here) and fits in `max` bytes.
bool fits(const char *text, size_t max) {
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    size_t length = 0;
    while (p[length]) {
        const unsigned char lead = p[length];
        const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (!n) return false;
        for (size_t i = 1; i < n; ++i)
            if ((p[length + i] & 0xC0) != 0x80) return false;
        length += n;
    }
    return length <= max;
}

void checkBlocks(ConfigEntries<BlockNode> *blocks, TQListCursor *item) {
    for (BlockNode *block = blocks->head; block; block = block->next) {
        check(fits(configName(block), kConfigNameMax), "block name too long or split");
        for (ParameterNode *parameter = block->parameters.head; parameter; parameter = parameter->next) {
            check(fits(configName(parameter), kConfigNameMax) && fits(configValue(parameter), kConfigNameMax),
                  "parameter text too long or split");
            const char *found =
                item ? TQGetServiceLevelItemParam(item, configName(block), configName(parameter))
                     : TQGetConfigParam(configName(block), configName(parameter));
            check(found != nullptr, "a parameter is not found by its own names");
        }
    }
}

void checkTree() {
    ConfigRootNode *root = state().config.root;
    if (!root) {
        check(TQGetConfigParam("a", "b") == nullptr && TQGetBandwidthLevelIterator() == nullptr,
              "queries without a tree");
        return;
    }
    if (root->configuration) checkBlocks(&root->configuration->blocks, nullptr);
    TQListCursor *bandwidth = TQGetBandwidthLevelIterator();
    check((bandwidth != nullptr) == (root->serviceLevels != nullptr), "bandwidth iterator");
    // A level whose name was taken took its boundary too, and a taken boundary is never 0.
    for (; bandwidth && bandwidth->current; listAdvance(bandwidth)) {
        const char *name = TQGetBandwidthLevelName(bandwidth);
        check(fits(name, kConfigLevelMax), "bandwidth level name too long or split");
        check(!*name || TQGetBandwidthLevelBoundary(bandwidth) != 0.0, "bandwidth boundary");
        for (TQListCursor *cpu = TQGetCPULevelIterator(bandwidth); cpu && cpu->current; listAdvance(cpu)) {
            const char *cpuName = TQGetCPULevelName(cpu);
            check(fits(cpuName, kConfigLevelMax), "CPU level name too long or split");
            check(!*cpuName || TQGetCPULevelBoundary(cpu) != 0, "CPU boundary");
            for (TQListCursor *item = TQGetServiceLevelItemIterator(cpu); item && item->current;
                 listAdvance(item)) {
                check(fits(TQGetServiceLevelItemName(item), kConfigLevelMax), "item name too long or split");
                checkBlocks(&static_cast<ServiceLevelItemNode *>(listCurrent(item))->blocks, item);
            }
        }
    }
}

// The input's first bytes as a number must read as the C runtime's strtod reads them in the "C" locale
// (the fuzzer never changes the locale), where that runtime reads numbers as C99 does; some Windows
// runtimes read no hexadecimal or infinity, and there the comparison says nothing.
void checkNumber(const uint8_t *data, size_t size) {
    static const bool c99 = std::strtod("0x10", nullptr) == 16.0 && std::strtod("inf", nullptr) == HUGE_VAL;
    if (!c99) return;
    char text[48];
    size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
    std::memcpy(text, data, n);
    text[n] = 0;
    const double ours = configReadDouble(text), theirs = std::strtod(text, nullptr);
    check(ours == theirs || (std::isnan(ours) && std::isnan(theirs)), "a number reads otherwise than strtod");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!g_allocate) {
        g_allocate = platform().allocate;
        g_release = platform().release;
        platform().allocate = countedAllocate;
        platform().release = countedRelease;
        platform().openFile = openInput;
        platform().readFile = readInput;
        platform().fileSize = inputSize;
        platform().closeFile = closeInput;
        platform().discardFile = discardInput;
        platform().warningOutput = quiet;
    }
    g_data = data;
    g_size = size;
    g_calls = 0;
    g_failAt = size % 8 == 7 ? 1 + data[size / 2] % 128 : 0;
    state().config = {};
    checkNumber(data, size);

    const int32_t result = InitializeXmlConfigModule();

    // Only an empty file or an allocation that fails (the parser's own, or its buffer) fails the load,
    // and a failed load leaves nothing behind.
    if (!result) {
        check(size == 0 ? lastError() == kTQErrorFailure
                        : g_failAt && (lastError() == kTQErrorOutOfMemory ||
                                       lastError() == kTQErrorResourceAllocationError),
              "load result");
        check(!state().config.loaded && !state().config.root, "a failed load left a tree");
    }
    check(state().config.root || g_live == 0, "blocks left after a load without a tree");
    if (result) checkTree();
    ReleaseXmlConfigResources();
    check(g_live == 0, "blocks left after the release");
    return 0;
}
