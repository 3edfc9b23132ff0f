// SPDX-License-Identifier: MIT
// The transfer table with a clock the test controls, its slots after a removal, and the movie queue when
// memory runs out.
#include "api/module_state.h"
#include "sessions/registry.h"
#include "support/controls.h"
#include "support/faults.h"
#include "support/host_fixture.h"
#include "transfers/movie_queue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using tqtest::ContextRecorder;
using tqtest::ControlRecorder;
using tqtest::EventRecorder;

constexpr TQWindow kPlayer = 0x101;

uint32_t g_now;
uint32_t testClock() { return g_now; }

class TransferTable : public ::testing::Test {
  protected:
    void SetUp() override {
        // Nothing here may reach the user's real folders.
        tq::platform().documentsFolder = [](char *) { return 0; };
        tq::platform().clockMilliseconds = testClock;
        ASSERT_TRUE(tq::sessionRegistryCreate());
        tq::movieQueueCreate();
        ASSERT_EQ(kTQErrorSuccess, TQCreateSession(5, kPlayer, 0x102, "me", "bob"));
        ASSERT_EQ(kTQErrorSuccess, ControlRecorder::attach(TQHostGetOps, TQHostSetOps, kPlayer));
        EventRecorder::reset();
        ControlRecorder::reset();
        ContextRecorder::reset();
        TQInstallEventProc(&EventRecorder::proc);
    }
    void TearDown() override {
        TQInstallEventProc(nullptr);
        tq::movieQueueDestroy();
        tq::sessionRegistryDestroy();
        tq::state().transfers = {};
        tq::restoreDefaultPlatform();
    }
};

// Rate: 0 at the first report, -1 within the same millisecond, then bytes per second from the bytes
// counted before the report; the clock may wrap between two reports.
TEST_F(TransferTable, RateFromTheClock) {
    ControlRecorder::answer = [](uint32_t, ControlMessage *m) {
        TQ_MESSAGE_CONTEXT(m) = &ContextRecorder::context;
        return intptr_t(0);
    };
    struct Step {
        uint32_t advance;
        int32_t progressValue, bytes, rate, percentage;
    } const steps[] = {
        {0, 1, 500, 0, 25},      // starts the clock
        {0, 0, 0, -1, 25},       // no time has passed
        {250, 2, 100, 2000, 30}, // 500 bytes in 250 ms
        {1, 3, 0, 2390, 30},     // 600 bytes since the first report, 251 ms ago
    };
    for (uint32_t start : {1000u, 0xFFFFFF9Cu /* wraps between the first and the third report */}) {
        SCOPED_TRACE(start);
        g_now = start;
        EventRecorder::events.clear();
        ContextRecorder::calls.clear();
        ContextRecorder::context.bytesReceived = 0;
        ASSERT_EQ(kTQErrorSuccess, TQRegisterFile("bob", "r.mov", 2000, 0, 0, 0));
        for (const Step &s : steps) {
            g_now += s.advance;
            TQFileTransferProgress("r.mov", s.progressValue, s.bytes);
            ASSERT_FALSE(EventRecorder::events.empty());
            const HostEvent &e = EventRecorder::events.back();
            EXPECT_EQ(kTQEventTransferProgress, e.eventCode);
            EXPECT_EQ(s.rate, e.word12);
            EXPECT_EQ(s.percentage, e.word8.i);
        }
        EXPECT_EQ(start, tq::state().transfers.slots[0].startTime);
        EXPECT_EQ(600, ContextRecorder::context.bytesReceived);
        // Progress value 0 makes no callback; the others come before the counters move.
        ASSERT_EQ(4u, ContextRecorder::calls.size()); // started and three reports
        EXPECT_EQ(0, ContextRecorder::calls[1].bytesReceived);
        EXPECT_EQ(500, ContextRecorder::calls[2].bytesReceived);
        EXPECT_EQ(3, ContextRecorder::calls[3].progressValue);
        ASSERT_EQ(kTQErrorSuccess, TQUnregisterFile("r.mov"));
    }
}

TEST_F(TransferTable, RemovalShiftsLaterEntriesDownAndClearsTheLastSlot) {
    for (const char *n : {"A.mov", "B.mov", "C.mov", "D.mov"})
        ASSERT_EQ(kTQErrorSuccess, TQRegisterFile("bob", n, 10, 1, 0, 0));
    TQFileTransferProgress("D.mov", 1, 4);
    ASSERT_EQ(kTQErrorSuccess, TQUnregisterFile("B.mov"));
    const tq::TransferTable &t = tq::state().transfers;
    ASSERT_EQ(3, t.count);
    EXPECT_STREQ("A.mov", t.slots[0].fileName);
    EXPECT_STREQ("C.mov", t.slots[1].fileName);
    EXPECT_STREQ("D.mov", t.slots[2].fileName);
    EXPECT_EQ(4, t.slots[2].bytesDone);
    const tq::TransferEntry zero{};
    EXPECT_EQ(0, std::memcmp(&zero, &t.slots[3], sizeof zero));
}

TEST_F(TransferTable, FullTableChangesNothing) {
    for (int i = 0; i < 19; ++i) {
        std::string n = "f" + std::to_string(i) + ".mov";
        ASSERT_EQ(kTQErrorSuccess, TQRegisterFile("bob", n.c_str(), 10, 1, 0, 0));
    }
    tq::TransferTable before = tq::state().transfers;
    EXPECT_EQ(kTQErrorResourceUnavailable, TQRegisterFile("bob", "late.mov", 10, 0, 0, 0));
    EXPECT_EQ(0, std::memcmp(&before, &tq::state().transfers, sizeof before));
    EXPECT_EQ(19, tq::state().transfers.count);
}

// Allocation fails for the item, then for the list node: 10 both times, and nothing stays allocated.
TEST_F(TransferTable, QueueWithoutMemoryLosesNothing) {
    static int releases;
    tq::platform().release = [](void *block) {
        if (block) ++releases;
        std::free(block);
    };
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        releases = 0;
        tqtest::FailAllocation fail(n);
        EXPECT_EQ(kTQErrorResourceUnavailable, TQAddToMainMovieQueue(5, "m.mov", 0));
        EXPECT_EQ(fail.calls() - 1, releases) << "every block that was allocated is released";
        EXPECT_EQ(0, tq::listCount(tq::state().queue.list));
    }
    EXPECT_EQ(kTQErrorSuccess, TQAddToMainMovieQueue(5, "m.mov", 0));
    TQPlayQueuedMovies(5);
    EXPECT_EQ(1u, ControlRecorder::seen.size());
}

} // namespace
