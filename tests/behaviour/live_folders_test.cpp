// SPDX-License-Identifier: MIT
// Live session folders through the exports: the folders made on first need, time-stamped names, copies,
// paths for incoming files, the session-file listing and imports through a scripted open dialog. Names
// that would lead out of a session's folders are refused or cut to their last component.
#include "support/controls.h"
#include "support/host_fixture.h"
#include "support/os_files.h"
#include "support/process.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

using namespace tqtest;

namespace {

// Writes a file, making its folders first.
void put(const std::string &path, const std::string &content) {
    // create_directories accepts folders that are already there, so put() can be called several
    // times for the same folder.
    fs::create_directories(fs::u8path(path).parent_path());
    writeFile(path, content);
}

// Fixture for the tests below. Expected paths come in two spellings: what the library returns is
// compared with libraryLive(), while the disk is mostly inspected through testLive(), because the
// two texts may differ even where they lead to the same folder.
class LiveFolders : public StartedHostTest {
  protected:
    void beforeStart() override { DialogRecorder::reset(); }
    void SetUp() override {
        StartedHostTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be asked for
        // here before the library's exports are used.
        if (HasFatalFailure()) return;
        // From here on an import gets its answer from DialogRecorder: the path in `choose` is what
        // the user picks, an empty `choose` is a cancel, and each call is recorded for the checks.
        setDialogProcs(tq, &DialogRecorder::dialog, nullptr);
    }

    // The live folder in the library's own spelling (the documents folder may be spelt differently).
    std::string libraryLive() {
        // A probe session whose local name is known, so that the end of its My Clips path is known
        // too. The tests number their own sessions from 1, which keeps 999 free.
        EXPECT_EQ(tq.TQCreateSession(999, 0, 0, "spelling", "probe"), kTQErrorSuccess);
        char myClips[260];
        EXPECT_EQ(tq.TQGetMyClipsFolderName(999, myClips), 1);
        std::string path = myClips;
        tq.TQDestroySession(999);
        // Cuts the 17 characters of the known ending, which leaves the documents folder. Only the
        // length of the literal is used, so it does not matter which separator the library writes.
        path.resize(path.size() - std::strlen("/myclips/spelling"));
        return join({path, "live"});
    }
    std::string testLive() const { return join({documentsLumo(), "live"}); }

    // The time stamp of the local clock now, as the library writes it.
    static std::string stampNow() {
        std::time_t now = std::time(nullptr);
        char text[32];
        // Month, day, two-digit year, then the time, 13 characters in all: 5 March 2024 at
        // 14:07:09 gives 030524T140709.
        std::strftime(text, sizeof text, "%m%d%yT%H%M%S", std::localtime(&now));
        return text;
    }
    // Runs `make` and checks that it named `prefix` + a time stamp of the call + `suffix`.
    template <typename Make>
    void expectStamped(Make make, const std::string &prefix, const std::string &suffix) {
        // The three variables are initialised from left to right, so the call lies between the two
        // clock readings. The second may change during the call, which is why either stamp is
        // accepted: a call begun at 140709 may rightly name its file 140710.
        std::string before = stampNow(), made = make(), after = stampNow();
        EXPECT_TRUE(made == prefix + before + suffix || made == prefix + after + suffix) << made;
    }
};

// Creating the session makes no folder; the first call that needs a path makes them all. With
// local user bob and remote user ann the new clip is live/bob_ann.tqsession/bob/bob-<stamp>.mov,
// so the local name serves as both subfolder and file prefix.
TEST_F(LiveFolders, FirstNeedMakesTheThreeFoldersOnceAndNamesANewClip) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "bob", "ann"), kTQErrorSuccess);
    EXPECT_EQ(tq.smGetLiveDirExists(1), 0);
    const std::string live = libraryLive();
    expectStamped([&] { return std::string(tq.TQCreateNewFileName(1, "mov")); },
                  join({live, "bob_ann.tqsession", "bob", "bob-"}), ".mov");
    EXPECT_EQ(tq.smGetLiveDirExists(1), 1);
    // The exact list also shows that the probe session of libraryLive() left no folder of its own
    // here.
    EXPECT_EQ(entries(testLive()), (std::vector<std::string>{"bob_ann.tqsession"}));
    EXPECT_EQ(entries(join({testLive(), "bob_ann.tqsession"})), (std::vector<std::string>{"ann", "bob"}));
    EXPECT_TRUE(entries(join({testLive(), "bob_ann.tqsession", "bob"})).empty())
        << "the caller writes the file";

    // The returned buffer is the library's own and the next call overwrites it.
    const char *first = tq.TQCreateNewFileName(1, "mov");
    const char *second = tq.TQCreateNewFileName(1, "jpg");
    // Compares the pointers, not the texts. A caller that needs a name beyond the next call has to
    // copy it first.
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(second).substr(std::strlen(second) - 4), ".jpg");

    // Later calls look at the subfolder they use, once, and make the folders again when another
    // instance's shut-down (or the user) has removed them since.
    fs::remove_all(fs::u8path(join({testLive(), "bob_ann.tqsession"})));
    char path[260];
    // The third argument 0 asks for the remote user's subfolder, 1 for the local user's.
    tq.TQMakeFilenameFullyQualifiedBySessionID(1, 0, "in.mov", path);
    EXPECT_EQ(std::string(path), join({live, "bob_ann.tqsession", "ann", "in.mov"}));
    EXPECT_TRUE(isDirectory(join({testLive(), "bob_ann.tqsession", "ann"})));
    fs::remove_all(fs::u8path(join({testLive(), "bob_ann.tqsession", "bob"})));
    const char *made = tq.TQCreateNewFileName(1, "mov");
    // Has to be fatal, since a null pointer cannot be turned into the path that writeFile takes.
    ASSERT_NE(made, nullptr);
    writeFile(made, "recorded");
    EXPECT_EQ(readFile(made), "recorded") << "the recording lands in the folder made again";

    EXPECT_EQ(tq.TQCreateNewFileName(2, "mov"), nullptr) << "unknown session";
    EXPECT_EQ(tq.TQCreateNewFileName(1, nullptr), nullptr);
}

