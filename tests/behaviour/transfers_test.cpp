// SPDX-License-Identifier: MIT
// File transfers and the movie queue as a host drives them: registration, progress and the end of a
// transfer with the host events they raise, the control messages and context callbacks, and the queue
// that holds finished files until their control exists.
#include "support/controls.h"
#include "support/host_fixture.h"

#include <cstring>
#include <functional>
#include <sstream>

namespace tqtest {
namespace {

// Drives file transfers and the movie queue through the library's exports and checks what comes
// back on each channel. A test opens a session, registers files or queues them, reports progress
// and unregisters; static recorders collect the control messages, context callbacks, host events
// and debug lines, and the assertions compare their number, order and content. Handlers put into
// the recorders' answer and during hooks run inside library calls, which is how the later tests
// re-enter the library. Since the recorders outlive a test, their state is cleared before each
// start, and within a test wherever counting begins anew.
constexpr TQWindow kPlayer = 0x101;
constexpr TQWindow kRecorder = 0x102;

class Transfers : public StartedHostTest {
  protected:
    // The recorders are static, so calls, messages or handlers left by an earlier test would be
    // counted in this one, or run in it.
    void beforeStart() override {
        ControlRecorder::reset();
        ContextRecorder::reset();
        DebugRecorder::lines.clear();
    }
    void SetUp() override {
        StartedHostTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function. Without this check
        // the lines below would call into a library that may not have started.
        if (HasFatalFailure()) return;
        DebugRecorder::install(tq);
        // Only these two windows are attached for every test. A test that expects messages at
        // another one, such as 0x301, has to attach it itself.
        ASSERT_EQ(kTQErrorSuccess, ControlRecorder::attach(tq, kPlayer));
        ASSERT_EQ(kTQErrorSuccess, ControlRecorder::attach(tq, kRecorder));
        tq.TQInstallEventProc(&EventRecorder::proc);
    }

    // The remote name is what TQRegisterFile looks a session up by, so sessions that are open
    // together need different ones. A failed ASSERT in here leaves only the helper: the test
    // itself goes on.
    void session(int32_t id, TQWindow player, TQWindow recorder, const char *remote = "bob") {
        ASSERT_EQ(kTQErrorSuccess, tq.TQCreateSession(id, player, recorder, "me", remote));
    }

    // Every control accepts a starting transfer and hands back the recording context.
    static void acceptWithContext() {
        // Accepting takes both parts: the answer 0 and a context written into the message. With a
        // non-zero answer the context is ignored. The context is static, so the library may keep
        // its address for the whole transfer.
        ControlRecorder::answer = [](uint32_t, ControlMessage *m) {
            TQ_MESSAGE_CONTEXT(m) = &ContextRecorder::context;
            return intptr_t(0);
        };
    }

    // Reduces the recorded calls to their names, so that a test can check which callbacks ran, and
    // in what order, with one comparison.
    static std::vector<std::string> callNames() {
        std::vector<std::string> names;
        for (const auto &c : ContextRecorder::calls)
            names.push_back(c.what);
        return names;
    }
};

// The words of the first record that differ, as "offset: expected/actual".
std::string differences(const HostEvent &expected, const HostEvent &actual) {
    std::ostringstream out;
    const auto *x = reinterpret_cast<const unsigned char *>(&expected);
    const auto *y = reinterpret_cast<const unsigned char *>(&actual);
    // The record is compared in steps of 4 bytes, pointers included. A file name or context
    // therefore matches by address, not by content: equal text at another address counts as a
    // difference.
    for (size_t at = 0; at < sizeof(HostEvent); at += 4) {
        if (std::memcmp(x + at, y + at, 4) == 0) continue;
        uint32_t a, b;
        // Copying the bytes avoids reading them through a pointer of an unrelated type, which the
        // language does not allow here.
        std::memcpy(&a, x + at, 4);
        std::memcpy(&b, y + at, 4);
        // Offsets are printed in decimal and values in hexadecimal; the stream keeps its base, so
        // it is set back for the offset of the next difference.
        out << " @" << at << ": " << std::hex << a << "/" << b << std::dec;
    }
    return out.str();
}

// Comparing with an empty string makes a failure print the list of differing words instead of a
// bare false.
#define EXPECT_SAME_RECORD(expected, actual) EXPECT_EQ("", differences((expected), (actual)))

// What a registration fixes for all events of its transfer: the session goes into sessionWord and
// the other three to offsets 24, 28 and 32. A file registered for session 5 with silent 0, local 0
// and host value 42 is {5, 0, 0, 42}.
struct TransferWords {
    int32_t session, silent, local, hostValue;
};

// Each event writes its own words over what the previous event left in the record.
HostEvent registered(HostEvent e, TransferWords w, const char *fileName) {
    e.eventCode = kTQEventFileRegistered;
    e.sessionWord.i = w.session;
    // Offset 12 is expected to be cleared, while offset 8 is not assigned here and so must still
    // hold what the previous event left in it.
    e.word12 = 0;
    TQ_EVENT_WORD(&e, 24) = w.silent;
    TQ_EVENT_WORD(&e, 28) = w.local;
    TQ_EVENT_WORD(&e, 32) = w.hostValue;
    // The word is cleared before the pointer is stored, here and at offset 40 below. Where the
    // pointer begins at that same offset, the opposite order would wipe out part of it.
    TQ_EVENT_WORD(&e, 36) = 0;
    TQ_EVENT_CONTEXT(&e) = nullptr;
    TQ_EVENT_WORD(&e, 40) = 0;
    TQ_EVENT_FILE_NAME(&e) = const_cast<char *>(fileName);
    return e;
}

// Takes the previous record by value and changes the copy, so the recorded event stays as it was
// and every word not assigned here is expected to carry over.
HostEvent progressed(HostEvent e, TransferWords w, int32_t percentage, int32_t rate, void *context) {
    e.eventCode = kTQEventTransferProgress;
    e.sessionWord.i = w.session;
    e.word8.i = percentage;
    e.word12 = rate;
    TQ_EVENT_WORD(&e, 24) = w.silent;
    TQ_EVENT_WORD(&e, 28) = w.local;
    TQ_EVENT_WORD(&e, 32) = w.hostValue;
    TQ_EVENT_WORD(&e, 36) = 0;
    TQ_EVENT_CONTEXT(&e) = context;
    return e;
}

// Assigns neither offset 8 nor 12. If the library cleared them when a transfer ends, the
// comparison would report those two words.
HostEvent unregistered(HostEvent e, TransferWords w, void *context, const char *fileName) {
    e.eventCode = kTQEventFileUnregistered;
    e.sessionWord.i = w.session;
    TQ_EVENT_WORD(&e, 24) = w.silent;
    TQ_EVENT_WORD(&e, 28) = w.local;
    TQ_EVENT_WORD(&e, 32) = w.hostValue;
    TQ_EVENT_WORD(&e, 36) = 0;
    TQ_EVENT_CONTEXT(&e) = context;
    TQ_EVENT_WORD(&e, 40) = 0;
    TQ_EVENT_FILE_NAME(&e) = const_cast<char *>(fileName);
    return e;
}

// Each expected record is built from the actual one before it, not from the expected one. A wrong
// word is thus reported at the event that introduced it and not again at those that follow.
TEST_F(Transfers, WholeTransferRaisesThreeEventsAndFollowsTheContext) {
    session(5, kPlayer, kRecorder);
    acceptWithContext();
    tq.TQDiagTagData(99, 0x1111, 0x2222); // known words at 8 and 12 that event 1 must leave alone
    std::string name = join({"C:", "live", "a.mov"});

    // The session was made for "bob" and is found as "BOB": user names are matched without regard
    // to case.
    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("BOB", name.c_str(), 1000, 0, 0, 42));
    tq.TQFileTransferProgress(name.c_str(), 3, 400);
    ASSERT_EQ(kTQErrorSuccess, tq.TQUnregisterFile(name.c_str()));

