// SPDX-License-Identifier: MIT
// Every way the library calls out, with each export that changes state called back from there: a
// host's whole conversation is played once per pair, the nested call made whenever the chosen way out is
// taken (two levels deep at most). Nothing may crash, and each transfer starts and ends once.
#include "support/host_fixture.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tqtest;

namespace {

// Plays one fixed conversation with the library once for each nested call in kNested, with one way
// out per test parameter. The library calls the static procedures in Host, which note what they
// saw and pass their own Out value to fire; when that value is the chosen hook, fire runs the
// nested call from inside the callback. The test sets hook, counters and nested before each
// conversation, then reads the notes once nested is cleared and the registry closed. With 20 ways
// out and 15 nested calls that makes up to 300 pairs.
constexpr TQWindow kPlayer = 0x101;
constexpr TQWindow kRecorder = 0x102;

// The order carries meaning: event codes 1 to 11 become the first eleven values by subtracting 1,
// so code 3 is Event3 with value 2. DebugLine has to stay last, because the suite is generated by
// counting up to it.
enum class Out {
    Event1,
    Event2,
    Event3,
    Event4,
    Event5,
    Event6,
    Event7,
    Event8,
    Event9,
    Event10,
    Event11,
    StartMessage,
    EndMessage,
    QueueMessage,
    OnStarted,
    OnProgress,
    OnFinished,
    FileDialog,
    MessageBox,
    DebugLine,
};

// Indexed by the numeric value of Out, so both lists must change together. The strings become test
// names, where GoogleTest accepts only letters, digits and underscores.
const char *const kOutNames[] = {
    "Event1",    "Event2",     "Event3",     "Event4",     "Event5",       "Event6",     "Event7",
    "Event8",    "Event9",     "Event10",    "Event11",    "StartMessage", "EndMessage", "QueueMessage",
    "OnStarted", "OnProgress", "OnFinished", "FileDialog", "MessageBox",   "DebugLine",
};

// The library gets the address of record, and record.userData leads its callbacks back to the
// counters here.
struct Context {
    ControlTransferContext record;
    std::string name;
    int started = 0, finished = 0;
};

// What the host's procedures see, shared by the plain functions that the library calls.
struct Host {
    static inline Library *lib = nullptr;
    static inline Out hook = Out::Event1;
    static inline int depth = 0;
    static inline std::function<void()> nested;
    static inline std::string clip, archiveFolder;
    // Not set back between pairs, so each save dialog is answered with a path not used before.
    static inline int saves = 0;
    // Per file name, the transfer events 1 and 3 in their order.
    static inline std::map<std::string, std::string> transferEvents;
    // A fixed array keeps the addresses handed to the library valid while further transfers start,
    // including those started by nested calls.
    static inline Context contexts[256];
    static inline int contextCount = 0;

    static inline int fired = 0;

    static void fire(Out way) {
        // A nested call that leaves by the same way arrives here at depth 1 and runs nested once
        // more; the next arrival finds depth 2 and returns, which ends the recursion.
        if (way != hook || depth >= 2 || !nested) return;
        ++fired;
        ++depth;
        nested();
        --depth;
    }

    static int32_t event(HostEvent *e) {
        int32_t code = e->eventCode;
        // Noted before fire runs: if the nested call ends the transfer just registered, the order
        // reads 13, as it happened, and not 31.
        if (code == kTQEventFileRegistered || code == kTQEventFileUnregistered) {
            auto *name = static_cast<const char *>(TQ_EVENT_FILE_NAME(e));
            transferEvents[name ? name : "(null)"] += code == kTQEventFileRegistered ? '1' : '3';
        }
        if (code == kTQEventResolveLink) {
            TQ_EVENT_RESOLVED_PATH(e) = const_cast<char *>(clip.c_str());
            e->word12 = 1;
            TQ_EVENT_WORD(e, 16) = 1;
        }
        if (code >= 1 && code <= 11) fire(Out(code - 1));
        return code == kTQEventSessionNeeded ? -1 : 0;
    }

    // userData counts from 1, since control stores it after raising contextCount: the first
    // context has userData 1 and sits at index 0.
    static Context &of(uint32_t userData) { return contexts[userData - 1]; }
    static int32_t onStarted(uint32_t userData) {
        ++of(userData).started;
        fire(Out::OnStarted);
        return 0;
    }
    static int32_t onProgress(uint32_t, int32_t, int32_t) {
        fire(Out::OnProgress);
        return 0;
    }
    static int32_t onFinished(uint32_t userData) {
        ++of(userData).finished;
        fire(Out::OnFinished);
        return 0;
    }

