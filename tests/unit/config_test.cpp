// SPDX-License-Identifier: MIT
// The configuration loader from the inside: LastError, which no export reports, the tree's memory under
// allocation failure (what stays reachable, and that nothing else stays allocated), and the readings of
// texts and numbers.
#include "config/config_tree.h"
#include "api/module_state.h"
#include "support/faults.h"
#include "tqsessionmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace tq;

namespace {

// The document the loader reads, whatever path it asks for.
std::string g_document;
int g_opens = 0;
const std::string &documentPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("tq-config-" + std::to_string(std::random_device{}())))
            .string();
    return path;
}
File *serveDocument(const char *, const char *mode) {
    ++g_opens;
    std::ofstream(documentPath(), std::ios::binary) << g_document;
    return defaultPlatform().openFile(documentPath().c_str(), mode);
}

// Every block of the platform heap that is still allocated.
class LiveBlocks {
  public:
    LiveBlocks() {
        allocate_ = platform().allocate;
        release_ = platform().release;
        platform().allocate = [](size_t size) {
            void *block = allocate_(size);
            if (block) live_.insert(block);
            return block;
        };
        platform().release = [](void *block) {
            live_.erase(block);
            release_(block);
        };
    }
    static size_t count() { return live_.size(); }

  private:
    static inline void *(*allocate_)(size_t) = nullptr;
    static inline void (*release_)(void *) = nullptr;
    static inline std::set<void *> live_;
};

// Every allocation larger than `limit` fails.
class FailLarge {
  public:
    explicit FailLarge(size_t limit) {
        original_ = platform().allocate;
        limit_ = limit;
        platform().allocate = [](size_t size) { return size > limit_ ? nullptr : original_(size); };
    }
    ~FailLarge() { platform().allocate = original_; }

  private:
    static inline void *(*original_)(size_t) = nullptr;
    static inline size_t limit_ = 0;
};

void step(TQListCursor *cursor) {
    cursor->previous = cursor->current;
    cursor->current = cursor->current->next;
}

class ConfigLoader : public ::testing::Test {
  protected:
    void SetUp() override {
        state().config = {};
        platform().openFile = serveDocument;
        g_opens = 0;
    }
    void TearDown() override {
        ReleaseXmlConfigResources();
        state().config = {};
        restoreDefaultPlatform();
        std::error_code ec;
        std::filesystem::remove(documentPath(), ec);
    }
    // A fresh load of `xml`; the warning of a broken document is kept out of the test's output.
    int32_t load(const std::string &xml) {
        ReleaseXmlConfigResources();
        state().config = {};
        g_document = xml;
        ::testing::internal::CaptureStderr();
        int32_t result = InitializeXmlConfigModule();
        ::testing::internal::GetCapturedStderr();
        return result;
    }
    // The next call, with nothing reset.
    static int32_t loadAgain() {
        ::testing::internal::CaptureStderr();
        int32_t result = InitializeXmlConfigModule();
        ::testing::internal::GetCapturedStderr();
        return result;
    }
    static std::string param(const char *block, const char *name) {
        const char *value = TQGetConfigParam(block, name);
        return value ? value : "<null>";
    }
    // The service-level table, and the parameter k.p of every item.
    static std::string levels() {
        TQListCursor *b = TQGetBandwidthLevelIterator();
        if (!b) return "<none>";
        std::string out;
        for (; b->current; step(b)) {
            out += std::string(TQGetBandwidthLevelName(b)) + "[";
            for (TQListCursor *c = TQGetCPULevelIterator(b); c && c->current; step(c)) {
                out += std::string(TQGetCPULevelName(c)) + "{";
                for (TQListCursor *i = TQGetServiceLevelItemIterator(c); i && i->current; step(i)) {
                    const char *p = TQGetServiceLevelItemParam(i, "k", "p");
                    out += std::string(TQGetServiceLevelItemName(i)) + "=" + (p ? p : "<null>") + ";";
                }
                out += "}";
            }
            out += "]";
        }
        return out;
    }

    LiveBlocks blocks;
};