    const auto &ev = EventRecorder::events;
    // The first of the four is raised by TQDiagTagData and serves as the starting record; the
    // transfer itself adds registration, progress and end.
    ASSERT_EQ(4u, ev.size());
    TransferWords w{5, 0, 0, 42};
    void *context = &ContextRecorder::context;
    EXPECT_SAME_RECORD(registered(ev[0], w, name.c_str()), ev[1]);
    // The first report starts the clock (rate 0); the file name of event 1 stays at 40.
    EXPECT_SAME_RECORD(progressed(ev[1], w, 40, 0, context), ev[2]);
    // Percentage and rate of the last report stay at 8 and 12.
    EXPECT_SAME_RECORD(unregistered(ev[2], w, context, name.c_str()), ev[3]);

    // One message is enough: once the control has handed back a context, progress and end reach it
    // through that context's callbacks. No second message comes when the file is complete.
    ASSERT_EQ(1u, ControlRecorder::seen.size());
    const SeenMessage &m = ControlRecorder::seen[0];
    EXPECT_EQ(kPlayer, m.control);
    EXPECT_EQ(TQ_CONTROL_MESSAGE, m.message);
    EXPECT_EQ(0u, m.wParam);
    EXPECT_EQ(name, m.fileName);
    EXPECT_EQ(1, m.kind);
    // Zero marks a file that is only starting. A file handed over at its end, or from the queue,
    // carries 1.
    EXPECT_EQ(0, m.complete);
    EXPECT_TRUE(m.contextWasNull);
    EXPECT_TRUE(m.pointerWordsZero);

    const auto &calls = ContextRecorder::calls;
    // The extra parentheses keep the commas of the brace list from being taken for separators of
    // the macro's arguments.
    ASSERT_EQ((std::vector<std::string>{"started", "progress", "finished"}), callNames());
    for (const auto &c : calls)
        EXPECT_EQ(7u, c.userData);
    EXPECT_EQ(3, calls[1].progressValue);
    EXPECT_EQ(400, calls[1].byteCount);
    // The recorded calls hold the counters as they stood during each callback: 0 bytes while the
    // 400 are being reported, 400 by the time the transfer finishes.
    EXPECT_EQ(0, calls[1].bytesReceived) << "onProgress comes before the counters move";
    EXPECT_EQ(400, calls[2].bytesReceived);
    EXPECT_EQ(0, calls[2].done) << "done is set after onFinished";
    EXPECT_EQ(1, ContextRecorder::context.done);
    EXPECT_EQ(400, ContextRecorder::context.bytesReceived);
    EXPECT_TRUE(DebugRecorder::lines.empty());
}

// Registration ignores case when it looks for a duplicate, but progress and unregistration look
// for the exact spelling. A host has to keep the spelling it registered.
TEST_F(Transfers, NamesDifferingInCaseAreOneFileAtRegistrationOnly) {
    session(5, kPlayer, kRecorder);
    acceptWithContext();
    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "C:\\a.avi", 100, 0, 0, 1));
    EXPECT_EQ(kTQErrorFileAlreadyRegistered, tq.TQRegisterFile("bob", "c:\\A.AVI", 100, 0, 0, 2));
    // In the other spelling the report is dropped without an event, and the unregistration answers
    // success although it ends nothing. Hence the counts below still stand at one event, one
    // message and one callback.
    tq.TQFileTransferProgress("c:\\A.AVI", 1, 10);
    EXPECT_EQ(kTQErrorSuccess, tq.TQUnregisterFile("c:\\A.AVI"));
    EXPECT_EQ(1u, EventRecorder::events.size());
    EXPECT_EQ(1u, ControlRecorder::seen.size());
    EXPECT_EQ((std::vector<std::string>{"started"}), callNames());

    tq.TQFileTransferProgress("C:\\a.avi", 1, 10);
    ASSERT_EQ(2u, EventRecorder::events.size());
    EXPECT_EQ(kTQErrorSuccess, tq.TQUnregisterFile("C:\\a.avi"));
    EXPECT_EQ(3u, EventRecorder::events.size());
}