    // Each starting transfer gets a context of its own. The host has four controls; a message to any other
    // handle reaches nothing.
    static intptr_t control(void *, uint32_t handle, uint32_t, uintptr_t, intptr_t lParam) {
        // Tested before lParam is touched. 0x201 and 0x202 are the controls of session 6, which a
        // nested TQCreateSession makes.
        if (handle != kPlayer && handle != kRecorder && handle != 0x201 && handle != 0x202) return 0;
        auto *m = reinterpret_cast<ControlMessage *>(lParam);
        std::string name = TQ_MESSAGE_FILE_NAME(m);
        if (m->complete == 0) {
            if (contextCount < 256) {
                Context &c = contexts[contextCount++];
                // Entries are reused from pair to pair, so the counts of the pair before are wiped
                // here.
                c = Context{};
                c.name = name;
                c.record.userData = uint32_t(contextCount);
                c.record.onStarted = onStarted;
                c.record.onProgress = onProgress;
                c.record.onFinished = onFinished;
                TQ_MESSAGE_CONTEXT(m) = &c.record;
            }
            fire(Out::StartMessage);
        } else {
            // In the conversation late.mov is registered before the session has a recorder, so its
            // closing message stands for the handover; a completed message for any other name
            // counts as coming from the queue.
            fire(name == "late.mov" ? Out::EndMessage : Out::QueueMessage);
        }
        return 0;
    }

    static int32_t fileDialog(void *, TQFileDialog *d) {
        fire(Out::FileDialog);
        std::string answer = d->save ? archiveFolder + std::to_string(++saves) + ".tqsession" : clip;
        // The >= leaves room for the terminating zero: with a fileSize of 260, at most 259
        // characters fit. A longer answer leaves the field untouched and returns 0.
        if (answer.size() >= d->fileSize) return 0;
        std::memcpy(d->file, answer.c_str(), answer.size() + 1);
        return 1;
    }
    static int32_t messageBox(void *, uint32_t, const char *, const char *, uint32_t) {
        fire(Out::MessageBox);
        return TQ_IDOK;
    }
    static void debugLine(void *, const char *) { fire(Out::DebugLine); }
};

const char kTranscript[] = "hello <A HREF=\"c?lumo\">clip</A> bye";

struct Nested {
    const char *label;
    std::function<void(Library &)> call;
};

// The arguments aim at what the conversation has in hand: session 5, a.mov, late.mov and q.mov are
// its own, while session 6 and n.mov are new to it. So a nested call can destroy the very session,
// or end the very transfer, that the library is busy with.
const Nested kNested[] = {
    {"InitSessionManager", [](Library &l) { l.InitSessionManager(); }},
    {"CloseSessionManager", [](Library &l) { l.CloseSessionManager(); }},
    {"TQCreateSession", [](Library &l) { l.TQCreateSession(6, 0x201, 0x202, "me", "eve"); }},
    {"TQDestroySession", [](Library &l) { l.TQDestroySession(5); }},
    {"TQSetSessionParams", [](Library &l) { l.TQSetSessionParams(5, kPlayer, kRecorder, nullptr, nullptr); }},
    {"TQRegisterFile same name", [](Library &l) { l.TQRegisterFile("bob", "a.mov", 100, 0, 0, 0); }},
    {"TQRegisterFile other name", [](Library &l) { l.TQRegisterFile("bob", "n.mov", 100, 0, 0, 0); }},
    {"TQFileTransferProgress", [](Library &l) { l.TQFileTransferProgress("a.mov", 1, 10); }},
    {"TQUnregisterFile", [](Library &l) { l.TQUnregisterFile("a.mov"); }},
    {"TQUnregisterFile handed over", [](Library &l) { l.TQUnregisterFile("late.mov"); }},
    {"TQAddToMainMovieQueue", [](Library &l) { l.TQAddToMainMovieQueue(5, "q.mov", 0); }},
    {"TQPlayQueuedMovies", [](Library &l) { l.TQPlayQueuedMovies(5); }},
    {"TQSaveWholeSession",
     [](Library &l) { l.TQSaveWholeSession(5, kTranscript, int32_t(sizeof kTranscript - 1)); }},
    {"InitializeXmlConfigModule", [](Library &l) { l.InitializeXmlConfigModule(); }},
    {"ReleaseXmlConfigResources", [](Library &l) { l.ReleaseXmlConfigResources(); }},
};

class Reentrancy : public HostTest, public ::testing::WithParamInterface<Out> {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
        // checked before tq is used.
        if (HasFatalFailure()) return;
        Host::lib = &tq;
        Host::clip = join({root, "clip.mov"});
        Host::archiveFolder = join({root, "talk"});
        writeFile(Host::clip, "clip bytes");
        tq.TQInstallEventProc(&Host::event);
        TQHostOps ops{};
        ops.size = sizeof ops;
        ops.control = &Host::control;
        ops.fileDialog = &Host::fileDialog;
        ops.messageBox = &Host::messageBox;
        ops.debugOutput = &Host::debugLine;
        ASSERT_EQ(kTQErrorSuccess, tq.TQHostSetOps(&ops));
    }
    void TearDown() override {
        // Cleared first, because closing may call out again and nested holds a reference to this
        // fixture's tq.
        Host::nested = nullptr;
        if (tq.CloseSessionManager) tq.CloseSessionManager();
        HostTest::TearDown();
    }