// Two rules meet in the table. Names that differ at most in case would share one folder on a disk
// that ignores case, so they become <local>_out and <remote>_in. Names longer than 32 characters
// are cut to 32 in the session folder, the subfolder and the file prefix alike.
TEST_F(LiveFolders, NamesStandWholeAndEqualNamesGetTheirSuffixes) {
    const std::string local32(32, 'L'), remote32(32, 'r');
    struct Case {
        std::string local, remote, session, localSub, remoteSub;
    } const cases[] = {
        {"Bob", "bob", "Bob_bob.tqsession", "Bob_out", "bob_in"},
        {"ann", "Ann", "ann_Ann.tqsession", "ann_out", "Ann_in"}, // a folder name of its own on any disk
        {local32, remote32, local32 + "_" + remote32 + ".tqsession", local32, remote32},
        {local32 + "cut", "ann", local32 + "_ann.tqsession", local32, "ann"},
    };
    const std::string live = libraryLive();
    int32_t id = 1;
    for (const auto &c : cases) {
        ASSERT_EQ(tq.TQCreateSession(id, 0, 0, c.local.c_str(), c.remote.c_str()), kTQErrorSuccess);
        const std::string session = join({live, c.session});
        // What the file prefix should be: the 35 characters of the last case become 32, while a
        // short name such as "ann" comes through whole.
        const std::string local = c.local.substr(0, 32);
        // The prefix is the plain name even where the subfolder has a suffix: Bob's clip is
        // Bob_out/Bob-<stamp>.mov.
        expectStamped([&] { return std::string(tq.TQCreateNewFileName(id, "mov")); },
                      join({session, c.localSub, local + "-"}), ".mov");
        const auto made = entries(join({testLive(), c.session}));
        // Compared as sets, so the order in which entries() lists names that differ in case plays
        // no part.
        EXPECT_EQ(std::set<std::string>(made.begin(), made.end()),
                  (std::set<std::string>{c.localSub, c.remoteSub}));
        char path[260];
        tq.TQMakeFilenameFullyQualifiedBySessionID(id, 0, "in.mov", path);
        EXPECT_EQ(std::string(path), join({session, c.remoteSub, "in.mov"}));
        tq.TQMakeFilenameFullyQualifiedBySessionID(id, 1, "out.mov", path);
        EXPECT_EQ(std::string(path), join({session, c.localSub, "out.mov"}));
        // The sessions are not destroyed between cases, so each needs an id of its own.
        ++id;
    }
}