TEST_F(Transfers, UnknownSessionsAndBadNames) {
    session(5, kPlayer, kRecorder);
    // Even with a remote name that matches, such a session cannot receive files, as the
    // registration for "zero" shows.
    session(0, kPlayer, kRecorder, "zero"); // an id of 0 counts as no session
    EXPECT_EQ(kTQErrorNoSessionForUser, tq.TQRegisterFile("carol", "a.mov", 1, 0, 0, 0));
    EXPECT_EQ(kTQErrorNoSessionForUser, tq.TQRegisterFile("zero", "a.mov", 1, 0, 0, 0));
    EXPECT_EQ(kTQErrorNoSessionForUser, tq.TQRegisterFile(nullptr, "a.mov", 1, 0, 0, 0));
    EXPECT_EQ(kTQErrorNullPointer, tq.TQRegisterFile("bob", nullptr, 1, 0, 0, 0));
    // A null name is treated like an unknown one: progress ignores it and unregistration answers
    // success. Only registration reports it as an error.
    tq.TQFileTransferProgress(nullptr, 1, 1);
    EXPECT_EQ(kTQErrorSuccess, tq.TQUnregisterFile(nullptr));
    EXPECT_TRUE(EventRecorder::events.empty());
    EXPECT_TRUE(ControlRecorder::seen.empty());
}

TEST_F(Transfers, TableHoldsNineteenAndRefusesTheTwentiethVisibly) {
    session(5, kPlayer, kRecorder);
    // Returns a temporary string that lives until the end of the full statement, so its c_str() is
    // valid during the call it is passed to but must not be kept.
    auto name = [](int i) { return "f" + std::to_string(i) + ".mov"; };
    for (int i = 0; i < 19; ++i)
        ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", name(i).c_str(), 10, 0, 0, i));
    ASSERT_EQ(19u, EventRecorder::events.size());
    ASSERT_EQ(19u, ControlRecorder::seen.size());

    // The full table is noticed before event 1 and before the control is asked, so neither has to
    // be taken back. In the case of an unsuitable file name the refusal comes after event 1.
    EXPECT_EQ(kTQErrorResourceUnavailable, tq.TQRegisterFile("bob", name(19).c_str(), 10, 0, 0, 19));
    tq.TQFileTransferProgress(name(19).c_str(), 1, 5);
    EXPECT_EQ(kTQErrorSuccess, tq.TQUnregisterFile(name(19).c_str()));
    EXPECT_EQ(19u, EventRecorder::events.size()) << "a refused registration raises nothing";
    EXPECT_EQ(19u, ControlRecorder::seen.size());

    // The nineteen are untouched, and a freed slot takes the twentieth.
    EXPECT_EQ(kTQErrorSuccess, tq.TQUnregisterFile(name(0).c_str()));
    EXPECT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", name(19).c_str(), 10, 0, 0, 19));
    // Nineteen registrations, one end and the registration that took the freed slot make 21.
    ASSERT_EQ(21u, EventRecorder::events.size());
    EXPECT_EQ(kTQEventFileRegistered, EventRecorder::events.back().eventCode);
}

TEST_F(Transfers, LaterEntriesKeepTheirOwnWordsAfterARemoval) {
    session(5, kPlayer, kRecorder);
    session(8, 0x201, 0x202, "dave");
    const char *names[] = {"A.mov", "B.mov", "C.mov", "D.mov"};
    // Even indexes go to session 5 and odd ones to session 8, and the host value is 10 plus the
    // index: C.mov, index 2, has session 5, local 2 and host value 12. All are silent, so the
    // windows 0x201 and 0x202 need not be attached.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile(i % 2 ? "dave" : "bob", names[i], 100, 1, i, 10 + i));
    ASSERT_EQ(kTQErrorSuccess, tq.TQUnregisterFile("B.mov"));
    EventRecorder::events.clear();
    // B.mov comes last and is no longer registered, so four reports raise three events. An entry
    // that had taken over a neighbour's words would show them here.
    for (const char *n : {"A.mov", "C.mov", "D.mov", "B.mov"})
        tq.TQFileTransferProgress(n, 1, 50);
    const auto &ev = EventRecorder::events;
    ASSERT_EQ(3u, ev.size());
    struct Expected {
        int32_t session, local, hostValue;
    } const expected[] = {{5, 0, 10}, {5, 2, 12}, {8, 3, 13}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].session, ev[i].sessionWord.i);
        EXPECT_EQ(expected[i].local, TQ_EVENT_WORD(&ev[i], 28));
        EXPECT_EQ(expected[i].hostValue, TQ_EVENT_WORD(&ev[i], 32));
        // 50 of 100 bytes, counted for each file separately: a byte count shared between the
        // entries would have grown to 100 by the second report.
        EXPECT_EQ(50, ev[i].word8.i);
    }
}

// The percentage comes from the sum of the reports so far, not from the latest one. With a total
// of 200, two reports of 150 give 150/200 = 75 and 300/200 = 150; with a total of 3, the second
// byte gives 66.7, which becomes 67.
TEST_F(Transfers, PercentageFollowsTotalBytes) {
    session(5, kPlayer, kRecorder);
    struct Case {
        int32_t total;
        std::vector<int32_t> reports, percentages;
    } const cases[] = {
        {0, {10, 20}, {-1, -1}},       // no size: no percentage
        {200, {150, 150}, {75, 150}},  // more than announced: above 100
        {3, {1, 1, 1}, {33, 67, 100}}, // rounded to the nearest
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        EventRecorder::events.clear();
        ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "p.mov", c.total, 1, 0, 0));
        for (int32_t bytes : c.reports)
            tq.TQFileTransferProgress("p.mov", 1, bytes);
        tq.TQUnregisterFile("p.mov");
        // Two more than the reports, for registration and end. Report i is therefore event i + 1.
        ASSERT_EQ(c.reports.size() + 2, EventRecorder::events.size());
        for (size_t i = 0; i < c.percentages.size(); ++i)
            EXPECT_EQ(c.percentages[i], EventRecorder::events[i + 1].word8.i);
    }
}