    // The host's side of a whole conversation, taking every way out of the library once.
    void conversation() {
        // No result is checked in here: a nested call may have closed the registry or destroyed
        // session 5, and later steps may then rightly fail.
        int32_t answer = 0;
        char destination[260], folder[260] = "";
        tq.InitSessionManager();
        tq.InitializeXmlConfigModule();
        tq.TQCreateSession(5, kPlayer, 0, "me", "bob");
        tq.TQRegisterFile("bob", "a.mov", 100, 0, 0, 0);
        tq.TQFileTransferProgress("a.mov", 1, 10);
        tq.TQRegisterFile("bob", "late.mov", 100, 0, 1, 0); // no recorder yet: handed over at the end
        tq.TQSetSessionParams(5, 0, kRecorder, nullptr, nullptr);
        tq.TQUnregisterFile("late.mov");
        tq.TQUnregisterFile("a.mov");
        tq.TQAddToMainMovieQueue(5, "q.mov", 0);
        tq.TQPlayQueuedMovies(5);
        tq.TQGetSessionForRemoteUser("nobody", 1);
        tq.TQGetMostRecentBandwidthMeasurement(5, &answer);
        tq.TQDiag(5, "diagnostic %d", 1);
        tq.TQGetCPUSpeed(5, &answer);
        tq.TQUpdatePlayPosition(5, 0, 10);
        tq.TQUpdateRecordPosition(5, 0, 10);
        tq.TQDisplayAVSetupHelp(1);
        tq.TQImportFileToLiveDir(5, 0, destination, sizeof destination, folder, sizeof folder, 0);
        tq.TQDeleteFileInMyClips(0, 5, "nothing.mov");
        tq.TQSaveWholeSession(5, kTranscript, int32_t(sizeof kTranscript - 1));
        tq.ReleaseXmlConfigResources();
    }

    // Whatever the nested calls left registered ends here, with nothing called back.
    void endTransfers() {
        Host::nested = nullptr;
        // The conversation registers the first two names and a nested call can add n.mov. Results
        // are ignored, since some may have ended already.
        for (const char *name : {"a.mov", "late.mov", "n.mov"})
            tq.TQUnregisterFile(name);
    }

    // The library still works as a whole after the pair.
    void stillWhole() {
        Host::nested = nullptr;
        Host::transferEvents.clear();
        ASSERT_EQ(kTQErrorSuccess, tq.InitSessionManager());
        ASSERT_EQ(kTQErrorSuccess, tq.TQCreateSession(9, kPlayer, kRecorder, "me", "zed"));
        ASSERT_EQ(kTQErrorSuccess, tq.TQRegisterFile("zed", "check.mov", 10, 0, 0, 0));
        tq.TQFileTransferProgress("check.mov", 1, 10);
        ASSERT_EQ(kTQErrorSuccess, tq.TQUnregisterFile("check.mov"));
        EXPECT_EQ("13", Host::transferEvents["check.mov"]);
        tq.CloseSessionManager();
    }
};

TEST_P(Reentrancy, EveryStateChangingExportFromThisWayOut) {
    Host::hook = GetParam();
    for (const Nested &n : kNested) {
        SCOPED_TRACE(n.label);
        Host::transferEvents.clear();
        Host::contextCount = 0;
        Host::depth = 0;
        Host::fired = 0;
        Library &lib = tq;
        Host::nested = [&lib, &n] { n.call(lib); };
        conversation();
        endTransfers();
        tq.CloseSessionManager();

        // Each transfer starts and ends once: per name, registrations and ends alternate.
        for (const auto &[name, order] : Host::transferEvents) {
            // Even positions must hold 1 and odd ones 3. A name may be registered again after its
            // end, so 1313 passes, while 11 or a leading 3 fails.
            for (size_t i = 0; i < order.size(); ++i)
                EXPECT_EQ(i % 2 ? '3' : '1', order[i]) << name << ": " << order;
        }
        for (int i = 0; i < Host::contextCount; ++i) {
            const Context &c = Host::contexts[i];
            EXPECT_LE(c.started, 1) << c.name;
            EXPECT_LE(c.finished, 1) << c.name;
            EXPECT_EQ(c.record.done, c.finished) << c.name << ": done follows onFinished";
        }
        EXPECT_EQ(0, Host::depth);
        // Without this, a pair whose hook was never reached would pass having tested nothing.
        EXPECT_GT(Host::fired, 0) << "the conversation takes this way out";
        stillWhole();
        // An ASSERT in stillWhole leaves only that function, so the loop has to look for failures
        // itself. The pairs share one library, and a broken state would spill into the next.
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(WaysOut, Reentrancy, ::testing::ValuesIn([] {
                             std::vector<Out> all;
                             for (int i = 0; i <= int(Out::DebugLine); ++i)
                                 all.push_back(Out(i));
                             return all;
                         }()),
                         [](const ::testing::TestParamInfo<Out> &info) {
                             return kOutNames[int(info.param)];
                         });

} // namespace
