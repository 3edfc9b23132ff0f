// SPDX-License-Identifier: MIT
// Video controls made the way the platform makes them: on Windows real windows, so that the control
// message, the context a control hands back and the queued movies travel through the window system.
#include "support/controls.h"
#include "support/host_fixture.h"

#include <memory>

namespace tqtest {
namespace {

// Checks that a transfer and a queued picture reach real player and recorder controls with the
// right contents. Each test creates a session, triggers the library through its exports, then
// reads what the static recorders collected: ControlRecorder the control messages, ContextRecorder
// the calls made through a returned context, EventRecorder the host events. The first two are
// reset before start-up, and the controls live between the base SetUp and the base TearDown
// because they are built on tq.
class ControlWindows : public StartedHostTest {
  protected:
    void beforeStart() override {
        ControlRecorder::reset();
        ContextRecorder::reset();
    }
    void SetUp() override {
        StartedHostTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it is tested here before
        // tq is used.
        if (HasFatalFailure()) return;
        tq.TQInstallEventProc(&EventRecorder::proc);
        player = std::make_unique<TestControl>(tq);
        recorder = std::make_unique<TestControl>(tq);
        ASSERT_NE(0u, player->handle());
        ASSERT_NE(0u, recorder->handle());
    }
    void TearDown() override {
        player.reset();
        recorder.reset();
        StartedHostTest::TearDown();
    }

    std::unique_ptr<TestControl> player, recorder;
};

TEST_F(ControlWindows, TransferReachesTheControlAndFollowsTheContextItHandsBack) {
    ASSERT_EQ(kTQErrorSuccess, tq.TQCreateSession(5, player->handle(), recorder->handle(), "me", "bob"));
    // The control answers once and leaves its context in the message. The later steps go to that
    // context, which is why one message is seen but three context calls.
    ControlRecorder::answer = [](uint32_t, ControlMessage *m) {
        TQ_MESSAGE_CONTEXT(m) = &ContextRecorder::context;
        return intptr_t(0);
    };
    std::string name = join({documents, "a.mov"});
    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", name.c_str(), 100, 0, 1, 0));
    tq.TQFileTransferProgress(name.c_str(), 1, 60);
    ASSERT_EQ(kTQErrorSuccess, tq.TQUnregisterFile(name.c_str()));

    ASSERT_EQ(1u, ControlRecorder::seen.size());
    const SeenMessage &m = ControlRecorder::seen[0];
    EXPECT_EQ(recorder->handle(), m.control) << "local 1 picks the recorder";
    EXPECT_EQ(TQ_CONTROL_MESSAGE, m.message);
    EXPECT_EQ(0u, m.wParam);
    EXPECT_EQ(name, m.fileName);
    EXPECT_EQ(1, m.kind);
    EXPECT_EQ(0, m.complete);
    ASSERT_EQ(3u, ContextRecorder::calls.size());
    EXPECT_EQ("started", ContextRecorder::calls[0].what);
    EXPECT_EQ("progress", ContextRecorder::calls[1].what);
    EXPECT_EQ(60, ContextRecorder::calls[1].byteCount);
    EXPECT_EQ("finished", ContextRecorder::calls[2].what);
    EXPECT_EQ(1, ContextRecorder::context.done);
    ASSERT_EQ(3u, EventRecorder::events.size());
    EXPECT_EQ(&ContextRecorder::context, TQ_EVENT_CONTEXT(&EventRecorder::events[2]));
}

TEST_F(ControlWindows, QueuedPictureReachesItsWindowOnceTheSessionHasBoth) {
    ASSERT_EQ(kTQErrorSuccess, tq.TQCreateSession(6, 0, 0, "me", "bob"));
    std::string name = join({documents, "b.jpg"});
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(6, name.c_str(), 0));
    // The picture was queued while both handles were 0. Giving only the player must keep it
    // waiting; the next call adds the recorder and releases it to the player.
    tq.TQSetSessionParams(6, player->handle(), 0, nullptr, nullptr);
    EXPECT_TRUE(ControlRecorder::seen.empty()) << "one control is not enough";
    tq.TQSetSessionParams(6, player->handle(), recorder->handle(), nullptr, nullptr);

    ASSERT_EQ(1u, ControlRecorder::seen.size());
    EXPECT_EQ(player->handle(), ControlRecorder::seen[0].control);
    EXPECT_EQ(name, ControlRecorder::seen[0].fileName);
    EXPECT_EQ(2, ControlRecorder::seen[0].kind);
    EXPECT_EQ(1, ControlRecorder::seen[0].complete);
    // The session is found through the recorder too, although the picture went to the player.
    EXPECT_EQ(6, tq.smGetSessionContainingVideoControl(recorder->handle()));
}

} // namespace
} // namespace tqtest