// The extension decides the kind: 1 for .mov and .avi, 2 for .jpg. A .txt has none, which matters
// only when a control would have to be told of it.
TEST_F(Transfers, FilesOfNeitherKind) {
    session(5, kPlayer, kRecorder);
    acceptWithContext();
    // Silent: the controls are not involved, so the kind does not matter.
    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "notes.txt", 10, 1, 0, 3));
    tq.TQFileTransferProgress("notes.txt", 1, 5);
    ASSERT_EQ(kTQErrorSuccess, tq.TQUnregisterFile("notes.txt"));
    ASSERT_EQ(3u, EventRecorder::events.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i + 1, EventRecorder::events[i].eventCode);
        EXPECT_EQ(1, TQ_EVENT_WORD(&EventRecorder::events[i], 24));
        EXPECT_EQ(nullptr, TQ_EVENT_CONTEXT(&EventRecorder::events[i]));
    }
    EXPECT_TRUE(ControlRecorder::seen.empty());
    EXPECT_TRUE(ContextRecorder::calls.empty());

    // Not silent: refused after event 1, and nothing of it remains.
    EventRecorder::events.clear();
    // The host has already been told of the file when the call fails, and no event 3 follows. It
    // has to rely on the result to know that the transfer does not exist.
    EXPECT_EQ(kTQErrorFailure, tq.TQRegisterFile("bob", "notes.txt", 10, 0, 0, 3));
    ASSERT_EQ(1u, EventRecorder::events.size());
    EXPECT_EQ(kTQEventFileRegistered, EventRecorder::events[0].eventCode);
    tq.TQFileTransferProgress("notes.txt", 1, 5);
    tq.TQUnregisterFile("notes.txt");
    EXPECT_EQ(1u, EventRecorder::events.size());
    EXPECT_TRUE(ControlRecorder::seen.empty());
}

// The control's non-zero answer becomes the result of TQRegisterFile, yet the file stays in the
// table. The caller must still unregister it, and its later events carry a null context.
TEST_F(Transfers, ControlThatDeclinesGetsNothingMore) {
    session(5, kPlayer, kRecorder);
    ControlRecorder::answer = [](uint32_t, ControlMessage *m) {
        TQ_MESSAGE_CONTEXT(m) = &ContextRecorder::context; // ignored with a non-zero answer
        return intptr_t(77);
    };
    EXPECT_EQ(77, tq.TQRegisterFile("bob", "d.jpg", 10, 0, 0, 0));
    EXPECT_EQ(2, ControlRecorder::seen.at(0).kind);
    tq.TQFileTransferProgress("d.jpg", 1, 5);
    tq.TQUnregisterFile("d.jpg");
    ASSERT_EQ(3u, EventRecorder::events.size()) << "registered all the same";
    EXPECT_EQ(nullptr, TQ_EVENT_CONTEXT(&EventRecorder::events[1]));
    // Having been asked at the start, the control is not offered the file again at its end, unlike
    // a control that did not exist at the start.
    EXPECT_EQ(1u, ControlRecorder::seen.size());
    EXPECT_TRUE(ContextRecorder::calls.empty());
    EXPECT_EQ(0, ContextRecorder::context.bytesReceived);
    EXPECT_EQ(0, ContextRecorder::context.done);
}

// The counters do not depend on the callbacks: 4 bytes with userData 0 and 2 bytes with progress
// value 0 add up to 6, and done is set although onFinished is null.
TEST_F(Transfers, ContextCallbacksNeedUserDataAndTheirPointer) {
    session(5, kPlayer, kRecorder);
    acceptWithContext();
    // Cleared before the registration, so that the start callback is held back as well as the
    // progress one.
    ContextRecorder::context.userData = 0;
    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "u.mov", 10, 0, 0, 0));
    tq.TQFileTransferProgress("u.mov", 1, 4);
    ContextRecorder::context.userData = 7;
    ContextRecorder::context.onFinished = nullptr;
    tq.TQFileTransferProgress("u.mov", 0, 2); // progress value 0: counted, no callback
    tq.TQUnregisterFile("u.mov");
    EXPECT_TRUE(ContextRecorder::calls.empty());
    EXPECT_EQ(6, ContextRecorder::context.bytesReceived);
    EXPECT_EQ(1, ContextRecorder::context.done);
}

