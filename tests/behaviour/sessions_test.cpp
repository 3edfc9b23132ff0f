// SPDX-License-Identifier: MIT
// The session registry through the exports: creation, changes, lookups, and the host's help.
#include "support/host_fixture.h"

#include <cstring>
#include <string>

using namespace tqtest;

namespace {

// Drives the session exports of a started library and reads each change back through the lookup
// exports, so the registry is judged only by what a host can see. Most tests create sessions under
// ids of their own, change or destroy them, and then query names, controls or flags. The answers
// follow different conventions: changes return error codes, name copies return 1 or 0, control
// lookups give 0 for nothing found, and searches for a session give -1. The last test uses the
// plain fixture instead, to see the same calls before start-up and after shut-down.
class Sessions : public StartedHostTest {
  protected:
    std::string remoteOf(int32_t id, int32_t length = 64) {
        // The starting text shows up in the result if a lookup reports success without writing.
        // The length passed must not exceed the 64 bytes here.
        char buffer[64] = "untouched";
        if (!tq.smGetRemoteUserForSession(id, buffer, length)) return "<unknown>";
        return buffer;
    }
};

TEST_F(Sessions, ADuplicateIdChangesNothing) {
    EXPECT_EQ(tq.TQCreateSession(1, 10, 11, "ann", "bob"), kTQErrorSuccess);
    // Success is reported although the new values are dropped, so a caller cannot tell from the
    // result that an older session was kept.
    EXPECT_EQ(tq.TQCreateSession(1, 20, 21, "cat", "dan"), kTQErrorSuccess);
    EXPECT_EQ(remoteOf(1), "bob");
    EXPECT_EQ(tq.smGetPlayerForSession(1), 10u);
    EXPECT_EQ(tq.smGetRecorderForSession(1), 11u);
}

TEST_F(Sessions, NamesAreCutTo32CharactersOnEveryPath) {
    const std::string forty(40, 'r'), thirtyTwo(32, 'r');
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", forty.c_str()), kTQErrorSuccess);
    // The helper reads with room for 63 characters, so the cut to 32 comes from the stored name
    // and not from the buffer.
    EXPECT_EQ(remoteOf(1), thirtyTwo);
    ASSERT_EQ(tq.TQCreateSession(2, 0, 0, "ann", "x"), kTQErrorSuccess);
    EXPECT_EQ(tq.TQSetSessionParams(2, 0, 0, nullptr, (forty + "s").c_str()), kTQErrorSuccess);
    EXPECT_EQ(remoteOf(2), thirtyTwo);
    ASSERT_EQ(tq.TQCreateSession(3, 0, 0, "ann", "x"), kTQErrorSuccess);
    EXPECT_EQ(tq.smUpdateRemoteUser(3, forty.c_str()), kTQErrorSuccess);
    EXPECT_EQ(remoteOf(3), thirtyTwo);
    // An unknown id is an error here; the call does not create a session for it.
    EXPECT_EQ(tq.smUpdateRemoteUser(99, "x"), kTQErrorNullPointer);
}

// A cut never leaves half a UTF-8 character behind; text that is no UTF-8 at the cut is cut at 32.
TEST_F(Sessions, NamesAreCutAtTheirLastWholeCharacter) {
    const std::string a31(31, 'a'), a30(30, 'a');
    // Each given name is 33 bytes long, one over the limit. With 31 letters and a 2-byte
    // character, byte 32 would be its first half, so 31 bytes stay; with 30 letters and the same
    // character it fills bytes 31 and 32 and is kept. In the last case E9 announces a 3-byte
    // character but only one byte follows, so the plain cut at 32 applies and E9 stays.
    struct Case {
        std::string given, stored;
    } const cases[] = {
        {a31 + "\xC3\xA9", a31},     // 2-byte character across the cut
        {a30 + "\xE2\x82\xAC", a30}, // 3 bytes, two of them inside
        {std::string(29, 'a') + "\xF0\x9F\x98\x80", std::string(29, 'a')},
        {a30 + "\xC3\xA9x", a30 + "\xC3\xA9"}, // ends exactly at the cut
        {a31 + "\xE9\xA9", a31 + "\xE9"},      // Latin-1, not a sequence: cut at 32
    };
    int32_t id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(id);
        ASSERT_EQ(tq.TQCreateSession(id, 0, 0, c.given.c_str(), c.given.c_str()), kTQErrorSuccess);
        EXPECT_EQ(remoteOf(id), c.stored);
        ++id;
    }
    // A caller's buffer that cuts the name cuts it at a whole character too, zeros to its end.
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    ASSERT_EQ(tq.TQCreateSession(id, 0, 0, "ab\xC3\xA9", "x"), kTQErrorSuccess);
    // A length of 4 leaves room for three bytes and the zero. The third byte would be C3 without
    // its A9, so only ab is copied.
    EXPECT_EQ(tq.smGetLocalUserForSession(id, buffer, 4), 1);
    // Both strings are built with an explicit length, since otherwise the comparison would stop at
    // the first zero and miss the last byte.
    EXPECT_EQ(std::string(buffer, 4), std::string("ab\0\0", 4));
}