TEST_F(ConfigLoader, FilesThatCannotBeLoadedSetTheirCodeAndLeaveItUnloaded) {
    const std::string good =
        R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK>)"
        R"(</CONFIGURATION></TQCONFIG>)";
    EXPECT_EQ(load(""), 0);
    EXPECT_EQ(lastError(), kTQErrorFailure) << "empty";

    platform().openFile = [](const char *, const char *) -> File * { return nullptr; };
    EXPECT_EQ(load(good), 0);
    EXPECT_EQ(lastError(), kTQErrorResourceAllocationError) << "cannot be opened";
    platform().openFile = serveDocument;

    {
        tqtest::FailAllocation fail(1);
        EXPECT_EQ(load(good), 0);
        EXPECT_EQ(lastError(), kTQErrorResourceAllocationError) << "no parser";
    }
    {
        // The document's buffer is the one large block of a load.
        FailLarge fail(100 * 1024);
        EXPECT_EQ(load(good + std::string(200 * 1024, ' ')), 0);
        EXPECT_EQ(lastError(), kTQErrorOutOfMemory) << "no buffer";
    }

    // A resources folder that leaves no room for the file's name: no shorter path is tried.
    auto moduleFilePath = platform().moduleFilePath;
    platform().moduleFilePath = [](void *, char *out, int size) {
        std::string path = kSeparator + std::string(239, 'd') + kSeparator + "library";
        std::snprintf(out, size_t(size), "%s", path.c_str());
        return int(path.size());
    };
    g_opens = 0;
    EXPECT_EQ(load(good), 0);
    EXPECT_EQ(lastError(), kTQErrorFailure) << "path too long";
    EXPECT_EQ(g_opens, 0);
    platform().moduleFilePath = moduleFilePath;

    EXPECT_FALSE(state().config.loaded);
    EXPECT_EQ(LiveBlocks::count(), 0u);
    EXPECT_EQ(load(good), 1) << "a later call tries again";
    EXPECT_EQ(param("a", "p"), "1");
}

TEST_F(ConfigLoader, EachStartTagLeavesItsCode) {
    struct Case {
        const char *xml;
        int32_t expected;
    } const cases[] = {
        {"<x><CONFIGURATION/></x>", kTQErrorNullPointer},
        {"<x><BLOCK/></x>", kTQErrorNullPointer},
        {"<x><CPU_LEVEL/></x>", kTQErrorNullPointer},
        {"<TQCONFIG><TQCONFIG/></TQCONFIG>", kTQErrorInternalStateError},
        {"<TQCONFIG><BLOCK/></TQCONFIG>", kTQErrorInternalStateError},
        {"<TQCONFIG><SERVICE_LEVELS><BANDWIDTH_LEVEL><BLOCK/></BANDWIDTH_LEVEL></SERVICE_LEVELS></TQCONFIG>",
         kTQErrorInternalStateError},
        {"<TQCONFIG><CONFIGURATION><CONFIGURATION/></CONFIGURATION></TQCONFIG>", kTQErrorFailure},
        {"<TQCONFIG><CONFIGURATION><SERVICE_LEVELS/></CONFIGURATION></TQCONFIG>", kTQErrorFailure},
        {"<TQCONFIG><PARAMETER/></TQCONFIG>", kTQErrorFailure},
        {"<TQCONFIG><BANDWIDTH_LEVEL/></TQCONFIG>", kTQErrorFailure},
        {"<TQCONFIG><SERVICE_LEVELS><SERVICE_LEVEL_ITEM/></SERVICE_LEVELS></TQCONFIG>", kTQErrorFailure},
        {"<TQCONFIG><CONFIGURATION><BLOCK/></CONFIGURATION><TQCONFIG/></TQCONFIG>",
         kTQErrorInternalStateError},
        {"<TQCONFIG><CONFIGURATION><BLOCK/></CONFIGURATION><other/></TQCONFIG>", kTQErrorSuccess},
        {"<TQCONFIG><TQCONFIG/><CONFIGURATION/></TQCONFIG>", kTQErrorNullPointer},
        {"<TQCONFIG><CONFIGURATION><TQCONFIG/><other/></CONFIGURATION></TQCONFIG>",
         kTQErrorInternalStateError},
    };
    for (const auto &c : cases) {
        setLastError(-1);
        EXPECT_EQ(load(c.xml), 1) << c.xml;
        EXPECT_EQ(lastError(), c.expected) << c.xml;
    }
}

