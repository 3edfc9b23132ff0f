// SPDX-License-Identifier: MIT
// The host event channel: what each event carries, which record it uses, and the answers it takes back.
#include "support/host_fixture.h"

#include <cstring>
#include <string>

using namespace tqtest;

namespace {

// Triggers host events through the exports and checks the records that EventRecorder collects. A
// test calls install first, may set EventRecorder::answer to choose the return value or write into
// the live record, and then inspects the newest event with last. Without install no procedure
// listens, which the first test relies on.
class Events : public HostTest {
  protected:
    void install() { tq.TQInstallEventProc(&EventRecorder::proc); }
    // Needs at least one recorded event, since back on an empty container is undefined.
    const HostEvent &last() { return EventRecorder::events.back(); }
};

TEST_F(Events, QueriesWithoutAProcedureReturn10AndStoreZero) {
    // The 77 differs from the expected 0, so the check proves that the query wrote to out even
    // though it failed.
    int32_t out = 77;
    EXPECT_EQ(tq.TQGetCPUSpeed(1, &out), kTQErrorResourceUnavailable);
    EXPECT_EQ(out, 0);
    out = 77;
    EXPECT_EQ(tq.TQGetMostRecentBandwidthMeasurement(1, &out), kTQErrorResourceUnavailable);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(tq.TQDiagTagData(1, 2, 3), 0);
    tq.TQDiag(1, "nothing listens");
}

TEST_F(Events, QueriesTakeTheAnswerWordOnlyWhenTheHostAnswers0) {
    install();
    struct Case {
        bool bandwidth;
        int32_t result;
        // An answer of 0 lets the value through, 5000 from word 12 for bandwidth and 800 from word
        // 16 for CPU speed. Both a positive and a negative result must store 0 instead.
        int32_t expectedOut;
    } const cases[] = {{true, 0, 5000}, {true, 3, 0}, {false, 0, 800}, {false, -2, 0}};
    for (const auto &c : cases) {
        EventRecorder::answer = [&](HostEvent *e) {
            // The record arrives cleared but for the code and the first argument.
            HostEvent expected{};
            expected.eventCode = e->eventCode;
            expected.sessionWord.i = 42;
            EXPECT_EQ(std::memcmp(e, &expected, sizeof expected), 0);
            // Both words are filled in every case, so a query that reads the wrong one yields the
            // other number. They also dirty the record, which the comparison above must find
            // cleared next time.
            e->word12 = 5000;
            TQ_EVENT_WORD(e, 16) = 800;
            return c.result;
        };
        int32_t out = 1;
        int32_t r =
            c.bandwidth ? tq.TQGetMostRecentBandwidthMeasurement(42, &out) : tq.TQGetCPUSpeed(42, &out);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(out, c.expectedOut);
        EXPECT_EQ(last().eventCode, c.bandwidth ? kTQEventBandwidthQuery : kTQEventCPUSpeedQuery);
    }
}

TEST_F(Events, DiagnosticsCarryTextTagAndData) {
    install();
    tq.TQDiagTag(7, 99, "%s=%d", "frames", 25);
    EXPECT_EQ(last().eventCode, kTQEventDiagnostic);
    EXPECT_EQ(last().sessionWord.i, 7);
    EXPECT_EQ(last().word8.i, 99);
    EXPECT_STREQ(last().body.diagText, "frames=25");

    EventRecorder::answer = [](HostEvent *) { return 31; };
    EXPECT_EQ(tq.TQDiagTagData(8, 5, 6), 31);
    EXPECT_EQ(last().sessionWord.i, 8);
    EXPECT_EQ(last().word8.i, 5);
    EXPECT_EQ(last().word12, 6);
    EXPECT_STREQ(last().body.diagText, "frames=25") << "TQDiagTagData leaves the text alone";

    // Fields a call does not set keep their earlier contents: the tag 5 comes from the
    // TQDiagTagData call before.
    tq.TQDiag(9, "%s", "short");
    EXPECT_EQ(last().word8.i, 5) << "TQDiag writes no tag";
    EXPECT_STREQ(last().body.diagText, "short");
    // In "frames=25" index 6 held '=', so copying only "short" and its terminator would leave that
    // character here.
    EXPECT_EQ(last().body.diagText[6], 0) << "the rest of the text field is cleared";
}

TEST_F(Events, ALongDiagnosticArrivesCutAndTerminated) {
    install();
    std::string longText(3000, 'x');
    tq.TQDiag(1, "%s", longText.c_str());
    const HostEvent &e = last();
    EXPECT_EQ(e.diagTerminator, 0);
    // The text may fill the whole field without a zero inside it, so strnlen bounds the scan; the
    // terminator behind the field is checked separately.
    size_t len = strnlen(e.body.diagText, sizeof e.body.diagText);
    EXPECT_GE(len, 1000u);
    EXPECT_LE(len, 1024u);
    EXPECT_EQ(std::string(e.body.diagText, len), std::string(len, 'x'));
}

TEST_F(Events, PositionsUseTheSecondRecordAndLeaveProgressIntact) {
    install();
    // The third argument lands at 16 for a record position and at 12 for a play position, and the
    // other word must be 0.
    tq.TQUpdateRecordPosition(1, 2, 3);
    EXPECT_EQ(last().eventCode, kTQEventRecordPosition);
    EXPECT_EQ(TQ_EVENT_WORD(&last(), 16), 3);
    EXPECT_EQ(last().word12, 0);
    tq.TQUpdatePlayPosition(4, 5, 6);
    EXPECT_EQ(last().eventCode, kTQEventPlayPosition);
    EXPECT_EQ(last().word12, 6);
    EXPECT_EQ(TQ_EVENT_WORD(&last(), 16), 0);

    // A position update sent while the host handles a first-record event does not disturb that record.
    HostEvent *seen = nullptr;
    // This runs twice, once for the diagnostic and again, nested, for the position update. seen
    // must be set before the nested call, so that the inner run can compare the two record
    // addresses.
    EventRecorder::answer = [&](HostEvent *e) {
        if (e->eventCode == kTQEventDiagnostic) {
            seen = e;
            tq.TQUpdatePlayPosition(1, 1, 1);
            EXPECT_EQ(e->eventCode, kTQEventDiagnostic);
            EXPECT_EQ(e->word8.i, 11);
        } else {
            EXPECT_NE(e, seen);
        }
        return 0;
    };
    tq.TQDiagTag(1, 11, "busy");
}

TEST_F(Events, SetupHelpIsClearedWithItsValueAt20) {
    install();
    // Leaves a tag and text behind, so the whole-record comparison below fails if the help event
    // clears less than everything.
    tq.TQDiagTag(5, 6, "leftover");
    tq.TQDisplayAVSetupHelp(1234);
    HostEvent expected{};
    expected.eventCode = kTQEventAVSetupHelp;
    TQ_EVENT_WORD(&expected, 20) = 1234;
    EXPECT_EQ(std::memcmp(&last(), &expected, sizeof expected), 0);
    tq.TQInstallEventProc(nullptr);
    tq.TQDisplayAVSetupHelp(1);
    EXPECT_EQ(EventRecorder::events.size(), 2u) << "a null procedure turns events off";
}

} // namespace
