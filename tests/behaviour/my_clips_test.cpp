// SPDX-License-Identifier: MIT
// My Clips through the exports: saving through a save dialog, deleting after a box, renaming with its
// error boxes, and the default picture of every new session. The dialog and box procedures are scripted:
// they record what they were asked and answer as the test says.
#include "support/controls.h"
#include "support/host_fixture.h"
#include "support/process.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace tqtest;

namespace {

// The box tests compare these four messages whole, so a change of wording or punctuation in the
// library must be repeated here.
const std::string kTaken = "A clip or session with this name already exists. Please choose a different name.";
const std::string kTooLong = "The name you provided is too long.";
// The gap after the first backslash in this text is only part of the message: a space is allowed
// in a name, as "clip 1.mov" shows by being refused as taken and not as forbidden.
const std::string kForbidden = "A name may not contain any of the following characters:\n\t\\ /:*?\\\"<>|";
const std::string kBlank = "A name may not consist of only spaces";

class MyClips : public StartedHostTest {
  protected:
    // The recorder's state is static and would carry over from one test to the next, so each test
    // begins by clearing it.
    void beforeStart() override { DialogRecorder::reset(); }
    void SetUp() override {
        StartedHostTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would call into a library that may not have started.
        if (HasFatalFailure()) return;
        // Session 1 is the one most tests use: "ann" is the local user and "bob" the remote one.
        // Creating it also makes ann's My Clips folder, which the check on myClips below relies
        // on.
        ASSERT_EQ(tq.TQCreateSession(1, kPlayer, kRecorder, "ann", "bob"), kTQErrorSuccess);
        DialogRecorder::install(tq);
        myClips = join({documentsLumo(), "myclips", "ann"});
        ASSERT_TRUE(isDirectory(myClips));
        char named[260];
        ASSERT_EQ(tq.TQGetMyClipsFolderName(1, named), 1);
        // Compared with the folder the dialog is given, and measured for the longest name a rename
        // accepts. Both depend on the exact characters the library uses, which may differ from the
        // path built by the test.
        libraryMyClips = named; // the library's own spelling of the same folder
    }
    std::string clip(const std::string &name) { return join({myClips, name}); }
    void makeFolder(const std::string &path) { fs::create_directories(fs::u8path(path)); }