TEST_F(Sessions, CopiesFillExactlyTheBufferAndAlwaysTerminate) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "localusr", "remoteus"), kTQErrorSuccess);
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    // Of the 5 bytes allowed, one goes to the terminating zero, which leaves four characters of
    // the name.
    EXPECT_EQ(tq.smGetRemoteUserForSession(1, buffer, 5), 1);
    EXPECT_STREQ(buffer, "remo");
    EXPECT_EQ(buffer[5], 'z') << "nothing is written past the given length";
    std::memset(buffer, 'z', sizeof buffer);
    // The result 1 says that the session was found, not that anything was copied; the unknown id 2
    // below gives 0.
    EXPECT_EQ(tq.smGetLocalUserForSession(1, buffer, 0), 1);
    EXPECT_EQ(buffer[0], 'z') << "a length of 0 writes nothing";
    EXPECT_EQ(tq.smGetLocalUserForSession(2, buffer, 8), 0);
}

TEST_F(Sessions, SetParamsChangesOnlyWhatIsGiven) {
    ASSERT_EQ(tq.TQCreateSession(5, 0, 0, "ann", "bob"), kTQErrorSuccess);
    EXPECT_EQ(tq.TQSetSessionParams(5, 100, 0, nullptr, nullptr), kTQErrorSuccess);
    EXPECT_EQ(tq.TQSetSessionParams(5, 0, 200, nullptr, nullptr), kTQErrorSuccess);
    EXPECT_EQ(tq.smGetPlayerForSession(5), 100u) << "a zero player keeps the earlier one";
    EXPECT_EQ(tq.smGetRecorderForSession(5), 200u);
    EXPECT_EQ(tq.TQSetSessionParams(5, 0, 0, "Ann", nullptr), kTQErrorSuccess);
    // Room for the longest stored name, 32 characters, and its zero.
    char local[33];
    tq.smGetLocalUserForSession(5, local, sizeof local);
    EXPECT_STREQ(local, "Ann");
    EXPECT_EQ(remoteOf(5), "bob");

    EXPECT_EQ(tq.TQSetSessionParams(6, 1, 1, "x", "y"), kTQErrorNullPointer);
    // Id 0 is ignored here, so a session 0 keeps the controls it was created with.
    ASSERT_EQ(tq.TQCreateSession(0, 7, 8, "zed", "yan"), kTQErrorSuccess);
    // Reported as success although nothing is changed, unlike the unknown id 6 above, which is an
    // error.
    EXPECT_EQ(tq.TQSetSessionParams(0, 70, 80, "a", "b"), kTQErrorSuccess);
    EXPECT_EQ(tq.smGetPlayerForSession(0), 7u);
    EXPECT_EQ(remoteOf(0), "yan");
}

TEST_F(Sessions, LookupsByRemoteUserAndControl) {
    ASSERT_EQ(tq.TQCreateSession(1, 11, 12, "ann", "Bob"), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(2, 21, 22, "ann", "bob"), kTQErrorSuccess);
    EXPECT_EQ(tq.smGetSessionForRemoteUser("BOB"), 1) << "the first created wins, without regard to case";
    // The answer for nobody is -1 because 0 can be the id of a real session.
    EXPECT_EQ(tq.smGetSessionForRemoteUser("nobody"), -1);
    EXPECT_EQ(tq.smGetSessionForRemoteUser(nullptr), -1);
    EXPECT_EQ(tq.smGetSessionContainingVideoControl(22), 2) << "by recorder";
    EXPECT_EQ(tq.smGetSessionContainingVideoControl(11), 1) << "by player";
    EXPECT_EQ(tq.smGetSessionContainingVideoControl(99), -1);
    // Both controls of this session are 0, so a search that merely compared handles would return 9
    // for handle 0.
    ASSERT_EQ(tq.TQCreateSession(9, 0, 0, "ann", "eve"), kTQErrorSuccess);
    EXPECT_EQ(tq.smGetSessionContainingVideoControl(0), -1) << "no control is not a session's unknown one";

    // The two names differ only in case, which still counts as the same user.
    ASSERT_EQ(tq.TQCreateSession(3, 0, 0, "abc", "ABC"), kTQErrorSuccess);
    EXPECT_EQ(tq.smLocalAndRemoteUserAreSame(3), 1);
    EXPECT_EQ(tq.smLocalAndRemoteUserAreSame(1), 0);
}