// A file whose control does not exist at its start is handed over at the end, or queued until the
// session has both controls.
TEST_F(Transfers, HandOverAtTheEndOrThroughTheQueue) {
    // local picks the control: 1 means the recorder, while 0 and also 2 mean the player. The third
    // case therefore waits for a player.
    struct Case {
        const char *label;
        int32_t local;
        TQWindow playerBeforeEnd, recorderBeforeEnd, expectedControl;
    } const cases[] = {
        {"player appears", 0, kPlayer, 0, kPlayer},
        {"recorder appears", 1, 0, kRecorder, kRecorder},
        {"still missing", 2, 0, 0, 0},
    };
    // Raised before use, giving ids 21, 22 and 23 and the users peer21 to peer23. Each file can
    // then only be matched to the session of its own case.
    int32_t id = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ++id;
        std::string remote = "peer" + std::to_string(id);
        session(id, 0, 0, remote.c_str());
        ControlRecorder::reset();
        DebugRecorder::lines.clear();
        // A start value that no real count here reaches: if event 3 were not raised, the
        // comparison with 1 would fail.
        size_t messagesAtEnd = 99;
        // Refers to a variable of this pass of the loop, so each pass installs its own handler and
        // the last one is removed after the loop.
        EventRecorder::answer = [&](HostEvent *e) {
            if (e->eventCode == kTQEventFileUnregistered) messagesAtEnd = ControlRecorder::seen.size();
            return 0;
        };
        std::string name = join({"C:", "in", remote + ".mov"});
        ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile(remote.c_str(), name.c_str(), 10, 0, c.local, 0));
        EXPECT_TRUE(ControlRecorder::seen.empty());
        tq.TQSetSessionParams(id, c.playerBeforeEnd, c.recorderBeforeEnd, nullptr, nullptr);
        tq.TQFileTransferProgress(name.c_str(), 1, 10);
        ASSERT_EQ(kTQErrorSuccess, tq.TQUnregisterFile(name.c_str()));

        // A direct hand-over needs only the control that the file is meant for. The other one is
        // still missing in both of these cases, which would have been too little for the queue to
        // be played.
        if (c.expectedControl) {
            ASSERT_EQ(1u, ControlRecorder::seen.size());
            EXPECT_EQ(1u, messagesAtEnd) << "the control hears of the file before event 3";
            const SeenMessage &m = ControlRecorder::seen[0];
            EXPECT_EQ(c.expectedControl, m.control);
            EXPECT_EQ(name, m.fileName);
            EXPECT_EQ(1, m.kind);
            EXPECT_EQ(1, m.complete);
            EXPECT_TRUE(m.contextWasNull);
            continue;
        }
        EXPECT_TRUE(ControlRecorder::seen.empty());
        EXPECT_EQ((std::vector<std::string>{"Adding " + name + " on Session " + std::to_string(id) +
                                            " to Remote Dorvy \n"}),
                  DebugRecorder::lines);
        // One control is not enough; the second one plays the queue.
        tq.TQSetSessionParams(id, kPlayer, 0, nullptr, nullptr);
        EXPECT_TRUE(ControlRecorder::seen.empty());
        // The 0 for the player leaves the one set just before in place, otherwise the session
        // would again lack a control and the file could not arrive at kPlayer.
        tq.TQSetSessionParams(id, 0, kRecorder, nullptr, nullptr);
        ASSERT_EQ(1u, ControlRecorder::seen.size());
        EXPECT_EQ(kPlayer, ControlRecorder::seen[0].control);
        EXPECT_EQ(name, ControlRecorder::seen[0].fileName);
        EXPECT_EQ(1, ControlRecorder::seen[0].complete);
    }
    EventRecorder::answer = nullptr;
}

// The two sessions share one queue. A pass for session 5 walks all three entries, takes out the
// first and third and steps over the second, which stays for a later pass of session 7.
TEST_F(Transfers, QueueDeliversOneSessionInOrderAndKeepsTheOthers) {
    session(5, kPlayer, kRecorder);
    session(7, 0x301, 0x302, "eve");
    ASSERT_EQ(kTQErrorSuccess, ControlRecorder::attach(tq, 0x301));
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "one.mov", 0));
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(7, "two.mov", 0));
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "three.jpg", 1));

    DebugRecorder::lines.clear();
    tq.TQPlayQueuedMovies(0);
    // An id of 0 returns before the pass begins: not even its opening debug line is written.
    EXPECT_TRUE(DebugRecorder::lines.empty());
    EXPECT_TRUE(ControlRecorder::seen.empty());

    tq.TQPlayQueuedMovies(5);
    ASSERT_EQ(2u, ControlRecorder::seen.size());
    EXPECT_EQ(kPlayer, ControlRecorder::seen[0].control);
    EXPECT_EQ("one.mov", ControlRecorder::seen[0].fileName);
    EXPECT_EQ(1, ControlRecorder::seen[0].kind);
    EXPECT_EQ(kRecorder, ControlRecorder::seen[1].control);
    EXPECT_EQ("three.jpg", ControlRecorder::seen[1].fileName);
    EXPECT_EQ(2, ControlRecorder::seen[1].kind);
    for (const auto &m : ControlRecorder::seen) {
        EXPECT_EQ(1, m.complete);
        EXPECT_TRUE(m.contextWasNull);
    }
    EXPECT_EQ((std::vector<std::string>{
                  "TQPlayQueuedMovies for session 5 \n",
                  "Not at End \n",
                  "Putting one.mov on Remote Dorvy Queue \n",
                  "one.mov is queued Queued \n",
                  "Not at End \n",
                  "Skipping item for session 7 \n",
                  "Not at End \n",
                  "Putting three.jpg on Local Dorvy Queue \n",
                  "three.jpg is queued Queued \n",
              }),
              DebugRecorder::lines);

    ControlRecorder::reset();
    tq.TQPlayQueuedMovies(5);
    EXPECT_TRUE(ControlRecorder::seen.empty());
    tq.TQPlayQueuedMovies(7);
    ASSERT_EQ(1u, ControlRecorder::seen.size());
    EXPECT_EQ("two.mov", ControlRecorder::seen[0].fileName);
    EXPECT_EQ(0x301u, ControlRecorder::seen[0].control);
}

// An entry leaves the queue when its turn comes, whether or not its control exists. Playing a
// session too early therefore loses the file.
TEST_F(Transfers, QueuedFileForAMissingPlayerIsDropped) {
    session(5, 0, kRecorder);
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "gone.mov", 0));
    DebugRecorder::lines.clear();
    tq.TQPlayQueuedMovies(5);
    EXPECT_TRUE(ControlRecorder::seen.empty());
    EXPECT_EQ((std::vector<std::string>{"TQPlayQueuedMovies for session 5 \n", "Not at End \n",
                                        "Putting gone.mov on Remote Dorvy Queue \n",
                                        " The damn dorvy still doesn't exist \n"}),
              DebugRecorder::lines);
    DebugRecorder::lines.clear();
    // Supplying the missing player starts a pass of its own. Its opening line with no "Not at End"
    // after it shows that the queue is empty.
    tq.TQSetSessionParams(5, kPlayer, 0, nullptr, nullptr);
    EXPECT_TRUE(ControlRecorder::seen.empty());
    EXPECT_EQ((std::vector<std::string>{"TQPlayQueuedMovies for session 5 \n"}), DebugRecorder::lines);
}