// The last argument decides the name: null keeps the source's own name and replaces a file already
// there, an extension asks for <local>-<stamp>.<extension>.
TEST_F(LiveFolders, CopiesKeepTheirNameOrGetAStampedOne) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    const std::string source = join({root, "clips", "hello.mov"});
    put(source, "hello bytes");
    // The first path is for comparing with what the library returns, the second for looking at the
    // disk.
    const std::string local = join({libraryLive(), "ann_bob.tqsession", "ann"});
    const std::string testLocal = join({testLive(), "ann_bob.tqsession", "ann"});

    char destination[260];
    ASSERT_EQ(tq.TQCopyFileToLiveDir(1, source.c_str(), destination, nullptr), 1);
    EXPECT_EQ(std::string(destination), join({local, "hello.mov"}));
    EXPECT_EQ(readFile(join({testLocal, "hello.mov"})), "hello bytes");
    writeFile(source, "newer bytes");
    ASSERT_EQ(tq.TQCopyFileToLiveDir(1, source.c_str(), destination, nullptr), 1);
    EXPECT_EQ(readFile(join({testLocal, "hello.mov"})), "newer bytes") << "a file of that name is replaced";

    expectStamped(
        [&] {
            // The source is a .mov and the result ends in .avi, so the extension comes from the
            // argument and not from the source.
            EXPECT_EQ(tq.TQCopyFileToLiveDir(1, source.c_str(), destination, "avi"), 1);
            return std::string(destination);
        },
        join({local, "ann-"}), ".avi");
    // hello.mov, written twice under one name, and the stamped copy.
    EXPECT_EQ(entries(testLocal).size(), 2u);

    // A failed copy leaves the path that was tried.
    const std::string missing = join({root, "clips", "missing.mov"});
    EXPECT_EQ(tq.TQCopyFileToLiveDir(1, missing.c_str(), destination, nullptr), 0);
    EXPECT_EQ(std::string(destination), join({local, "missing.mov"}));
    EXPECT_FALSE(exists(join({testLocal, "missing.mov"})));

    // A source whose last component is no file name, or an extension that is more than one, names nothing.
    std::strcpy(destination, "untouched");
    // With a separator at the end the last component is empty.
    const std::string folderish = join({root, "clips"}) + kSep;
    for (const std::string &bad : {folderish, join({root, "clips", ".."})})
        EXPECT_EQ(tq.TQCopyFileToLiveDir(1, bad.c_str(), destination, nullptr), 0) << bad;
    EXPECT_EQ(tq.TQCopyFileToLiveDir(1, source.c_str(), destination, "mov/../../x"), 0);
    // Backslashes are refused in an extension on every system, also where they are not the path
    // separator.
    EXPECT_EQ(tq.TQCopyFileToLiveDir(1, source.c_str(), destination, "mov\\..\\..\\x"), 0);
    EXPECT_EQ(tq.TQCopyFileToLiveDir(2, source.c_str(), destination, nullptr), 0) << "unknown session";
    EXPECT_EQ(std::string(destination), "untouched");
    EXPECT_EQ(entries(testLocal).size(), 2u);
}

// Another client of the same user, a real process of its own on the same documents folder and the same
// session, runs, copies and records, and shuts down while this one runs: its names are its own, and its
// shut-down removes only what it made. A client that ends without shutting down leaves its files, which
// the last shut-down, with nobody else running, sweeps away.
TEST_F(LiveFolders, AnotherInstanceShutsDownWithoutTouchingWhatThisOneHas) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    const std::string source = join({root, "clips", "hello.mov"});
    put(source, "hello bytes");
    char copied[260], received[260];
    ASSERT_EQ(tq.TQCopyFileToLiveDir(1, source.c_str(), copied, "mov"), 1);
    // This name may be asked for in the same second as the copy above, with the same prefix and
    // extension. The content checks further down hold only if the two names still differ.
    const char *named = tq.TQCreateNewFileName(1, "mov");
    ASSERT_NE(named, nullptr);
    // Copied out of the library's buffer, which a later call may overwrite.
    const std::string recorded = named;
    writeFile(recorded, "recorded here");
    // The third kind of file that has to survive: one whose path the library gave out for the
    // remote user's subfolder and which the host then wrote.
    tq.TQMakeFilenameFullyQualified("bob", "from bob.mov", received, sizeof received);
    writeFile(received, "sent by bob");
    const std::string library = join({appDir, TQ_LIBRARY_FILE});

    // Runs the second program to its end and returns the two paths it printed after "copied " and
    // "named ". `how` is "close" for a regular shut-down or "exit" for ending without one;
    // `remote` picks the session folder it works in.
    auto other = [&](const char *how, const char *remote) {
        ProgramRun run = runProgram({TQ_SECOND_INSTANCE, library, source, how, remote});
        // The checks inside this lambda cannot be ASSERTs, because those return without a value
        // and the lambda has to return its list.
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<std::string> made;
        for (const char *kind : {"copied ", "named "}) {
            size_t at = run.output.find(kind);
            EXPECT_NE(at, std::string::npos) << run.output;
            // Without this the search for the path would start from npos plus the length of the
            // word.
            if (at == std::string::npos) continue;
            at += std::strlen(kind);
            // The path runs to the end of its line. If the output ends there without a line break,
            // the length becomes huge and substr stops at the end of the text.
            std::string path = run.output.substr(at, run.output.find_first_of("\r\n", at) - at);
            // Stamps count whole seconds and both processes use the prefix "ann-", so without a
            // check across processes a run within the same second could arrive at a name already
            // taken here.
            EXPECT_TRUE(path != copied && path != recorded) << path << " was this instance's already";
            made.push_back(path);
        }
        return made;
    };
    for (const std::string &path : other("close", "bob"))
        EXPECT_FALSE(exists(path)) << path << ": its own shut-down removes it";
    // The folders it made stay, empty: another instance may be about to write into one of them, and the
    // last shut-down takes them away.
    for (const std::string &path : other("close", "cat"))
        EXPECT_FALSE(exists(path)) << path << ": its own shut-down removes it";
    EXPECT_TRUE(exists(join({testLive(), "ann_cat.tqsession"})));
    EXPECT_EQ(readFile(copied), "hello bytes");
    EXPECT_EQ(readFile(recorded), "recorded here");
    EXPECT_EQ(readFile(received), "sent by bob");

    const std::vector<std::string> left = other("exit", "bob");
    for (const std::string &path : left)
        EXPECT_TRUE(exists(path)) << path << ": a killed client removes nothing";
    EXPECT_EQ(tq.TQCopyFileToLiveDir(1, source.c_str(), copied, "mov"), 1) << "this one goes on";

    // The files left by the "exit" run were present until now, so this shut-down has to remove
    // more than what its own instance made.
    tq.CloseSessionManager();
    EXPECT_TRUE(entries(testLive()).empty()) << "the last one empties the live folder";
}

