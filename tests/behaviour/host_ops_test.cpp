// SPDX-License-Identifier: MIT
// The host's operations record: what a record of another size installs and reads back, the context every
// procedure receives, and a host that replaces its record from inside one of its own procedures.
#include "support/host_fixture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace tqtest;

namespace {

constexpr TQWindow kPlayer = 0x101;

struct Call {
    void *context;
    std::string what;
    uint32_t control;
};
std::vector<Call> g_calls;
std::function<void()> g_during; // runs inside the next control call, then is cleared

intptr_t TQ_CALL control(void *context, uint32_t handle, uint32_t, uintptr_t, intptr_t) {
    g_calls.push_back({context, "control", handle});
    if (auto during = std::move(g_during)) {
        g_during = nullptr;
        during();
    }
    return 0;
}
intptr_t TQ_CALL otherControl(void *context, uint32_t handle, uint32_t, uintptr_t, intptr_t) {
    g_calls.push_back({context, "other control", handle});
    return 0;
}
int32_t TQ_CALL fileDialog(void *context, TQFileDialog *) {
    g_calls.push_back({context, "dialog", 0});
    return 0;
}
int32_t TQ_CALL messageBox(void *context, TQWindow, const char *, const char *, uint32_t) {
    g_calls.push_back({context, "box", 0});
    return TQ_IDOK;
}
void TQ_CALL debugOutput(void *context, const char *) { g_calls.push_back({context, "debug", 0}); }

int g_first, g_second;

TQHostOps fullOps(void *context) {
    TQHostOps ops{};
    ops.size = sizeof ops;
    ops.context = context;
    ops.control = control;
    ops.fileDialog = fileDialog;
    ops.messageBox = messageBox;
    ops.debugOutput = debugOutput;
    return ops;
}

// A record as a newer host's headers might declare it: fields this library does not know follow.
struct NewerOps {
    TQHostOps ops;
    void *later[3];
};

class HostOps : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        g_calls.clear();
        g_during = nullptr;
    }
    TQHostOps installed() {
        TQHostOps ops;
        std::memset(&ops, 0x5a, sizeof ops);
        ops.size = sizeof ops;
        EXPECT_EQ(tq.TQHostGetOps(&ops), kTQErrorSuccess);
        return ops;
    }
    // Queues `count` movies of session 5 and plays them: one control message to the player each.
    void playMovies(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(tq.TQAddToMainMovieQueue(5, ("m" + std::to_string(i) + ".mov").c_str(), 0),
                      kTQErrorSuccess);
        tq.TQPlayQueuedMovies(5);
    }
};

TEST_F(HostOps, SizeDecidesWhichFieldsAreTaken) {
    struct Case {
        uint32_t size;
        int32_t result;
        bool control, fileDialog, debugOutput; // installed afterwards
    };
    const uint32_t full = sizeof(TQHostOps);
    const Case cases[] = {
        {0, kTQErrorNullPointer, true, true, true}, // refused: what was installed stays
        {3, kTQErrorNullPointer, true, true, true},
        {4, kTQErrorSuccess, false, false, false},
        {uint32_t(offsetof(TQHostOps, fileDialog)), kTQErrorSuccess, true, false, false},
        {uint32_t(offsetof(TQHostOps, fileDialog) + 1), kTQErrorSuccess, true, false,
         false},                                                                          // a field in part
        {uint32_t(offsetof(TQHostOps, debugOutput)), kTQErrorSuccess, true, true, false}, // an older host
        {full, kTQErrorSuccess, true, true, true},
        {uint32_t(sizeof(NewerOps)), kTQErrorSuccess, true, true, true}, // a newer host
    };
    for (const Case &c : cases) {
        TQHostOps before = fullOps(&g_first);
        ASSERT_EQ(tq.TQHostSetOps(&before), kTQErrorSuccess);
        NewerOps record{fullOps(&g_second), {&g_first, &g_first, &g_first}};
        record.ops.size = c.size;
        EXPECT_EQ(tq.TQHostSetOps(&record.ops), c.result) << c.size;
        TQHostOps now = installed();
        EXPECT_EQ(now.control != nullptr, c.control) << c.size;
        EXPECT_EQ(now.fileDialog != nullptr, c.fileDialog) << c.size;
        EXPECT_EQ(now.debugOutput != nullptr, c.debugOutput) << c.size;
        if (c.result == kTQErrorSuccess && c.size >= offsetof(TQHostOps, control)) {
            EXPECT_EQ(now.context, &g_second) << c.size;
        }
    }
    EXPECT_EQ(tq.TQHostSetOps(nullptr), kTQErrorSuccess);
    TQHostOps none = installed();
    EXPECT_EQ(none.context, nullptr);
    EXPECT_EQ(none.control, nullptr);
    EXPECT_EQ(none.debugOutput, nullptr);
}