    // Three different values, so that an assertion on an owner tells which window reached the
    // dialog or box. The session holds the first two, while kOwner is passed straight to the
    // delete and rename calls.
    static constexpr TQWindow kPlayer = 11, kRecorder = 12, kOwner = 77;
    std::string myClips, libraryMyClips;
};

// ---- saving ------------------------------------------------------------------------------------------

TEST_F(MyClips, SaveAsksWithTheFirstFreeNumberAndCopiesToTheChosenPath) {
    // Files and folders both hold a number; another extension does not.
    writeFile(clip("bob 1.mov"), "old");
    // With 1 and 3 in use the proposal must be the gap, 2. Counting on from the highest number
    // would give 4.
    makeFolder(clip("bob 3.mov"));
    writeFile(clip("bob 2.jpg"), "picture");
    const std::string source = join({root, "incoming.mov"});
    writeFile(source, "movie bytes");
    writeFile(clip("beach.mov"), "to be replaced");

    // This path is what the scripted dialog answers with. It names an existing clip, so the save
    // has to replace that clip's contents.
    DialogRecorder::choose = clip("beach.mov");
    tq.TQSaveFileToMyClips(1, source.c_str(), 1);

    ASSERT_EQ(DialogRecorder::dialogs.size(), 1u);
    const AskedDialog &d = DialogRecorder::dialogs[0];
    EXPECT_EQ(d.save, 1);
    // The clip is saved with the remote flag set, which selects the player window as owner and
    // "bob" as the name in the proposal.
    EXPECT_EQ(d.owner, kPlayer);
    EXPECT_EQ(d.filter, (std::vector<std::string>{"Quicktime Movie File", "*.mov;*.qt"}));
    EXPECT_EQ(d.filterIndex, 1);
    EXPECT_EQ(d.file, "bob 2");
    EXPECT_EQ(d.fileSize, 260u);
    EXPECT_EQ(d.initialDir, libraryMyClips);
    EXPECT_EQ(d.defaultExt, "mov");
    EXPECT_EQ(d.flags, 0x80006u);
    EXPECT_EQ(readFile(clip("beach.mov")), "movie bytes") << "the dialog has asked before replacing";
    // The save dialog is the only question put to the user; replacing beach.mov raises no message
    // box of its own.
    EXPECT_TRUE(DialogRecorder::boxes.empty());
}

// A clip the user may not write is never replaced, even when the user confirmed the name in the dialog.
// Root passes every permission check: where the suite runs as root, the save runs as the user nobody.
TEST_F(MyClips, SaveNeverReplacesAClipThatMayNotBeWritten) {
    const std::string source = join({root, "incoming.mov"});
    writeFile(source, "movie bytes");
    writeFile(clip("kept.mov"), "kept");
    // Taken while kept.mov is already there, so the comparison at the end shows up any extra file
    // that a refused save leaves behind.
    const std::vector<std::string> before = entries(myClips);
    fs::permissions(fs::u8path(clip("kept.mov")),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    openToEveryone(myClips); // the folder itself may be written: only the file is refused
    DialogRecorder::choose = clip("kept.mov");
    // The outcome travels back as the return value: 0 when the clip still holds its old bytes, 1
    // when they changed.
    const int result = asUnprivilegedUser([&] {
        tq.TQSaveFileToMyClips(1, source.c_str(), 1);
        return readFile(clip("kept.mov")) == "kept" ? 0 : 1;
    });
    // Windows does not delete a read-only file, so the write permission comes back before the
    // folder is cleared away.
    fs::permissions(fs::u8path(clip("kept.mov")), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(result, 0) << "the clip was replaced";
    EXPECT_EQ(readFile(clip("kept.mov")), "kept");
    EXPECT_EQ(entries(myClips), before) << "no temporary is left";
}

// The remote flag picks both the user name in the proposal and the owner window, while the
// source's extension picks the filter and default extension. The two seeded files each block
// number 1 for one name under one extension only.
TEST_F(MyClips, SaveChoosesFilterNameAndOwnerByKindAndSide) {
    writeFile(clip("bob 1.avi"), "");
    writeFile(clip("ann 1.jpg"), "");
    // The local user is "ann" again, so this session shares the My Clips folder of session 1, but
    // it has no windows. Its take.mov is offered as "ann 1" because the existing "ann 1.jpg" does
    // not hold that number for a movie.
    ASSERT_EQ(tq.TQCreateSession(2, 0, 0, "ann", "cy"), kTQErrorSuccess);
    const std::vector<std::string> movie{"Quicktime Movie File", "*.mov;*.qt"}, picture{"JPEG File", "*.jpg"};
    struct Case {
        int32_t session;
        const char *source;
        int32_t remote;
        std::vector<std::string> filter;
        const char *defaultExt;
        const char *proposed;
        TQWindow owner;
    } const cases[] = {
        // An .avi is a movie: offered as one, while its number is sought among .avi names.
        {1, "take.avi", 1, movie, "mov", "bob 2", kPlayer},
        {1, "take.mov", 1, movie, "mov", "bob 1", kPlayer},
        {1, "snap.jpg", 0, picture, "jpg", "ann 2", kRecorder},
        {1, "snap.gif", 1, picture, "jpg", "bob 1", kPlayer},
        {2, "take.mov", 0, movie, "mov", "ann 1", 0}, // no recorder yet: no owner
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // Clearing the recorder also clears the chosen path, and a dialog without one counts as
        // cancelled. That is why the listing must stay the same below.
        DialogRecorder::reset();
        const std::string source = join({root, c.source});
        writeFile(source, "x");
        const auto before = entries(myClips);
        tq.TQSaveFileToMyClips(c.session, source.c_str(), c.remote);
        ASSERT_EQ(DialogRecorder::dialogs.size(), 1u);
        EXPECT_EQ(DialogRecorder::dialogs[0].filter, c.filter);
        EXPECT_EQ(DialogRecorder::dialogs[0].defaultExt, c.defaultExt);
        EXPECT_EQ(DialogRecorder::dialogs[0].file, c.proposed);
        EXPECT_EQ(DialogRecorder::dialogs[0].owner, c.owner);
        EXPECT_EQ(entries(myClips), before) << "a cancelled dialog copies nothing";
    }
}

TEST_F(MyClips, SaveProposesANumberFreeUnderTheExtensionTheDialogAppends) {
    // A clip saved under the proposed name gets the dialog's default extension, so its number is taken
    // under that extension too, not only under the clip's own.
    writeFile(clip("bob 1.jpg"), "a gif saved before");
    writeFile(clip("bob 1.mov"), "a MOV saved before");
    writeFile(clip("bob 2.avi"), "");
    // A number must be free under both extensions. For snap.gif, "bob 1.gif" is free but "bob
    // 1.jpg" is not, giving 2. For take.avi, "bob 1.mov" blocks 1 and "bob 2.avi" blocks 2, giving
    // 3. The upper-case take.MOV still counts as a movie and meets "bob 1.mov".
    struct Case {
        const char *source, *proposed;
    } const cases[] = {{"snap.gif", "bob 2"}, {"take.MOV", "bob 2"}, {"take.avi", "bob 3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        DialogRecorder::reset();
        const std::string source = join({root, c.source});
        writeFile(source, "x");
        tq.TQSaveFileToMyClips(1, source.c_str(), 1);
        ASSERT_EQ(DialogRecorder::dialogs.size(), 1u);
        EXPECT_EQ(DialogRecorder::dialogs[0].file, c.proposed);
    }
}

TEST_F(MyClips, SaveTakesTheExtensionFromTheLastDotEvenInAFolderName) {
    // The file itself has no dot, so the last one in the path is in the folder "take.v2" and
    // everything after it, separator included, is taken as the extension.
    const std::string source = join({root, "take.v2", "clip"});
    makeFolder(join({root, "take.v2"}));
    writeFile(source, "x");
    // The probe for number 1 is "<My Clips>/bob 1.v2<sep>clip": make it exist.
    makeFolder(clip("bob 1.v2"));
    writeFile(join({clip("bob 1.v2"), "clip"}), "");
    tq.TQSaveFileToMyClips(1, source.c_str(), 1);
    ASSERT_EQ(DialogRecorder::dialogs.size(), 1u);
    // Number 1 is skipped only if the probe really appends "v2", the separator and "clip"; a probe
    // for plain "bob 1" would find nothing and propose 1.
    EXPECT_EQ(DialogRecorder::dialogs[0].file, "bob 2");
    EXPECT_EQ(DialogRecorder::dialogs[0].defaultExt, "jpg") << "no movie extension";
}

TEST_F(MyClips, SaveOffersNothingForUnusableInput) {
    const std::string movie = join({root, "take.mov"});
    writeFile(movie, "x");
    const std::string escape = std::string("..") + kSep + ".." + kSep + "evil";
    // Creating a session with such a remote name succeeds, so it is the save that has to refuse
    // it.
    ASSERT_EQ(tq.TQCreateSession(3, 1, 2, "ann", escape.c_str()), kTQErrorSuccess);
    struct Case {
        int32_t session;
        const char *source;
        int32_t remote;
    } const cases[] = {
        {1, nullptr, 1},       // no clip
        {1, "take", 1},        // no dot anywhere: no extension
        {9, movie.c_str(), 1}, // unknown session
        {3, movie.c_str(), 1}, // a remote name that would lead out of My Clips
        {3, movie.c_str(), 7}, // any non-zero flag is the remote side
    };
    const auto before = entries(myClips);
    for (const Case &c : cases) {
        tq.TQSaveFileToMyClips(c.session, c.source, c.remote);
        EXPECT_TRUE(DialogRecorder::dialogs.empty())
            << (c.source ? c.source : "<null>") << " in session " << c.session;
        // A dialog recorded by one case would otherwise make the following cases fail as well.
        DialogRecorder::reset();
    }
    // The same session's local side is fine.
    tq.TQSaveFileToMyClips(3, movie.c_str(), 0);
    // The local side builds its proposal from "ann" and never needs the remote name, so the dialog
    // appears. No path was chosen since the last reset, so nothing is copied.
    ASSERT_EQ(DialogRecorder::dialogs.size(), 1u);
    EXPECT_EQ(DialogRecorder::dialogs[0].file, "ann 1");
    EXPECT_EQ(entries(myClips), before);
}

// ---- deleting ----------------------------------------------------------------------------------------

TEST_F(MyClips, DeleteAsksFirstAndAnswersByTheResultTable) {
    writeFile(clip("clip.mov"), "x");
    makeFolder(clip("ann and bob 1.tqsession"));
    // Lies beside ann's folder, where "..", the separator and "outside.mov" lead, so a delete that
    // followed the name out of My Clips would remove it.
    const std::string outside = join({documentsLumo(), "myclips", "outside.mov"});
    writeFile(outside, "keep");
    const std::string escape = std::string("..") + kSep + "outside.mov";
    const std::string longName = std::string(300, 'n') + ".mov";
    // An answer other than OK comes back as the result and nothing is deleted. After OK, 0 means
    // the session has no My Clips folder, -1 that the name could not be deleted, and 1 is the
    // reported success, which a folder gets too although it stays.
    struct Case {
        int32_t session;
        std::string name;
        int32_t answer;
        int32_t result;
    } const cases[] = {
        {1, "clip.mov", TQ_IDCANCEL, TQ_IDCANCEL},
        {1, "clip.mov", 0, 0},                      // the box could not be shown
        {9, "clip.mov", TQ_IDOK, 0},                // My Clips cannot be named
        {1, "ann and bob 1.tqsession", TQ_IDOK, 1}, // a folder: reported, never deleted
        {1, "missing.mov", TQ_IDOK, -1},
        {1, escape, TQ_IDOK, -1},
        {1, "*", TQ_IDOK, -1},
        {1, "*.mov", TQ_IDOK, -1},
        {1, "..", TQ_IDOK, -1},
        {1, longName, TQ_IDOK, -1},
    };
    // A fatal assertion needs a function that returns void and leaves only that function, so a
    // missing box ends this check without indexing an empty list, and the loop goes on.
    auto expectOneBox = [] {
        ASSERT_EQ(DialogRecorder::boxes.size(), 1u);
        EXPECT_EQ(DialogRecorder::boxes[0].owner, kOwner);
        EXPECT_EQ(DialogRecorder::boxes[0].text, "Are you sure you want to delete this clip?");
        EXPECT_EQ(DialogRecorder::boxes[0].caption, "Deleting Clip");
        EXPECT_EQ(DialogRecorder::boxes[0].style, unsigned(TQ_MB_OKCANCEL));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogRecorder::reset();
        DialogRecorder::boxAnswer = c.answer;
        EXPECT_EQ(tq.TQDeleteFileInMyClips(kOwner, c.session, c.name.c_str()), c.result);
        // The question comes before the name or session is judged: one box is expected even for an
        // unknown session, a wildcard or a name that is too long.
        expectOneBox();
        // Checked after each case, so a wildcard such as "*.mov" that was expanded instead of
        // refused would show here.
        EXPECT_TRUE(exists(clip("clip.mov")));
    }
    // No answer is set after this reset and the clip is still deleted, so the recorder's default
    // answer is OK.
    DialogRecorder::reset();
    EXPECT_EQ(tq.TQDeleteFileInMyClips(kOwner, 1, "clip.mov"), 1);
    expectOneBox();
    EXPECT_FALSE(exists(clip("clip.mov")));
    EXPECT_TRUE(isDirectory(clip("ann and bob 1.tqsession")));
    EXPECT_EQ(readFile(outside), "keep");
    EXPECT_TRUE(exists(clip("KAVOPicture.jpg")));
    // Kept out of the table because its name field is a std::string, which cannot be built from a
    // null pointer.
    EXPECT_EQ(tq.TQDeleteFileInMyClips(kOwner, 1, nullptr), -1);
}

// ---- renaming ----------------------------------------------------------------------------------------

TEST_F(MyClips, RenameRefusesBadNamesWithOneBoxEachInOrder) {
    writeFile(clip("clip 1.mov"), "x");
    writeFile(clip("taken.mov"), "");
    makeFolder(clip("trip.tqsession"));
    // The longest base name that the ".mov" rule lets through, with the separator and the folder.
    const size_t longest = 259 - 4 - 1 - libraryMyClips.size();
    // Blankness looks only at what precedes the extension, so ".mov" is blank. The name ending in
    // ".m" would fit as a path, being one character shorter than the limit, yet is refused because
    // four are reserved for the extension. The one ending in ".mpeg4" keeps to the reserve but
    // runs two characters over.
    struct Case {
        std::string name;
        const std::string &text;
    } const cases[] = {
        {"", kBlank},
        {".mov", kBlank},
        {" \t\r\n\v\f.mov", kBlank},
        {".m*v", kBlank}, // blankness is judged first
        {"a*b.mov", kForbidden},
        {" *", kForbidden},
        {std::string("sub\\clip.mov"), kForbidden},
        {std::string("sub/clip.mov"), kForbidden},
        {"C:clip.mov", kForbidden},
        {"what?.mov", kForbidden},
        {"say \"hi\".mov", kForbidden},
        {"a<b>.mov", kForbidden},
        {"a|b", kForbidden},
        {"line\nbreak.mov", kForbidden},
        {std::string("record\x1eseparator.mov"), kForbidden},
        {std::string(longest + 1, 'l') + ".mov", kTooLong},
        {std::string(longest + 1, 'l') + ".m", kTooLong}, // ".mov" is counted whatever the extension
        {std::string(longest, 'l') + ".mpeg4", kTooLong}, // passes the rule, but the path would not fit
        {std::string(400, 'l'), kTooLong},
        {"clip 1.mov", kTaken}, // the old name itself
        {"taken.mov", kTaken},
        {"trip.tqsession", kTaken},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogRecorder::reset();
        EXPECT_EQ(tq.TQRenameFileInMyClips(kOwner, 1, c.name.c_str(), "clip 1.mov"), 0);
        ASSERT_EQ(DialogRecorder::boxes.size(), 1u);
        EXPECT_EQ(DialogRecorder::boxes[0].owner, kOwner);
        EXPECT_EQ(DialogRecorder::boxes[0].text, c.text);
        EXPECT_EQ(DialogRecorder::boxes[0].caption, "Invalid Name");
        EXPECT_EQ(DialogRecorder::boxes[0].style, unsigned(TQ_MB_ICONERROR));
    }
    // The old clip must come through the whole series of refusals under its own name and with its
    // contents.
    EXPECT_EQ(readFile(clip("clip 1.mov")), "x");

    // The longest name that passes both length checks is taken.
    DialogRecorder::reset();
    // Folder, separator, base name and extension add up to exactly 259 characters here, so one
    // character more would be refused as too long.
    const std::string longestName = std::string(longest, 'l') + ".mov";
    EXPECT_NE(tq.TQRenameFileInMyClips(kOwner, 1, longestName.c_str(), "clip 1.mov"), 0);
    EXPECT_TRUE(DialogRecorder::boxes.empty());
    EXPECT_EQ(readFile(clip(longestName)), "x");
}

TEST_F(MyClips, RenameMovesClipsAndSavedSessions) {
    writeFile(clip("clip 1.mov"), "movie");
    // A saved session is a folder, so renaming it has to carry its contents along; the readme.html
    // inside proves that below.
    const std::string session = clip("ann and bob 1.tqsession");
    makeFolder(session);
    writeFile(join({session, "readme.html"}), "<html/>");

    EXPECT_NE(tq.TQRenameFileInMyClips(kOwner, 1, "beach.mov", "clip 1.mov"), 0);
    EXPECT_FALSE(exists(clip("clip 1.mov")));
    EXPECT_EQ(readFile(clip("beach.mov")), "movie");

    EXPECT_NE(tq.TQRenameFileInMyClips(kOwner, 1, "trip.tqsession", "ann and bob 1.tqsession"), 0);
    EXPECT_FALSE(exists(session));
    EXPECT_EQ(readFile(join({clip("trip.tqsession"), "readme.html"})), "<html/>");
    EXPECT_TRUE(DialogRecorder::boxes.empty());
}

// Bad new names raise a box, but a bad old name, an unknown session or a null new name returns 0
// silently. An empty new name differs from a null one: it does get the box about blank names.
TEST_F(MyClips, RenameFailsWithoutABoxWhenTheOldNameIsNoEntry) {
    const std::string outside = join({documentsLumo(), "myclips", "outside.mov"});
    writeFile(outside, "keep");
    writeFile(clip("clip.mov"), "x");
    struct Case {
        int32_t session;
        const char *newName;
        std::string oldName;
    } const cases[] = {
        {1, "new.mov", "missing.mov"},
        {1, "new.mov", std::string("..") + kSep + "outside.mov"},
        {1, "new.mov", std::string(300, 'o')},
        {9, "new.mov", "clip.mov"}, // My Clips cannot be named
        {1, nullptr, "clip.mov"},
    };
    const auto before = entries(myClips);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oldName);
        EXPECT_EQ(tq.TQRenameFileInMyClips(kOwner, c.session, c.newName, c.oldName.c_str()), 0);
        EXPECT_TRUE(DialogRecorder::boxes.empty());
    }
    // Passed separately, since the table holds old names as std::string and a null pointer cannot
    // initialise one.
    EXPECT_EQ(tq.TQRenameFileInMyClips(kOwner, 1, "new.mov", nullptr), 0);
    EXPECT_TRUE(DialogRecorder::boxes.empty());
    EXPECT_EQ(entries(myClips), before);
    EXPECT_EQ(readFile(outside), "keep");
}

// ---- the default picture -----------------------------------------------------------------------------

class DefaultPicture : public StartedHostTest {
  protected:
    // No session exists when a test of this fixture begins, because the picture is put in place by
    // session creation and each test must control what is there beforehand.
    std::string pictureOf(const std::string &user) {
        return join({documentsLumo(), "myclips", user, "KAVOPicture.jpg"});
    }
    std::string installed() { return join({moduleLumo(), "resources", "KAVOPicture.jpg"}); }
};

TEST_F(DefaultPicture, EveryNewUserGetsTheInstalledJpeg) {
    const std::string jpeg = readFile(installed());
    // Stops the test on a near-empty file: with fewer than two bytes, size() - 2 would wrap round
    // to a huge position and substr would throw.
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF") << "starts as a JPEG";
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9") << "ends as a JPEG";

    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(2, 0, 0, "cat", "bob"), kTQErrorSuccess);
    EXPECT_EQ(readFile(pictureOf("ann")), jpeg);
    EXPECT_EQ(readFile(pictureOf("cat")), jpeg);
}

TEST_F(DefaultPicture, AnExistingPictureIsLeftUntouched) {
    // The session that would make this folder has not been created yet, so the test makes it to
    // put a picture in place first.
    fs::create_directories(fs::u8path(join({documentsLumo(), "myclips", "ann"})));
    writeFile(pictureOf("ann"), "the user's own");
    // Something already has the picture's name but cannot be read as a file. Session creation must
    // still succeed and leave the folder as it is.
    fs::create_directories(fs::u8path(pictureOf("cat"))); // even a folder of that name
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(2, 0, 0, "cat", "bob"), kTQErrorSuccess);
    EXPECT_EQ(readFile(pictureOf("ann")), "the user's own");
    EXPECT_TRUE(isDirectory(pictureOf("cat")));
}

TEST_F(DefaultPicture, OnlyANewSessionProvisionsAndAMissingPictureDoesNotStopIt) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    // Repeating id 1 returns success, so the result alone does not show that the call was ignored;
    // the absence of a folder for "cat" does.
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "cat", "bob"), kTQErrorSuccess);
    EXPECT_FALSE(exists(join({documentsLumo(), "myclips", "cat"}))) << "a duplicate id changes nothing";

    // Removed only now, so the first session was created with the picture available and the next
    // one has to do without it.
    fs::remove(fs::u8path(installed()));
    EXPECT_EQ(tq.TQCreateSession(2, 0, 0, "dan", "bob"), kTQErrorSuccess);
    char local[33];
    // Reading the local user back shows that session 2 was really registered, beyond the success
    // code of its creation.
    EXPECT_EQ(tq.smGetLocalUserForSession(2, local, sizeof local), 1);
    EXPECT_TRUE(isDirectory(join({documentsLumo(), "myclips", "dan"})));
    EXPECT_FALSE(exists(pictureOf("dan")));
}

} // namespace