TEST_F(LiveFolders, PathsForIncomingFilesFitTheirBuffer) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    const std::string remote = join({libraryLive(), "ann_bob.tqsession", "bob"});
    char path[1000];

    // The marker tells "nothing written" apart from "an empty text written", two outcomes that the
    // checks below keep separate.
    std::strcpy(path, "untouched");
    tq.TQMakeFilenameFullyQualified("nobody", "x.mov", path, sizeof path);
    EXPECT_EQ(std::string(path), "untouched") << "no session has that remote user";
    EXPECT_EQ(tq.smGetLiveDirExists(1), 0);
    tq.TQMakeFilenameFullyQualifiedBySessionID(7, 0, "x.mov", path);
    EXPECT_EQ(std::string(path), "untouched") << "unknown session";

    const std::string whole = join({remote, "x.mov"});
    // The size counts the terminator: the length plus one is the smallest buffer that takes the
    // whole path, and one less drops the file name.
    tq.TQMakeFilenameFullyQualified("BOB", "x.mov", path, uint32_t(whole.size() + 1));
    EXPECT_EQ(std::string(path), whole) << "the remote user is found without regard to case";
    EXPECT_TRUE(isDirectory(join({testLive(), "ann_bob.tqsession", "bob"})));
    tq.TQMakeFilenameFullyQualified("bob", "x.mov", path, uint32_t(whole.size()));
    EXPECT_EQ(std::string(path), remote) << "one short: the subfolder alone";
    std::memset(path, 'z', sizeof path);
    tq.TQMakeFilenameFullyQualified("bob", "x.mov", path, 4);
    EXPECT_EQ(path[0], 0) << "not even the subfolder fits: an empty text";
    // With a size of 4 the library may write indices 0 to 3, so index 4 is the first byte that has
    // to keep its filler.
    EXPECT_EQ(path[4], 'z') << "nothing past the given size";

    // Whatever the given size, no path is longer than 259 characters.
    const std::string longest(259 - remote.size() - 1, 'n'), over = longest + "n";
    tq.TQMakeFilenameFullyQualified("bob", longest.c_str(), path, sizeof path);
    EXPECT_EQ(std::string(path), join({remote, longest}));
    tq.TQMakeFilenameFullyQualified("bob", over.c_str(), path, sizeof path);
    EXPECT_EQ(std::string(path), remote);
    // This export takes no size, so it relies on the caller for 260 bytes, the 259 characters and
    // their terminator.
    tq.TQMakeFilenameFullyQualifiedBySessionID(1, 0, longest.c_str(), path);
    EXPECT_EQ(std::string(path), join({remote, longest}));
    tq.TQMakeFilenameFullyQualifiedBySessionID(1, 0, over.c_str(), path);
    EXPECT_EQ(std::string(path), remote);
}