TEST_F(ConfigLoader, QueriesSet6ForWhatIsMissingAnd0ForWhatIsNotFound) {
    EXPECT_EQ(TQGetConfigParam("a", "p"), nullptr);
    EXPECT_EQ(lastError(), kTQErrorNullPointer) << "nothing loaded";
    ASSERT_EQ(load(R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK>)"
                   R"(</CONFIGURATION></TQCONFIG>)"),
              1);
    EXPECT_EQ(TQGetBandwidthLevelIterator(), nullptr);
    EXPECT_EQ(lastError(), kTQErrorNullPointer) << "no SERVICE_LEVELS";

    struct Case {
        const char *block, *name;
        bool found;
        int32_t expected;
    } const cases[] = {
        {"A", "P", true, kTQErrorSuccess},          {"a", "q", false, kTQErrorSuccess},
        {"b", "p", false, kTQErrorSuccess},         {nullptr, "p", false, kTQErrorNullPointer},
        {"a", nullptr, false, kTQErrorNullPointer},
    };
    for (const auto &c : cases) {
        setLastError(-1);
        EXPECT_EQ(TQGetConfigParam(c.block, c.name) != nullptr, c.found);
        EXPECT_EQ(lastError(), c.expected);
    }

    ASSERT_EQ(
        load(R"(<TQCONFIG><SERVICE_LEVELS><BANDWIDTH_LEVEL name="b" boundary="1"><CPU_LEVEL name="c")"
             R"( boundary="2"><SERVICE_LEVEL_ITEM name="i"/></CPU_LEVEL></BANDWIDTH_LEVEL></SERVICE_LEVELS>)"
             R"(</TQCONFIG>)"),
        1);
    TQListCursor *b = TQGetBandwidthLevelIterator();
    EXPECT_EQ(lastError(), kTQErrorSuccess);
    TQListCursor *c = TQGetCPULevelIterator(b);
    TQListCursor *i = TQGetServiceLevelItemIterator(c);
    ASSERT_TRUE(b && c && i);
    TQListCursor end{};
    // Each accessor with a good cursor, with none, past the end, and over the wrong level.
    auto check = [&](auto call, TQListCursor *good, TQListCursor *wrong) {
        setLastError(-1);
        call(good);
        EXPECT_EQ(lastError(), kTQErrorSuccess);
        for (TQListCursor *bad : {static_cast<TQListCursor *>(nullptr), &end, wrong}) {
            if (!bad) continue;
            setLastError(-1);
            call(bad);
            EXPECT_EQ(lastError(), kTQErrorNullPointer);
        }
        setLastError(-1);
        call(nullptr);
        EXPECT_EQ(lastError(), kTQErrorNullPointer);
    };
    check([](TQListCursor *x) { TQGetBandwidthLevelName(x); }, c, nullptr);
    check([](TQListCursor *x) { TQGetBandwidthLevelBoundary(x); }, b, c);
    check([](TQListCursor *x) { TQGetCPULevelIterator(x); }, b, i);
    check([](TQListCursor *x) { TQGetCPULevelBoundary(x); }, c, b);
    check([](TQListCursor *x) { TQGetServiceLevelItemIterator(x); }, c, b);
    check([](TQListCursor *x) { TQGetServiceLevelItemParam(x, "k", "p"); }, i, c);
}

// A document of many blocks, so that its nodes need several chunks of the arena: each chunk is asked
// for by the node that no longer fits in the one before.
std::string manyBlocks() {
    std::string xml = "<TQCONFIG><CONFIGURATION>";
    for (int b = 0; b < 1000; ++b) {
        xml += "<BLOCK name=\"b" + std::to_string(b) + "\">";
        for (int p = 0; p < 10; ++p)
            xml += "<PARAMETER name=\"p" + std::to_string(p) + "\" value=\"" + std::to_string(b * 10 + p) +
                   "\"/>";
        xml += "</BLOCK>";
    }
    return xml + "</CONFIGURATION></TQCONFIG>";
}

// The general parameters in file order, one line per block ("b/") and per parameter ("b/p=v").
std::vector<std::string> configurationLines() {
    std::vector<std::string> lines;
    ConfigRootNode *root = state().config.root;
    if (!root || !root->configuration) return lines;
    for (BlockNode *b = root->configuration->blocks.head; b; b = b->next) {
        const std::string block = configName(b);
        lines.push_back(block + "/");
        for (ParameterNode *p = b->parameters.head; p; p = p->next)
            lines.push_back(block + "/" + configName(p) + "=" + configValue(p));
    }
    return lines;
}