TEST_F(Transfers, QueueTakesMoviesAndPicturesForTheControlThatLocalPicks) {
    session(5, kPlayer, kRecorder);
    struct Case {
        const char *name;
        int32_t local, result, kind;
        TQWindow control;
        const char *side;
    } const cases[] = {
        {"a.txt", 0, kTQErrorFailure, 0, 0, nullptr},
        {"noextension", 1, kTQErrorFailure, 0, 0, nullptr},
        {"b.JPG", 0, kTQErrorSuccess, 2, kPlayer, "Remote"},
        {"c.MOV", 0, kTQErrorSuccess, 1, kPlayer, "Remote"},
        {"d.avi", 1, kTQErrorSuccess, 1, kRecorder, "Local"},
        {"e.mov", 2, kTQErrorSuccess, 1, kPlayer, "Remote"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControlRecorder::reset();
        DebugRecorder::lines.clear();
        // An unsuitable name is refused when it is added, so it leaves no entry and no debug line
        // behind.
        ASSERT_EQ(c.result, tq.TQAddToMainMovieQueue(5, c.name, c.local));
        if (c.result != kTQErrorSuccess) {
            EXPECT_TRUE(DebugRecorder::lines.empty());
            continue;
        }
        EXPECT_EQ((std::vector<std::string>{std::string("Adding ") + c.name + " on Session 5 to " + c.side +
                                            " Dorvy \n"}),
                  DebugRecorder::lines);
        // Played at once, so that each case finds only its own entry in the queue.
        tq.TQPlayQueuedMovies(5);
        ASSERT_EQ(1u, ControlRecorder::seen.size());
        EXPECT_EQ(c.control, ControlRecorder::seen[0].control);
        EXPECT_EQ(c.kind, ControlRecorder::seen[0].kind);
    }
}

// A name that does not fit whole is refused, never cut into the name of another file.
TEST_F(Transfers, OverLongNamesAreRefused) {
    session(5, kPlayer, kRecorder);
    // The limit is 263 characters and not 259: 259 plus the 4 of ".mov" fit, while 260 plus 4 make
    // 264 and are refused.
    const std::string longest = std::string(259, 'n') + ".mov"; // 263 characters
    const std::string tooLong = std::string(260, 'n') + ".mov";
    const std::string cutToLongest = longest + "x"; // would be cut into `longest`

    // A name that is too long gets the same result as a null one, and nothing is raised, sent or
    // logged for it.
    EXPECT_EQ(kTQErrorNullPointer, tq.TQRegisterFile("bob", tooLong.c_str(), 10, 0, 0, 0));
    EXPECT_EQ(kTQErrorNullPointer, tq.TQAddToMainMovieQueue(5, tooLong.c_str(), 0));
    EXPECT_TRUE(EventRecorder::events.empty());
    EXPECT_TRUE(ControlRecorder::seen.empty());
    EXPECT_TRUE(DebugRecorder::lines.empty());

    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", longest.c_str(), 10, 0, 0, 0));
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, longest.c_str(), 0));
    ASSERT_EQ(1u, DebugRecorder::lines.size());
    // "Adding " and the name make 7 + 263 = 270 characters. 255 of them are kept, which with the
    // terminator fill the 256.
    EXPECT_EQ(("Adding " + longest).substr(0, 255), DebugRecorder::lines[0]) << "a debug line is cut to 256";
    EXPECT_EQ(kTQErrorNullPointer, tq.TQRegisterFile("bob", cutToLongest.c_str(), 10, 0, 0, 0));
    // Looking up a cut copy would find the registered file and change or end it. The single event
    // below shows that neither call matched.
    tq.TQFileTransferProgress(cutToLongest.c_str(), 1, 1);
    tq.TQUnregisterFile(cutToLongest.c_str());
    EXPECT_EQ(1u, EventRecorder::events.size());

    ControlRecorder::reset();
    tq.TQPlayQueuedMovies(5);
    ASSERT_EQ(1u, ControlRecorder::seen.size());
    EXPECT_EQ(longest, ControlRecorder::seen[0].fileName);
    tq.TQUnregisterFile(longest.c_str());
    EXPECT_EQ(2u, EventRecorder::events.size());
}

// Without a host procedure only the events disappear: r.mov still goes through its callbacks,
// p.mov is still handed over at its end, and x.txt is still refused.
TEST_F(Transfers, ControlsAreToldWithoutAHostEventProcedure) {
    session(5, 0, kRecorder);
    acceptWithContext();
    tq.TQInstallEventProc(nullptr);
    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "r.mov", 10, 0, 1, 0));
    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "p.mov", 10, 0, 0, 0)); // no player yet
    EXPECT_EQ(kTQErrorFailure, tq.TQRegisterFile("bob", "x.txt", 10, 0, 0, 0));
    tq.TQFileTransferProgress("r.mov", 1, 10);
    tq.TQUnregisterFile("r.mov");
    // The session now has both controls, but p.mov is still under way and not in the queue. It is
    // delivered by its unregistration, with complete set to 1.
    tq.TQSetSessionParams(5, kPlayer, 0, nullptr, nullptr);
    tq.TQUnregisterFile("p.mov");
    EXPECT_TRUE(EventRecorder::events.empty());
    EXPECT_EQ((std::vector<std::string>{"started", "progress", "finished"}), callNames());
    ASSERT_EQ(2u, ControlRecorder::seen.size());
    EXPECT_EQ(kRecorder, ControlRecorder::seen[0].control);
    EXPECT_EQ(kPlayer, ControlRecorder::seen[1].control);
    EXPECT_EQ(1, ControlRecorder::seen[1].complete);
}