// Slash, backslash and colon all end a component, whatever the system: "sub/dir\evil.mov" and
// "C:evil.mov" both leave "evil.mov". When the rest is empty, "." or "..", the result is the
// subfolder alone.
TEST_F(LiveFolders, IncomingFileNamesKeepOnlyTheirLastComponent) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    const std::string remote = join({libraryLive(), "ann_bob.tqsession", "bob"});
    struct Case {
        const char *incoming, *kept; // an empty `kept`: no name is added to the subfolder
    } const cases[] = {
        {"..\\..\\evil.mov", "evil.mov"},
        {"../../evil.mov", "evil.mov"},
        {"C:evil.mov", "evil.mov"},
        {"C:\\x\\evil.mov", "evil.mov"},
        {"sub/dir\\evil.mov", "evil.mov"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"clips/..", ""},
        {"clips/", ""},
        {"\\", ""},
        {"plain.mov", "plain.mov"},
    };
    char path[260];
    for (const auto &c : cases) {
        const std::string expected = *c.kept ? join({remote, c.kept}) : remote;
        tq.TQMakeFilenameFullyQualified("bob", c.incoming, path, sizeof path);
        EXPECT_EQ(std::string(path), expected) << c.incoming;
        tq.TQMakeFilenameFullyQualifiedBySessionID(1, 0, c.incoming, path);
        EXPECT_EQ(std::string(path), expected) << c.incoming;
    }
    // A null name is treated like an empty one.
    tq.TQMakeFilenameFullyQualified("bob", nullptr, path, sizeof path);
    EXPECT_EQ(std::string(path), remote);
}

// Creating a session under such a name succeeds; the refusal comes with each call that would need
// a folder. The listings at the end cover the levels above the live folder, where a name like
// "../../escape" would otherwise show up.
TEST_F(LiveFolders, ScreenNamesThatAreNoPlainNameMakeNoFolder) {
    const char *bad[] = {"..", ".", "x/y", "x\\y", "C:x", "../../escape", ""};
    int32_t id = 1;
    char path[260], name[260], destination[260];
    const std::string source = join({root, "clip.mov"});
    writeFile(source, "bytes");
    // The import below gets a valid pick, so its failure can only come from the screen name.
    DialogRecorder::choose = source;
    for (const char *remote : bad) {
        ASSERT_EQ(tq.TQCreateSession(id, 0, 0, "ann", remote), kTQErrorSuccess);
        EXPECT_EQ(tq.TQCreateNewFileName(id, "mov"), nullptr) << remote;
        EXPECT_EQ(tq.TQCopyFileToLiveDir(id, source.c_str(), destination, nullptr), 0) << remote;
        std::strcpy(path, "untouched");
        tq.TQMakeFilenameFullyQualified(remote, "x.mov", path, sizeof path);
        // The session is found here but has no usable folder, so the buffer is emptied. For an
        // unknown session it would have stayed untouched.
        EXPECT_EQ(std::string(path), "") << remote;
        std::strcpy(path, "untouched");
        tq.TQMakeFilenameFullyQualifiedBySessionID(id, 0, "x.mov", path);
        EXPECT_EQ(std::string(path), "") << remote;
        EXPECT_EQ(tq.fsGetFirstFileNameInSession(id, 0, name), 0) << remote;
        char folder[260] = "";
        EXPECT_EQ(tq.TQImportFileToLiveDir(id, 0, destination, 260, folder, 260, 0), 0) << remote;
        EXPECT_EQ(tq.smGetLiveDirExists(id), 0) << remote;
        // Destroyed before the next round, so only one session is there when the remote user is
        // looked up by name.
        tq.TQDestroySession(id++);
    }
    ASSERT_EQ(tq.TQCreateSession(id, 0, 0, "..", "bob"), kTQErrorSuccess);
    EXPECT_EQ(tq.TQCreateNewFileName(id, "mov"), nullptr) << "a local name is held to the same rule";
    EXPECT_TRUE(entries(testLive()).empty());
    EXPECT_EQ(entries(documentsLumo()), (std::vector<std::string>{kLiveLock, "live", "myclips"}));
    EXPECT_EQ(entries(root), (std::vector<std::string>{"app", "clip.mov", "home"}));
}

