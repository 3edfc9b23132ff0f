// The configuration loader from the inside: LastError, which no export reports, and the tree's memory
// under allocation failure: what stays reachable, and that nothing else stays allocated.
#include "config/config_tree.h"
#include "core/module_state.h"
#include "support/faults.h"
#include "tqsessionmanager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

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

// Allocations in order: the file's buffer, then per accepted element its node, its own list (when it
// has one) and its place in the parent's list. A node that cannot be allocated is skipped, so its
// children are judged by the node that is open; one that lacks its list or its place keeps its
// children out of the tree.
TEST_F(ConfigLoader, AllocationFailureOnEveryNodeKind) {
    const std::string configuration =
        R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/><BLOCK name="inner">)"
        R"(<PARAMETER name="q" value="2"/></BLOCK></BLOCK><BLOCK name="b"><PARAMETER name="r" value="3"/></BLOCK>)"
        R"(</CONFIGURATION></TQCONFIG>)";
    struct ConfigurationCase {
        int failing;
        const char *what, *ap, *aq, *innerq, *br;
    } const configurationCases[] = {
        {0, "nothing fails", "1", "2", "<null>", "3"},
        {2, "root", "<null>", "<null>", "<null>", "<null>"},
        {3, "CONFIGURATION", "<null>", "<null>", "<null>", "<null>"},
        {4, "CONFIGURATION's list", "<null>", "<null>", "<null>", "<null>"},
        {5, "BLOCK", "<null>", "<null>", "2", "3"},
        {6, "BLOCK's list", "<null>", "<null>", "<null>", "3"},
        {7, "BLOCK's place", "<null>", "<null>", "<null>", "3"},
        {8, "PARAMETER", "<null>", "2", "<null>", "3"},
        {9, "PARAMETER's place", "<null>", "2", "<null>", "3"},
        {12, "a later BLOCK", "1", "2", "<null>", "<null>"},
        {14, "a later BLOCK's place", "1", "2", "<null>", "<null>"},
    };
    for (const auto &c : configurationCases) {
        {
            tqtest::FailAllocation fail(c.failing ? c.failing : -1);
            ASSERT_EQ(load(configuration), 1) << c.what;
        }
        EXPECT_EQ(param("a", "p"), c.ap) << c.what;
        EXPECT_EQ(param("a", "q"), c.aq) << c.what;
        EXPECT_EQ(param("inner", "q"), c.innerq) << c.what;
        EXPECT_EQ(param("b", "r"), c.br) << c.what;
        ReleaseXmlConfigResources();
        EXPECT_EQ(LiveBlocks::count(), 0u) << c.what;
    }

    const std::string serviceLevels =
        R"(<TQCONFIG><SERVICE_LEVELS><BANDWIDTH_LEVEL name="b" boundary="1"><CPU_LEVEL name="c" boundary="2">)"
        R"(<SERVICE_LEVEL_ITEM name="i"><BLOCK name="k"><PARAMETER name="p" value="1"/></BLOCK></SERVICE_LEVEL_ITEM>)"
        R"(</CPU_LEVEL></BANDWIDTH_LEVEL><BANDWIDTH_LEVEL name="b2" boundary="3"/></SERVICE_LEVELS></TQCONFIG>)";
    struct LevelsCase {
        int failing;
        const char *what, *levels;
    } const levelCases[] = {
        {0, "nothing fails", "b[c{i=1;}]b2[]"},
        {3, "SERVICE_LEVELS", "<none>"},
        {4, "SERVICE_LEVELS' list", "<none>"},
        {5, "BANDWIDTH_LEVEL", "b2[]"},
        {6, "BANDWIDTH_LEVEL's list", "b2[]"},
        {7, "BANDWIDTH_LEVEL's place", "b2[]"},
        {8, "CPU_LEVEL", "b[]b2[]"},
        {9, "CPU_LEVEL's list", "b[]b2[]"},
        {10, "CPU_LEVEL's place", "b[]b2[]"},
        {11, "SERVICE_LEVEL_ITEM", "b[c{}]b2[]"},
        {12, "SERVICE_LEVEL_ITEM's list", "b[c{}]b2[]"},
        {13, "SERVICE_LEVEL_ITEM's place", "b[c{}]b2[]"},
        {14, "the item's BLOCK", "b[c{i=<null>;}]b2[]"},
        {15, "the item's BLOCK's list", "b[c{i=<null>;}]b2[]"},
        {16, "the item's BLOCK's place", "b[c{i=<null>;}]b2[]"},
        {17, "the item's PARAMETER", "b[c{i=<null>;}]b2[]"},
        {18, "the item's PARAMETER's place", "b[c{i=<null>;}]b2[]"},
        {19, "a later BANDWIDTH_LEVEL", "b[c{i=1;}]"},
        {21, "a later BANDWIDTH_LEVEL's place", "b[c{i=1;}]"},
    };
    for (const auto &c : levelCases) {
        {
            tqtest::FailAllocation fail(c.failing ? c.failing : -1);
            ASSERT_EQ(load(serviceLevels), 1) << c.what;
        }
        EXPECT_EQ(levels(), c.levels) << c.what;
        ReleaseXmlConfigResources();
        EXPECT_EQ(LiveBlocks::count(), 0u) << c.what;
    }
}

// Whichever allocation fails, in complete and in broken documents, the load takes what it can and
// every node it made is either in the tree or already freed.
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
    for (const std::string &document : documents) {
        for (int failing = 1;; ++failing) {
            int allocations;
            {
                tqtest::FailAllocation fail(failing);
                int32_t result = load(document);
                allocations = fail.calls();
                EXPECT_EQ(result, failing == 1 ? 0 : 1);
            }
            levels();
            param("k", "p");
            ReleaseXmlConfigResources();
            ASSERT_EQ(LiveBlocks::count(), 0u) << "allocation " << failing << " failing in " << document;
            if (allocations < failing) break;
        }
    }
}

TEST_F(ConfigLoader, WhatNothingCanReachIsFreedWhenTheLoadEnds) {
    const std::string first =
        R"(<CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION>)"
        R"(<SERVICE_LEVELS><BANDWIDTH_LEVEL name="b" boundary="1"/></SERVICE_LEVELS>)";
    const std::string second = R"(<CONFIGURATION><BLOCK name="k"/></CONFIGURATION><SERVICE_LEVELS/>)";
    ASSERT_EQ(load("<TQCONFIG>" + second + "</TQCONFIG>"), 1);
    const size_t alone = LiveBlocks::count();
    ASSERT_GT(alone, 0u);

    ASSERT_EQ(load("<TQCONFIG>" + first + second + "</TQCONFIG>"), 1);
    EXPECT_EQ(LiveBlocks::count(), alone) << "replaced CONFIGURATION and SERVICE_LEVELS";
    ASSERT_EQ(load("<x><TQCONFIG>" + first + "</TQCONFIG><TQCONFIG>" + second + "</TQCONFIG></x>"), 1);
    EXPECT_EQ(LiveBlocks::count(), alone) << "a replaced root";
    ASSERT_EQ(load("<x><TQCONFIG>" + second + "</TQCONFIG><TQCONFIG>" + first), 1);
    EXPECT_EQ(LiveBlocks::count(), alone) << "a root never closed";
    EXPECT_EQ(param("k", "p"), "<null>");
    EXPECT_EQ(lastError(), kTQErrorSuccess) << "the published root is the closed one";
}

} // namespace