// Controls and callbacks may call back into the library; the table and the queue stay whole.
TEST_F(Transfers, CallsBackIntoTheLibraryKeepTheTableWhole) {
    session(5, kPlayer, kRecorder);
    Library *lib = &tq;
    // The control of a starting movie registers a companion picture from inside its message handler.
    ControlRecorder::answer = [lib](uint32_t, ControlMessage *m) {
        // The condition limits the nested registration to the start of main.mov. The picture is
        // registered as silent, so it sends no message that would enter this handler again.
        if (m->complete == 0 && std::string(TQ_MESSAGE_FILE_NAME(m)) == "main.mov") {
            EXPECT_EQ(kTQErrorSuccess, lib->TQRegisterFile("bob", "thumb.jpg", 10, 1, 0, 2));
            TQ_MESSAGE_CONTEXT(m) = &ContextRecorder::context;
        }
        return intptr_t(0);
    };
    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "main.mov", 10, 0, 0, 1));
    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "other.mov", 10, 1, 0, 3));
    // Ending the movie ends the picture too, from onFinished.
    ContextRecorder::during = [lib](const ContextCall &c) {
        // Removes another entry from the table while the library is in the middle of ending
        // main.mov, so an index or pointer it held across the callback could go stale.
        if (c.what == "finished") lib->TQUnregisterFile("thumb.jpg");
    };
    EventRecorder::events.clear();
    tq.TQUnregisterFile("main.mov");
    ASSERT_EQ(2u, EventRecorder::events.size());
    // onFinished runs before event 3 of its own transfer, so the whole end of the picture, host
    // value 2, fits in before the end of the movie, host value 1.
    EXPECT_EQ(2, TQ_EVENT_WORD(&EventRecorder::events[0], 32)) << "thumb.jpg ends first";
    EXPECT_EQ(1, TQ_EVENT_WORD(&EventRecorder::events[1], 32));
    // Only other.mov is left, and it is intact.
    EventRecorder::events.clear();
    for (const char *n : {"main.mov", "thumb.jpg", "other.mov"})
        tq.TQFileTransferProgress(n, 1, 5);
    ASSERT_EQ(1u, EventRecorder::events.size());
    EXPECT_EQ(3, TQ_EVENT_WORD(&EventRecorder::events[0], 32));

    // A control that plays the queue again while it takes a queued file sees each file once.
    ControlRecorder::reset();
    // Every delivery starts another pass inside itself. This comes to an end only because a file
    // being delivered is no longer there for the inner pass to find.
    ControlRecorder::answer = [lib](uint32_t, ControlMessage *) {
        lib->TQPlayQueuedMovies(5);
        return intptr_t(0);
    };
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "q1.mov", 0));
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "q2.mov", 0));
    tq.TQPlayQueuedMovies(5);
    ASSERT_EQ(2u, ControlRecorder::seen.size());
    EXPECT_EQ("q1.mov", ControlRecorder::seen[0].fileName);
    EXPECT_EQ("q2.mov", ControlRecorder::seen[1].fileName);
}

// The inner pass changes the shared queue while the outer one stands in it. The outer pass must
// still go on to c.mov, neither skipping it nor delivering a file twice.
TEST_F(Transfers, ControlThatPlaysAnotherSessionLeavesNothingBehind) {
    session(5, kPlayer, kRecorder);
    session(7, 0x301, 0x302, "eve");
    ASSERT_EQ(kTQErrorSuccess, ControlRecorder::attach(tq, 0x301));
    Library *lib = &tq;
    // Taking its first file, the control of session 5 plays the queue of session 7 as well.
    ControlRecorder::answer = [lib](uint32_t, ControlMessage *m) {
        if (std::string(TQ_MESSAGE_FILE_NAME(m)) == "a.mov") lib->TQPlayQueuedMovies(7);
        return intptr_t(0);
    };
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "a.mov", 0));
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(7, "b.mov", 0));
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "c.mov", 0));
    tq.TQPlayQueuedMovies(5);
    std::vector<std::string> names;
    for (const auto &m : ControlRecorder::seen)
        names.push_back(m.fileName);
    EXPECT_EQ((std::vector<std::string>{"a.mov", "b.mov", "c.mov"}), names);
    ControlRecorder::reset();
    tq.TQPlayQueuedMovies(5);
    EXPECT_TRUE(ControlRecorder::seen.empty());
}

// A control that shuts the library down, or starts it again, while it takes a queued file: the pass
// stops with the queue it walked (under the address sanitizer a freed queue would be reported).
TEST_F(Transfers, ControlThatEndsTheQueueStopsThePlay) {
    Library *lib = &tq;
    struct Case {
        const char *label;
        std::function<void()> call;
        bool viaParams;
    } const cases[] = {
        {"shut-down from TQPlayQueuedMovies", [lib] { lib->CloseSessionManager(); }, false},
        {"start-up from TQPlayQueuedMovies", [lib] { lib->InitSessionManager(); }, false},
        {"shut-down from TQSetSessionParams", [lib] { lib->CloseSessionManager(); }, true},
        {"start-up from TQSetSessionParams", [lib] { lib->InitSessionManager(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The previous case may have shut the library down, and its undelivered files must not be
        // played here. Starting again gives an empty queue and lets session 5 be created anew.
        ASSERT_EQ(kTQErrorSuccess, tq.InitSessionManager());
        // For the cases through TQSetSessionParams the player is left out, because supplying it is
        // what starts the play.
        session(5, c.viaParams ? 0 : kPlayer, kRecorder);
        ControlRecorder::reset();
        for (const char *n : {"a.mov", "b.mov", "c.mov"})
            ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, n, 0));
        ControlRecorder::answer = [&c](uint32_t, ControlMessage *) {
            c.call();
            return intptr_t(0);
        };
        if (c.viaParams)
            tq.TQSetSessionParams(5, kPlayer, 0, nullptr, nullptr);
        else
            tq.TQPlayQueuedMovies(5);
        // Three files were queued. After the first, the queue that the pass was walking no longer
        // exists, so the other two must not be delivered even when a new start has made another
        // queue.
        EXPECT_EQ(1u, ControlRecorder::seen.size()) << "the pass ends with its queue";
    }
}

// Each transfer ends once: an unregistration from inside its own end does nothing.
TEST_F(Transfers, NestedUnregistrationOfAnEndingTransferDoesNothing) {
    session(5, kPlayer, kRecorder);
    acceptWithContext();
    Library *lib = &tq;
    int depth = 0;
    auto again = [&] {
        // The cap keeps an unregistration that does end the transfer again from recursing until
        // the stack runs out; the test then fails on its counts instead.
        if (++depth < 50) {
            // An ending transfer already counts as unknown, so the nested call gets the success
            // that any unknown name gets.
            EXPECT_EQ(kTQErrorSuccess, lib->TQUnregisterFile("a.mov"));
        }
        --depth;
    };
    for (bool fromEvent : {false, true}) {
        SCOPED_TRACE(fromEvent ? "from event 3" : "from onFinished");
        // Also drops the callback handler of the first pass, before the registration below raises
        // its own callbacks.
        ContextRecorder::reset();
        EventRecorder::events.clear();
        ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "a.mov", 10, 0, 0, 0));
        ContextRecorder::during = [&](const ContextCall &call) {
            if (!fromEvent && call.what == "finished") again();
        };
        EventRecorder::answer = [&](HostEvent *e) {
            if (fromEvent && e->eventCode == kTQEventFileUnregistered) again();
            return 0;
        };
        ASSERT_EQ(kTQErrorSuccess, tq.TQUnregisterFile("a.mov"));
        EXPECT_EQ((std::vector<std::string>{"started", "finished"}), callNames());
        int ends = 0;
        for (const HostEvent &e : EventRecorder::events)
            ends += e.eventCode == kTQEventFileUnregistered;
        EXPECT_EQ(1, ends);
        // Removed before the name is registered and ended once more, so that this second end runs
        // without a nested call.
        EventRecorder::answer = nullptr;
        // And it is gone: a new registration of the name is a new transfer.
        EXPECT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "a.mov", 10, 1, 0, 0));
        EXPECT_EQ(kTQErrorSuccess, tq.TQUnregisterFile("a.mov"));
    }
}