// Control characters are refused everywhere; what Windows cannot hold as a plain name is refused there,
// and kept where the system holds it.
TEST_F(LiveFolders, ScreenNamesTheSystemCannotHoldAsAPlainNameMakeNoFolder) {
    const bool windows = kSep == '\\';
    // The device names of the table are refused in any case and with any extension, even with a
    // space before the dot ("aux .mov"), and COM0 counts as one. Only the whole stem matters, so
    // CONSOLE and LPT10 are plain names.
    struct Case {
        const char *remote;
        bool refusedOnWindows, refusedElsewhere;
    } const cases[] = {
        {"tab\tname", true, true}, {"bell\x07", true, true},      {"del\x7F", true, true},
        {"\x1B[2J", true, true},   {"a<b", true, false},          {"a>b", true, false},
        {"ab:c", true, false},     {"say\"hi\"", true, false},    {"a|b", true, false},
        {"why?", true, false},     {"star*", true, false},        {"dot.", true, false},
        {"space ", true, false},   {"CON", true, false},          {"nul.txt", true, false},
        {"Com1", true, false},     {"lpt9.tar.gz", true, false},  {"aux .mov", true, false},
        {"COM0", true, false},     {"conin$", true, false},       {"CONSOLE", false, false},
        {"LPT10", false, false},   {"caf\xC3\xA9", false, false}, {".hidden", false, false},
    };
    int32_t id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.remote);
        // The table holds both answers and the path separator tells which system the test runs on.
        bool refused = windows ? c.refusedOnWindows : c.refusedElsewhere;
        ASSERT_EQ(tq.TQCreateSession(id, 0, 0, "ann", c.remote), kTQErrorSuccess);
        const char *made = tq.TQCreateNewFileName(id, "mov");
        EXPECT_EQ(made == nullptr, refused);
        EXPECT_EQ(tq.smGetLiveDirExists(id), refused ? 0 : 1);
        // The folder is looked for by an ASCII name only: the test's own file calls read other bytes
        // as UTF-8, where the library's Windows calls read them in the ANSI code page.
        bool ascii = std::all_of(c.remote, c.remote + std::strlen(c.remote),
                                 [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        if (made && ascii) {
            EXPECT_TRUE(
                isDirectory(join({testLive(), std::string("ann_") + c.remote + ".tqsession", c.remote})));
        }
        tq.TQDestroySession(id++);
    }
    // A peer's file name is held to the same rule where it becomes an entry of the folder.
    ASSERT_EQ(tq.TQCreateSession(id, 0, 0, "ann", "bob"), kTQErrorSuccess);
    char path[260];
    // A line feed inside the name is not cut out. The name is dropped as a whole and the subfolder
    // alone is returned.
    tq.TQMakeFilenameFullyQualifiedBySessionID(id, 0, "clip\n.mov", path);
    EXPECT_EQ(std::string(path), join({testLive(), "ann_bob.tqsession", "bob"}));
}

// The second argument selects the subfolder, 1 for the local and 0 for the remote user. The
// listing keeps its position inside the library between the first call and the next ones, and a
// first call that finds nothing leaves no listing open.
TEST_F(LiveFolders, SessionListingReportsEverythingButTheDotEntries) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    char name[260];
    EXPECT_EQ(tq.fsGetFirstFileNameInSession(1, 1, name), 0) << "no folders yet";
    ASSERT_NE(tq.TQCreateNewFileName(1, "mov"), nullptr);
    EXPECT_EQ(tq.fsGetFirstFileNameInSession(1, 1, name), 0) << "empty subfolder";
    EXPECT_EQ(tq.fsGetNextFileNameInSession(name), 0) << "and no listing is open";

    const std::string remote = join({testLive(), "ann_bob.tqsession", "bob"});
    writeFile(join({remote, "one.mov"}), "");
    ASSERT_EQ(tq.fsGetFirstFileNameInSession(1, 0, name), 1);
    EXPECT_EQ(std::string(name), "one.mov");
    EXPECT_EQ(tq.fsGetNextFileNameInSession(name), 0);
    EXPECT_EQ(tq.fsGetNextFileNameInSession(name), 0) << "and again";

    fs::create_directories(fs::u8path(join({remote, "sub"})));
    // The helper returns the name the entry really got, so the expected set uses that instead of
    // "hidden.mov".
    const std::string hidden = createHiddenEntry(remote, "hidden.mov", false);
    std::set<std::string> seen;
    for (int32_t more = tq.fsGetFirstFileNameInSession(1, 0, name); more;
         more = tq.fsGetNextFileNameInSession(name))
        seen.insert(name);
    EXPECT_EQ(seen, (std::set<std::string>{"one.mov", "sub", hidden}));

    // Beside the folder listings, and abandoned by a new first call.
    char folder[260];
    // Opened before the session listing and continued after it, to show that the two keep separate
    // positions.
    ASSERT_EQ(tq.TQGetFirstFileName(remote.c_str(), folder), 1);
    ASSERT_EQ(tq.fsGetFirstFileNameInSession(1, 0, name), 1);
    ASSERT_EQ(tq.fsGetFirstFileNameInSession(1, 0, name), 1);
    // Starts at 1 for the entry that the first call itself delivered; one.mov, sub and the hidden
    // entry make 3.
    int count = 1;
    while (tq.fsGetNextFileNameInSession(name))
        ++count;
    EXPECT_EQ(count, 3) << "the second first call starts over";
    EXPECT_EQ(tq.TQGetNextFileName(folder), 0) << "the folder listing had only the one plain file";
    EXPECT_EQ(tq.fsGetFirstFileNameInSession(7, 0, name), 0) << "unknown session";
}