// The Nth request for a chunk of the arena fails; every other allocation is served.
class FailChunk {
  public:
    explicit FailChunk(int n) {
        original_ = platform().allocate;
        failing_ = n;
        requests_ = 0;
        platform().allocate = [](size_t size) -> void * {
            if (size == kConfigChunkBytes && ++requests_ == failing_) return nullptr;
            return original_(size);
        };
    }
    ~FailChunk() { platform().allocate = original_; }
    static int requests() { return requests_; }

  private:
    static inline void *(*original_)(size_t) = nullptr;
    static inline int failing_ = 0, requests_ = 0;
};

// A node whose memory cannot be had is skipped, and so are the children that its absence leaves in the
// wrong place: the tree is the whole one less that node, or less that block and its parameters.
TEST_F(ConfigLoader, ANodeWithoutMemoryIsSkippedAndTheRestLoads) {
    const std::string document = manyBlocks();
    int requests;
    {
        FailChunk count(-1);
        ASSERT_EQ(load(document), 1);
        requests = FailChunk::requests();
    }
    const std::vector<std::string> whole = configurationLines();
    ASSERT_EQ(whole.size(), 11000u);
    ASSERT_GE(requests, 3) << "the document should span several chunks";

    {
        FailChunk fail(1);
        ASSERT_EQ(load(document), 1);
    }
    EXPECT_EQ(state().config.root, nullptr) << "the root was skipped, and all below it with it";
    EXPECT_EQ(LiveBlocks::count(), 0u);

    for (int failing = 2; failing <= requests; ++failing) {
        {
            FailChunk fail(failing);
            ASSERT_EQ(load(document), 1);
        }
        const std::vector<std::string> lines = configurationLines();
        size_t at = 0;
        while (at < lines.size() && lines[at] == whole[at])
            ++at;
        ASSERT_LT(at, whole.size()) << "chunk " << failing;
        // A skipped block takes its parameters with it; a skipped parameter goes alone.
        size_t missing = 1;
        if (whole[at].back() == '/')
            while (at + missing < whole.size() && whole[at + missing].rfind(whole[at], 0) == 0)
                ++missing;
        ASSERT_EQ(lines.size(), whole.size() - missing) << "chunk " << failing << " at " << whole[at];
        EXPECT_TRUE(std::equal(lines.begin() + long(at), lines.end(), whole.begin() + long(at + missing)))
            << "chunk " << failing << " at " << whole[at];
        ReleaseXmlConfigResources();
        EXPECT_EQ(LiveBlocks::count(), 0u) << "chunk " << failing;
    }
}

// Whichever allocation fails, in complete and in broken documents, the load either takes what it can
// or, when the parser itself ran out, loads nothing and can be tried again; nothing stays allocated
// that the tree does not hold.
TEST_F(ConfigLoader, NoAllocationFailureLeaksOrBreaksTheTree) {
    const std::string complete =
        R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/><BLOCK name="x"/></BLOCK>)"
        R"(</CONFIGURATION><CONFIGURATION><BLOCK name="k"><PARAMETER name="p" value="2"/></BLOCK></CONFIGURATION>)"
        R"(<SERVICE_LEVELS><BANDWIDTH_LEVEL name="b" boundary="1"><CPU_LEVEL name="c" boundary="2">)"
        R"(<SERVICE_LEVEL_ITEM name="i"><BLOCK name="k"><PARAMETER name="p" value="1"/></BLOCK></SERVICE_LEVEL_ITEM>)"
        R"(</CPU_LEVEL></BANDWIDTH_LEVEL></SERVICE_LEVELS></TQCONFIG>)";
    const std::string documents[] = {
        complete, complete.substr(0, complete.find("</SERVICE_LEVEL_ITEM>")), // cut off with every level open
        "<x>" + complete + complete + "</x>", // a second root replaces the first
    };
    int abandonedParses = 0;
    for (const std::string &document : documents) {
        for (int failing = 1;; ++failing) {
            int allocations;
            int32_t result;
            {
                tqtest::FailAllocation fail(failing);
                result = load(document);
                allocations = fail.calls();
            }
            if (result == 0) {
                EXPECT_TRUE(lastError() == kTQErrorOutOfMemory ||
                            lastError() == kTQErrorResourceAllocationError)
                    << lastError();
                EXPECT_FALSE(state().config.loaded);
                EXPECT_EQ(state().config.root, nullptr);
                abandonedParses += failing > 1 && lastError() == kTQErrorOutOfMemory;
                // Nothing was loaded, so the next call reads the file again.
                EXPECT_EQ(loadAgain(), 1);
                EXPECT_TRUE(state().config.loaded);
                if (document == complete) {
                    EXPECT_EQ(param("k", "p"), "2");
                }
            }
            levels();
            param("k", "p");
            ReleaseXmlConfigResources();
            ASSERT_EQ(LiveBlocks::count(), 0u) << "allocation " << failing << " failing in " << document;
            if (allocations < failing) break;
        }
    }
    EXPECT_GT(abandonedParses, 0) << "the parser never ran out of memory while it parsed";
}