TEST_F(HostOps, ReadingBackWritesOnlyWhatTheCallersSizeCovers) {
    TQHostOps ops = fullOps(&g_first);
    ASSERT_EQ(tq.TQHostSetOps(&ops), kTQErrorSuccess);

    EXPECT_EQ(tq.TQHostGetOps(nullptr), kTQErrorNullPointer);
    TQHostOps tiny;
    std::memset(&tiny, 0x5a, sizeof tiny);
    tiny.size = 3;
    EXPECT_EQ(tq.TQHostGetOps(&tiny), kTQErrorNullPointer);
    EXPECT_EQ(tiny.size, 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tiny.context) & 0xff, 0x5au) << "nothing written";

    // An older host's record, up to the control procedure: the dialog field behind it stays untouched.
    TQHostOps older;
    std::memset(&older, 0x5a, sizeof older);
    older.size = uint32_t(offsetof(TQHostOps, fileDialog));
    ASSERT_EQ(tq.TQHostGetOps(&older), kTQErrorSuccess);
    EXPECT_EQ(older.size, uint32_t(offsetof(TQHostOps, fileDialog)));
    EXPECT_EQ(older.context, &g_first);
    EXPECT_EQ(older.control, &control);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(older.fileDialog) & 0xff, 0x5au);

    // A newer host's record: its own fields past ours keep what it put there.
    NewerOps newer{};
    newer.ops.size = sizeof newer;
    newer.later[0] = &g_second;
    ASSERT_EQ(tq.TQHostGetOps(&newer.ops), kTQErrorSuccess);
    EXPECT_EQ(newer.ops.size, uint32_t(sizeof newer));
    EXPECT_EQ(newer.ops.debugOutput, &debugOutput);
    EXPECT_EQ(newer.later[0], &g_second);
}

TEST_F(HostOps, EveryProcedureReceivesTheContext) {
    TQHostOps ops = fullOps(&g_first);
    ASSERT_EQ(tq.TQHostSetOps(&ops), kTQErrorSuccess);
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(5, kPlayer, 0, "me", "bob"), kTQErrorSuccess);
    playMovies(1);
    char destination[260], folder[260] = "";
    tq.TQImportFileToLiveDir(5, kPlayer, destination, sizeof destination, folder, sizeof folder, 0);
    tq.CloseSessionManager();
    fs::remove_all(fs::u8path(moduleLumo())); // start-up fails with one debug line
    EXPECT_EQ(tq.InitSessionManager(), kTQErrorFailure);
    ASSERT_GE(g_calls.size(), 3u);
    std::vector<std::string> what;
    for (const Call &c : g_calls) {
        EXPECT_EQ(c.context, &g_first) << c.what;
        what.push_back(c.what);
    }
    EXPECT_EQ(what.back(), "debug");
    EXPECT_NE(std::find(what.begin(), what.end(), "control"), what.end());
    EXPECT_NE(std::find(what.begin(), what.end(), "dialog"), what.end());
    tq.CloseSessionManager();
}

// A procedure that installs another record finishes as it began; the next call out takes the new one, and
// a record of nulls gives the controls back to the platform, where the message reaches nothing.
TEST_F(HostOps, ARecordReplacedFromInsideAProcedureTakesEffectWithTheNextCall) {
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(5, kPlayer, 0, "me", "bob"), kTQErrorSuccess);
    TQHostOps first = fullOps(&g_first);
    first.debugOutput = nullptr; // the queue's lines would come between the control calls
    ASSERT_EQ(tq.TQHostSetOps(&first), kTQErrorSuccess);
    Library *lib = &tq;
    g_during = [lib] {
        TQHostOps second = fullOps(&g_second);
        second.control = otherControl;
        second.debugOutput = nullptr;
        EXPECT_EQ(lib->TQHostSetOps(&second), kTQErrorSuccess);
        std::memset(&second, 0, sizeof second); // the library keeps its own copy
    };
    playMovies(2);
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].what, "control");
    EXPECT_EQ(g_calls[0].context, &g_first);
    for (size_t i = 1; i < g_calls.size(); ++i) {
        EXPECT_EQ(g_calls[i].what, "other control") << i;
        EXPECT_EQ(g_calls[i].context, &g_second) << i;
    }
    EXPECT_EQ(g_calls.back().control, kPlayer);

    g_calls.clear();
    TQHostOps third = fullOps(&g_first);
    third.debugOutput = nullptr;
    ASSERT_EQ(tq.TQHostSetOps(&third), kTQErrorSuccess);
    g_during = [lib] { lib->TQHostSetOps(nullptr); };
    playMovies(2);
    ASSERT_EQ(g_calls.size(), 1u) << "the second message went to the platform";
    tq.CloseSessionManager();
}

} // namespace