// Adds to the fixture a session of ann with bob, a picture outside the documents folder and a
// dialog that picks it. The last argument of the import chooses the target: 1 for My Clips, 0 for
// the live folder.
class Import : public LiveFolders {
  protected:
    void SetUp() override {
        LiveFolders::SetUp();
        ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
        char myClips[260];
        ASSERT_EQ(tq.TQGetMyClipsFolderName(1, myClips), 1);
        libraryMyClips = myClips;
        picked = join({root, "pics", "cat.jpg"});
        put(picked, "cat picture");
        DialogRecorder::choose = picked;
    }
    std::string picked, libraryMyClips;
};

TEST_F(Import, ToMyClipsKeepsTheNameAndRemembersTheFolder) {
    char destination[260] = "untouched", folder[260] = "";
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 42, destination, 260, folder, 260, 1), 1);
    EXPECT_EQ(int(DialogRecorder::dialogs.size()), 1);
    EXPECT_EQ(DialogRecorder::last().save, 0);
    EXPECT_EQ(DialogRecorder::last().owner, 42u);
    EXPECT_EQ(DialogRecorder::last().filter,
              (std::vector<std::string>{"Supported Files", "*.qt;*.mov;*.jpg", "Quicktime Movie Files",
                                        "*.mov;*.qt", "JPEG Files", "*.jpg"}));
    EXPECT_EQ(DialogRecorder::last().filterIndex, 1);
    EXPECT_EQ(DialogRecorder::last().file, "");
    EXPECT_EQ(DialogRecorder::last().fileSize, 260u);
    EXPECT_EQ(DialogRecorder::last().flags, 4100u);
    EXPECT_TRUE(DialogRecorder::last().defaultExtNull);
    // The My Clips path ends in a separator and "ann", and those 4 characters are cut to get its
    // root. The dialog opens there because the folder argument came in empty.
    EXPECT_EQ(DialogRecorder::last().initialDir, libraryMyClips.substr(0, libraryMyClips.size() - 4))
        << "the My Clips root";

    EXPECT_EQ(std::string(folder), join({root, "pics"}) + kSep);
    // An import to My Clips does not report its path; only one to the live folder fills the
    // destination.
    EXPECT_EQ(std::string(destination), "untouched");
    EXPECT_EQ(readFile(join({documentsLumo(), "myclips", "ann", "cat.jpg"})), "cat picture");

    // The next dialog opens where the user picked last.
    put(join({root, "pics", "dog.jpg"}), "dog picture");
    DialogRecorder::choose = join({root, "pics", "dog.jpg"});
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 42, destination, 260, folder, 260, 1), 1);
    // The folder argument works both ways: it went in holding the folder written by the first
    // import, and the dialog opened there.
    EXPECT_EQ(DialogRecorder::last().initialDir, join({root, "pics"}) + kSep);
    // A host's added kinds are offered with the library's own.
    static const char *const movies[] = {".mp4", nullptr};
    static const char *const pictures[] = {".png", ".webp", nullptr};
    // The first field carries the size of the structure, and both lists end with a null pointer.
    const TQClipKinds kinds{sizeof kinds, movies, pictures};
    ASSERT_EQ(tq.TQHostSetClipKinds(&kinds), kTQErrorSuccess);
    // An empty choice cancels the dialog, but the call is still recorded, which is all that the
    // filter check needs.
    DialogRecorder::choose.clear();
    tq.TQImportFileToLiveDir(1, 42, destination, 260, folder, 260, 1);
    // The added kinds join only the combined entry, movies before pictures, each extension with a
    // star in front. The two single-kind entries stay as they were.
    EXPECT_EQ(DialogRecorder::last().filter,
              (std::vector<std::string>{"Supported Files", "*.qt;*.mov;*.jpg;*.mp4;*.png;*.webp",
                                        "Quicktime Movie Files", "*.mov;*.qt", "JPEG Files", "*.jpg"}));
}