TEST_F(ConfigLoader, WhatNothingCanReachIsFreedWhenTheLoadEnds) {
    const std::string tqconfig =
        R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION>)"
        R"(<SERVICE_LEVELS><BANDWIDTH_LEVEL name="b" boundary="1"/></SERVICE_LEVELS>)";
    for (const std::string &unpublished : std::vector<std::string>{
             tqconfig, "<x>" + tqconfig, "<settings><CONFIGURATION/></settings>", "<TQCONFIG><BLOCK"}) {
        ASSERT_EQ(load(unpublished), 1) << unpublished;
        EXPECT_EQ(state().config.root, nullptr) << unpublished;
        EXPECT_EQ(LiveBlocks::count(), 0u) << unpublished;
    }
    ASSERT_EQ(load(tqconfig + "</TQCONFIG>"), 1);
    EXPECT_GT(LiveBlocks::count(), 0u);
    ReleaseXmlConfigResources();
    EXPECT_EQ(LiveBlocks::count(), 0u);
}

TEST(ConfigTexts, CutsKeepWholeCharacters) {
    struct Case {
        std::string text;
        size_t max, expected;
    } const cases[] = {
        {"abc", 3, 3},
        {"abcd", 3, 3},
        {"ab\xC3\xA9", 3, 2},    // a two-byte character across the limit
        {"ab\xC3\xA9", 4, 4},    // ending on it
        {"a\xE2\x82\xAC", 3, 1}, // three bytes, cut after the first or the second
        {"a\xE2\x82\xAC", 2, 1},
        {"\xF0\x9F\x98\x80z", 3, 0}, // four bytes: nothing of it stays
        {"\xF0\x9F\x98\x80z", 4, 4},
        {"ab\xC3\xA9z", 4, 4},           // the limit falls before an ASCII byte
        {"a\x80\x80\x80\x80\x80", 3, 3}, // no UTF-8: cut at the limit
    };
    for (const Case &c : cases)
        EXPECT_EQ(configCutLength(c.text.c_str(), c.max), c.expected) << c.text << " at " << c.max;
}

TEST(ConfigTexts, NumbersReadAsTheCLocaleReadsThem) {
    struct Case {
        const char *text;
        double expected;
    } const cases[] = {
        {"56.5", 56.5},
        {" \t\n+2.5e3kb", 2500},
        {"-0.125", -0.125},
        {".5", 0.5},
        {"5.", 5},
        {"1e", 1},
        {"1e+", 1},
        {"0x1.8p4", 24},
        {"-0X10", -16},
        {"0x", 0},
        {"0xg", 0},
        {"abc", 0},
        {"", 0},
        {"+-5", 0},
        {"--5", 0},
        {"- 5", 0},
        {"5,5", 5},
        {"1e-999", 0},
        {"-1e-999", 0},
        {"0.000e999", 0},
        {"1e308", 1e308},
        {"0.0001e312", 1e308},
        // An exponent with two signs is no exponent.
        {"0x18p+-6666a", 24},
        {"2e-+3", 2},
        {"0x1P-", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(configReadDouble(c.text), c.expected) << c.text;
    for (const char *huge :
         {"1e999", "123456789e305", "0x1p9999", "1e99999999999999999999", "INF", "infinity"})
        EXPECT_EQ(configReadDouble(huge), HUGE_VAL) << huge;
    EXPECT_EQ(configReadDouble("-1e999"), -HUGE_VAL);
    EXPECT_TRUE(std::isnan(configReadDouble("nan")));
}

} // namespace