// A play pass delivers what was queued when it began: a control that queues its file again as it takes
// it gets it once per pass.
TEST_F(Transfers, FileQueuedAgainByItsControlWaitsForTheNextPass) {
    session(5, kPlayer, kRecorder);
    Library *lib = &tq;
    ControlRecorder::answer = [lib](uint32_t, ControlMessage *m) {
        // The name passed back is the one inside the message, so the library reads from memory it
        // handed out itself while it adds the new entry.
        EXPECT_EQ(kTQErrorSuccess, lib->TQAddToMainMovieQueue(5, TQ_MESSAGE_FILE_NAME(m), 0));
        return intptr_t(0);
    };
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "loop.mov", 0));
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "once.jpg", 0));
    tq.TQPlayQueuedMovies(5);
    // A pass that also walked the entries added during it would find loop.mov again after every
    // delivery and not come to an end.
    ASSERT_EQ(2u, ControlRecorder::seen.size());
    tq.TQPlayQueuedMovies(5);
    ASSERT_EQ(4u, ControlRecorder::seen.size()) << "both came back, once each";
    EXPECT_EQ("loop.mov", ControlRecorder::seen[2].fileName);
    EXPECT_EQ("once.jpg", ControlRecorder::seen[3].fileName);
}

// A registration in progress holds its name and its slot against registrations made from inside it.
TEST_F(Transfers, RegistrationInProgressHoldsItsNameAndSlot) {
    session(5, kPlayer, kRecorder);
    Library *lib = &tq;
    int depth = 0;
    std::vector<int32_t> nested;
    ControlRecorder::answer = [&](uint32_t, ControlMessage *m) {
        if (m->complete == 0 && std::string(TQ_MESSAGE_FILE_NAME(m)) == "main.mov" && ++depth < 50) {
            // Differs from the outer name only in case, and is refused although the outer call has
            // not returned: the name is taken before the control is asked.
            nested.push_back(lib->TQRegisterFile("bob", "MAIN.mov", 10, 0, 0, 0));
            // These are silent, so they fill the table without sending messages to this handler.
            for (int i = 0; i < 20; ++i)
                nested.push_back(
                    lib->TQRegisterFile("bob", ("fill" + std::to_string(i) + ".mov").c_str(), 10, 1, 0, 0));
        }
        TQ_MESSAGE_CONTEXT(m) = &ContextRecorder::context;
        return intptr_t(0);
    };
    ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("bob", "main.mov", 10, 0, 0, 0));
    EXPECT_EQ(1, depth);
    ASSERT_EQ(21u, nested.size());
    EXPECT_EQ(kTQErrorFileAlreadyRegistered, nested[0]);
    // Index 0 is the duplicate, so fill0 to fill17 are at 1 to 18. With the outer file they make
    // up the nineteen slots, and fill18 and fill19 find no room.
    for (int i = 1; i <= 18; ++i)
        EXPECT_EQ(kTQErrorSuccess, nested[size_t(i)]) << i;
    EXPECT_EQ(kTQErrorResourceUnavailable, nested[19]) << "the outer registration holds the last slot";
    EXPECT_EQ(kTQErrorResourceUnavailable, nested[20]);
    EXPECT_EQ((std::vector<std::string>{"started"}), callNames());
    EventRecorder::events.clear();
    // Shows that the slot held during the nested calls became the entry of main.mov and was not
    // given to one of the fillers.
    tq.TQFileTransferProgress("main.mov", 1, 5);
    EXPECT_EQ(1u, EventRecorder::events.size()) << "the outer transfer is registered";
}

// The queue belongs to one run of the library. Starting again without a shut-down in between also
// discards the old entries, and the sessions with them, as id 5 can be created a second time.
TEST_F(Transfers, QueueLivesFromStartUpToShutDown) {
    session(5, kPlayer, kRecorder);
    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "old.mov", 0));
    // A second start begins with an empty queue.
    ASSERT_EQ(kTQErrorSuccess, tq.InitSessionManager());
    session(5, kPlayer, kRecorder);
    tq.TQPlayQueuedMovies(5);
    EXPECT_TRUE(ControlRecorder::seen.empty());

    ASSERT_EQ(kTQErrorSuccess, tq.TQAddToMainMovieQueue(5, "left.mov", 0));
    tq.CloseSessionManager();
    // With no queue to hold the file, adding reports an error, whereas playing has no result and
    // simply does nothing.
    EXPECT_EQ(kTQErrorResourceUnavailable, tq.TQAddToMainMovieQueue(5, "late.mov", 0));
    tq.TQPlayQueuedMovies(5);
    EXPECT_TRUE(ControlRecorder::seen.empty());
}

} // namespace
} // namespace tqtest