TEST_F(Import, ToMyClipsNeverReplacesAClipOfTheSameName) {
    const std::string mine = join({documentsLumo(), "myclips", "ann", "cat.jpg"});
    put(mine, "the user's own cat");
    char destination[260] = "", folder[260] = "";
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 42, destination, 260, folder, 260, 1), 0);
    EXPECT_EQ(readFile(mine), "the user's own cat");
    EXPECT_EQ(std::string(folder), join({root, "pics"}) + kSep) << "the folder is remembered all the same";
    // The live folder gives every import a name of its own.
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 42, destination, 260, folder, 260, 0), 1);
}

TEST_F(Import, ToTheLiveFolderGetsAStampedName) {
    char destination[260], folder[260] = "";
    const std::string local = join({libraryLive(), "ann_bob.tqsession", "ann"});
    expectStamped(
        [&] {
            // No extension is passed in, so the .jpg of the new name comes from the picked file.
            EXPECT_EQ(tq.TQImportFileToLiveDir(1, 0, destination, 260, folder, 260, 0), 1);
            return std::string(destination);
        },
        join({local, "ann-"}), ".jpg");
    const auto copied = entries(join({testLive(), "ann_bob.tqsession", "ann"}));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(readFile(join({testLive(), "ann_bob.tqsession", "ann", copied[0]})), "cat picture");
}

TEST_F(Import, CancelsRefusalsAndBuffersTooSmall) {
    char destination[260] = "untouched", folder[260] = "";
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 0, nullptr, 260, folder, 260, 1), 0);
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 0, destination, 260, nullptr, 260, 1), 0);
    EXPECT_EQ(int(DialogRecorder::dialogs.size()), 0) << "null buffers are refused before any dialog";

    DialogRecorder::choose.clear();
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 0, destination, 260, folder, 260, 0), 0) << "cancelled";
    EXPECT_EQ(std::string(folder), "");
    EXPECT_EQ(std::string(destination), "untouched");
    DialogRecorder::choose = picked;

    // The folder argument takes the picked folder only when it fits with its terminator.
    const std::string pickedFolder = join({root, "pics"}) + kSep;
    std::strcpy(folder, "");
    // The size equals the length and leaves no room for the terminator, so the whole import fails
    // and not just the folder text.
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 0, destination, 260, folder, uint32_t(pickedFolder.size()), 1), 0);
    EXPECT_EQ(std::string(folder), "");
    // Success also shows that the refused call copied nothing, because an import to My Clips does
    // not replace a cat.jpg that is already there.
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 0, destination, 260, folder, uint32_t(pickedFolder.size() + 1), 1),
              1);
    EXPECT_EQ(std::string(folder), pickedFolder);

    // A destination too small for the whole path keeps the subfolder, and nothing is copied.
    const std::string local = join({libraryLive(), "ann_bob.tqsession", "ann"});
    // The placeholder stands for the 21 characters of a stamped name: "ann-", 13 for the stamp and
    // ".jpg". The terminator is left out on purpose, which makes the buffer exactly one byte too
    // small.
    const size_t whole = local.size() + 1 + std::strlen("ann-mmddyyThhmmss.jpg");
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 0, destination, uint32_t(whole), folder, 260, 0), 0);
    EXPECT_EQ(std::string(destination), local);
    EXPECT_TRUE(entries(join({testLive(), "ann_bob.tqsession", "ann"})).empty());
    std::memset(destination, 'z', sizeof destination);
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 0, destination, 8, folder, 260, 0), 0);
    EXPECT_EQ(destination[0], 0) << "not even the subfolder fits";
    // Index 8 is the first byte past the given size and has to keep its filler.
    EXPECT_EQ(destination[8], 'z');

    // Without the user's My Clips folder the copy fails, but the folder argument is already updated.
    fs::remove_all(fs::u8path(join({documentsLumo(), "myclips", "ann"})));
    std::strcpy(folder, "");
    EXPECT_EQ(tq.TQImportFileToLiveDir(1, 0, destination, 260, folder, 260, 1), 0);
    EXPECT_EQ(std::string(folder), pickedFolder);
    EXPECT_FALSE(exists(join({documentsLumo(), "myclips", "ann"})));

    std::strcpy(folder, "");
    EXPECT_EQ(tq.TQImportFileToLiveDir(9, 0, destination, 260, folder, 260, 0), 0) << "unknown session";
    EXPECT_EQ(std::string(folder), pickedFolder) << "written before the session is looked up";
}

} // namespace