TEST_F(Sessions, UnknownRemoteUserIsPutToTheHostOnlyWhenAsked) {
    tq.TQInstallEventProc(&EventRecorder::proc);
    // A long diagnostic first, so that every word of the record's body holds text.
    const std::string text(1100, 'x');
    tq.TQDiag(0, "%s", text.c_str());
    EventRecorder::events.clear();
    // No session 7 exists, so getting 7 back shows that the host's answer is passed on as it is.
    EventRecorder::answer = [](HostEvent *) { return 7; };
    EXPECT_EQ(tq.TQGetSessionForRemoteUser("carol", 0), -1);
    EXPECT_TRUE(EventRecorder::events.empty());
    // Kept in a variable because the check on the event compares addresses: the record must carry
    // the caller's own pointer, not a copy of the text.
    const char *name = "carol";
    EXPECT_EQ(tq.TQGetSessionForRemoteUser(name, 1), 7);
    ASSERT_EQ(EventRecorder::events.size(), 1u);
    HostEvent &e = EventRecorder::events[0];
    EXPECT_EQ(e.eventCode, kTQEventSessionNeeded);
    EXPECT_EQ(e.sessionWord.i, -1);
    EXPECT_EQ(TQ_EVENT_REMOTE_USER(&e), name);
    if (TQ_WIDE_POINTERS) {
        EXPECT_EQ(TQ_EVENT_WORD(&e, 44), 0) << "the word where the pointer is meant";
    }

    ASSERT_EQ(tq.TQCreateSession(4, 0, 0, "ann", "Carol"), kTQErrorSuccess);
    EXPECT_EQ(tq.TQGetSessionForRemoteUser("carol", 1), 4);
    EXPECT_EQ(EventRecorder::events.size(), 1u) << "a known user needs no help";
    // The recorder would still answer 7, so the -1 that follows shows that without a procedure
    // nobody is asked.
    tq.TQInstallEventProc(nullptr);
    EXPECT_EQ(tq.TQGetSessionForRemoteUser("dave", 1), -1);
}

TEST_F(Sessions, DestroyForgetsTheIdWhichMayBeReused) {
    ASSERT_EQ(tq.TQCreateSession(1, 11, 12, "ann", "bob"), kTQErrorSuccess);
    EXPECT_EQ(tq.TQDestroySession(1), kTQErrorSuccess);
    EXPECT_EQ(tq.smGetPlayerForSession(1), 0u);
    EXPECT_EQ(tq.smGetLiveDirExists(1), 0);
    // Setting the flag for a destroyed id is refused with 0, and the session that later reuses the
    // id starts with the flag clear.
    EXPECT_EQ(tq.smSetLiveDirCreated(1), 0);
    EXPECT_EQ(tq.smGetSessionForRemoteUser("bob"), -1);
    EXPECT_EQ(tq.TQDestroySession(1), kTQErrorNullPointer);
    EXPECT_EQ(tq.TQCreateSession(1, 0, 0, "cat", "dan"), kTQErrorSuccess);
    EXPECT_EQ(remoteOf(1), "dan");
    EXPECT_EQ(tq.smGetLiveDirExists(1), 0);
    EXPECT_NE(tq.smSetLiveDirCreated(1), 0);
    EXPECT_EQ(tq.smGetLiveDirExists(1), 1);
}

TEST_F(Sessions, MissingNamesAreRefused) {
    EXPECT_EQ(tq.TQCreateSession(1, 0, 0, nullptr, "bob"), kTQErrorNullPointer);
    EXPECT_EQ(tq.TQCreateSession(1, 0, 0, "ann", nullptr), kTQErrorNullPointer);
    EXPECT_EQ(tq.smGetPlayerForSession(1), 0u);
}

// Without a registry (before start-up, after shut-down) every lookup fails as for an unknown id.
using SessionsWithoutRegistry = HostTest;

TEST_F(SessionsWithoutRegistry, BehaveAsAnEmptyRegistry) {
    // Creation reports a failure of its own kind here, while TQSetSessionParams below gives the
    // same error as for an unknown id.
    EXPECT_EQ(tq.TQCreateSession(1, 1, 2, "ann", "bob"), kTQErrorFailure);
    EXPECT_EQ(tq.smGetPlayerForSession(1), 0u);
    EXPECT_EQ(tq.TQSetSessionParams(1, 1, 1, nullptr, nullptr), kTQErrorNullPointer);
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(1, 1, 2, "ann", "bob"), kTQErrorSuccess);
    tq.CloseSessionManager();
    EXPECT_EQ(tq.smGetPlayerForSession(1), 0u);
    EXPECT_EQ(tq.smGetSessionForRemoteUser("bob"), -1);
}

} // namespace
