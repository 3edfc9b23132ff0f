// SPDX-License-Identifier: MIT
// Saving a whole session: the naming dialog, the archive folder, the page written from the template and
// the transcript with its clip links resolved by the host and copied into the archive.
#include "support/code_page.h"
#include "support/controls.h"
#include "support/host_fixture.h"
#include "support/process.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace tqtest;

namespace {

// The text starts with the bracket that ends the rewritten anchor tag and leaves its own image tag
// open on purpose. Whatever followed the HREF in the transcript, at least the closing bracket,
// then ends the image tag instead: a link with title=t comes out with title=t behind align=bottom.
const std::string kMovieIcon =
    "><img src=\"images/pictureMenuMovie.gif\" border=0 vspace=0 hspace=2 align=bottom";
const std::string kPictureIcon =
    "><img src=\"images/pictureMenuPict.gif\" border=0 vspace=0 hspace=2 align=bottom";
// The images a saved archive must hold, compared byte for byte with the installed ones. The page's
// icons point into this folder by relative path.
const char *const kImages[] = {"pictureMenuMovie.gif", "pictureMenuPict.gif", "TQLogo.gif"};

// The content policy that every page carries, the same wherever its folder lies or goes: no script,
// images and media from files only (the page's own: the transcript can load nothing), styles of the
// page's own.
const std::string kPolicy = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                            "img-src 'self'; media-src 'self'; style-src 'unsafe-inline'; base-uri 'none'; "
                            "form-action 'none'\">";

// Each test starts with session 1 between ann and bob, a dialog that answers with the path in
// archive, and a host that resolves links from clips. page() reads from archive, so a test that
// saves under another name must set archive and DialogRecorder::choose together, as the chained
// assignments do; otherwise it would check the wrong folder.
class Archive : public StartedHostTest {
  protected:
    // What the host answers for one link. Side 1 sends the copy to the local user's folder; the
    // other values tested, 0, 2 and 7, send it to the remote user's folder.
    struct Clip {
        std::string path;
        int32_t side;
    };

    // The base set-up has to run first, because the rest uses the loaded library and the root
    // folder it provides.
    void SetUp() override {
        StartedHostTest::SetUp();
        DialogRecorder::reset();
        setDialogProcs(tq, &DialogRecorder::dialog, nullptr);
        tq.TQInstallEventProc(&EventRecorder::proc);
        // The host knows the links in `clips`; every question is kept in `asked`.
        EventRecorder::answer = [this](HostEvent *e) -> int32_t {
            if (e->eventCode != kTQEventResolveLink) return 0;
            // The library must hand over both answer fields empty, so that a host which does
            // nothing leaves the link unresolved.
            EXPECT_EQ(TQ_EVENT_RESOLVED_PATH(e), nullptr);
            EXPECT_EQ(TQ_EVENT_WORD(e, 16), 0);
            std::string link = static_cast<const char *>(TQ_EVENT_LINK_TEXT(e));
            asked.push_back(link);
            // A link missing from the map is still recorded in asked, but the event goes back
            // untouched. The answer travels in the event's fields; the return value is 0 either
            // way.
            auto it = clips.find(link);
            if (it == clips.end()) return 0;
            // The event borrows the characters of the string held in the map. Map entries keep
            // their place when others are added, so the pointer holds until this entry is
            // reassigned or erased.
            TQ_EVENT_RESOLVED_PATH(e) = const_cast<char *>(it->second.path.c_str());
            e->word12 = it->second.side;
            TQ_EVENT_WORD(e, 16) = 1;
            return 0;
        };
        // The 77 comes back as the owner of the naming dialog, which the dialog test checks. A
        // fatal failure here makes the test framework skip the test body.
        ASSERT_EQ(tq.TQCreateSession(1, 0, 77, "ann", "bob"), kTQErrorSuccess);
        // Only the path is set, and no folder is made: a save refuses a folder that already
        // exists.
        archive = join({root, "talk.tqsession"});
        DialogRecorder::choose = archive;
        clipFolder = join({root, "clips"});
        fs::create_directories(fs::u8path(clipFolder));
    }
    void TearDown() override {
        // The dialog hooks are taken out while the library is still there, before the base tears
        // it down.
        setDialogProcs(tq, nullptr, nullptr);
        StartedHostTest::TearDown();
    }

    // Replaces the installed template with a small one of the test's own.
    void useTemplate(const std::string &text) {
        // Tests call this between saves on one running library, so they also rely on each save
        // reading the template anew.
        writeFile(join({moduleLumo(), "resources", "readme.html"}), text);
    }
    std::string myClips(const std::string &user = "ann") { return join({documentsLumo(), "myclips", user}); }
    // A clip file the host keeps, and the link by which the transcript names it.
    std::string addClip(const std::string &link, const std::string &name, int32_t side,
                        const std::string &body) {
        // The name may hold a subfolder, such as a/take.mov. The tests that do this create the
        // subfolder first.
        std::string path = join({clipFolder, name});
        writeFile(path, body);
        // Adding a link a second time replaces its clip, as the map holds one entry for each exact
        // link text.
        clips[link] = {path, side};
        return path;
    }
    // The length passed is the transcript's full byte count. Tests of shorter, longer or converted
    // lengths call the library directly instead.
    int32_t save(const std::string &transcript, int32_t session = 1) {
        return tq.TQSaveWholeSession(session, transcript.c_str(), int32_t(transcript.size()));
    }
    // The page as written, with the line ends of the platform's text mode made plain, less its content
    // policy, which must stand in it once, as written for the archive's folder.
    std::string page() {
        std::string text = readFile(join({archive, "readme.html"})), plain;
        for (char c : text)
            if (c != '\r') plain += c;
        // The policy is cut out after the check, so that the tests can compare the page with just
        // what their template and transcript should give.
        const std::string policy = kPolicy;
        size_t at = plain.find(policy);
        // Non-fatal checks are used because the framework's fatal ones work only in functions that
        // return nothing. When the policy is missing, the page is returned as it is, and the
        // caller's comparison still runs.
        EXPECT_NE(at, std::string::npos) << "the page has its policy";
        if (at == std::string::npos) return plain;
        // The search resumes behind the policy just found, so a second one further down fails the
        // test.
        EXPECT_EQ(plain.find("Content-Security-Policy", at + policy.size()), std::string::npos);
        return plain.erase(at, policy.size());
    }

    std::string archive, clipFolder;
    // Keys compare by exact bytes, so b?lumo and B?lumo are two different links; the test of equal
    // clip names depends on that.
    std::map<std::string, Clip> clips;
    // Links in the order the host was asked, repeats included. It grows over all the saves of one
    // test and is not cleared between them.
    std::vector<std::string> asked;
};

// The arguments are checked before anything is shown: a bad call returns 0 without asking the user
// for a name and without leaving a folder.
TEST_F(Archive, ANullTranscriptOrANonPositiveLengthFailsWithoutADialog) {
    EXPECT_EQ(tq.TQSaveWholeSession(1, nullptr, 10), 0);
    EXPECT_EQ(tq.TQSaveWholeSession(1, "hello", 0), 0);
    EXPECT_EQ(tq.TQSaveWholeSession(1, "hello", -1), 0);
    EXPECT_TRUE(DialogRecorder::dialogs.empty());
    EXPECT_FALSE(exists(archive));
}

TEST_F(Archive, TheDialogProposesTheNextFreeNameInMyClips) {
    // With number 1 taken by this folder, the search must stop at 2.
    ASSERT_TRUE(fs::create_directories(fs::u8path(join({myClips(), "ann and bob 1.TQsession"}))));
    // With nothing to choose, the recorder acts as a user who cancels. It still keeps the dialog's
    // fields, which are what this test is about.
    DialogRecorder::choose.clear();
    EXPECT_EQ(save("hi"), 0) << "a cancelled dialog saves nothing";
    ASSERT_EQ(DialogRecorder::dialogs.size(), 1u);
    const auto &d = DialogRecorder::dialogs[0];
    EXPECT_EQ(d.file, "ann and bob 2");
    EXPECT_EQ(d.save, 1);
    EXPECT_EQ(d.owner, 77u) << "owned by the recorder";
    EXPECT_TRUE(d.filterNull);
    EXPECT_EQ(d.filterIndex, 0);
    EXPECT_EQ(d.fileSize, 260u);
    char named[260];
    ASSERT_EQ(tq.TQGetMyClipsFolderName(1, named), 1);
    // The expected folder is asked of the library rather than built by myClips(), since the two
    // may spell the same folder differently.
    EXPECT_EQ(d.initialDir, std::string(named)) << "the library's own spelling of the folder";
    EXPECT_EQ(d.defaultExt, "TQsession");
    EXPECT_EQ(d.flags, 0x80006u);
    EXPECT_FALSE(exists(archive));
}

// Every platform proposes the same name for the same folder, as names compare without regard to case.
TEST_F(Archive, TheFreeNumberIsSoughtWithoutRegardToCase) {
    // Numbers 1 and 2 are taken by folders in other letter cases, and 3 by the file written below.
    // The entry with 04 does not count as 4, nor does the one that goes on with .old, so 4 is the
    // first free number.
    for (const char *taken : {"ann and bob 1.tqsession", "ANN AND BOB 2.TQSESSION",
                              "ann and bob 04.tqsession", "ann and bob 4.tqsession.old"})
        ASSERT_TRUE(fs::create_directories(fs::u8path(join({myClips(), taken}))));
    writeFile(join({myClips(), "Ann And Bob 3.TqSession"}), "a file counts too");
    DialogRecorder::choose.clear();
    EXPECT_EQ(save("hi"), 0);
    ASSERT_EQ(DialogRecorder::dialogs.size(), 1u);
    EXPECT_EQ(DialogRecorder::dialogs[0].file, "ann and bob 4") << "04 and .old are other names";
}

TEST_F(Archive, ASavedSessionHoldsItsPageImagesAndSideFolders) {
    DialogRecorder::choose = archive = join({root, "x.y.TQsession"});
    addClip("c?lumo=1", "hello.avi", 1, "movie bytes");
    ASSERT_EQ(save("<A HREF=\"c?lumo=1\">hello</A>"), 1);
    // Both side folders are made even when only one side has a clip: nothing was added for bob,
    // yet his folder stands.
    EXPECT_EQ(entries(archive), (std::vector<std::string>{"ann", "bob", "images", "readme.html"}));
    for (const char *image : kImages)
        EXPECT_EQ(readFile(join({archive, "images", image})),
                  readFile(join({moduleLumo(), "resources", "images", image})))
            << image;
    EXPECT_EQ(readFile(join({archive, "ann", "hello.avi"})), "movie bytes");
    std::string text = page();
    EXPECT_NE(text.find("<title>x</title>"), std::string::npos) << "the title ends at the first dot";
    EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(text.find(">ann</span>"), std::string::npos);
    EXPECT_NE(text.find(">bob</span>"), std::string::npos);
    EXPECT_EQ(text.find("TQ_SESSION_"), std::string::npos) << "every placeholder is replaced";
    // The link is relative to the page, so the archive can be moved as a whole. Its separator is
    // the platform's own, which is why the expected text goes through join.
    EXPECT_NE(text.find("<A HREF=\"" + join({"ann", "hello.avi"}) + "\"" + kMovieIcon + ">hello</A>"),
              std::string::npos);
}

// Clips of the kinds a host added are queued as what they are and get their icon in the page; without
// them, an .mp4 is no movie.
TEST_F(Archive, AHostsAddedKindsAreQueuedAndArchivedAsTheirKind) {
    DialogRecorder::choose = archive = join({root, "k.TQsession"});
    useTemplate("TQ_SESSION_TEXT");
    addClip("m?lumo", "trip.mp4", 1, "movie");
    addClip("p?lumo", "shot.png", 2, "picture");
    const std::string transcript = "<A HREF=\"m?lumo\">m</A><A HREF=\"p?lumo\">p</A>";
    // Before any kinds are registered the queue refuses the .mp4 with 1. The save below still
    // archives the file, but gives it the picture icon, the fallback for whatever is no known
    // movie.
    EXPECT_EQ(tq.TQAddToMainMovieQueue(1, "trip.mp4", 0), 1) << "no movie for a host that asks nothing";
    ASSERT_EQ(save(transcript), 1);
    const std::string link = "<A HREF=\"" + join({"ann", "trip.mp4"}) + "\"";
    EXPECT_NE(page().find(link + kPictureIcon), std::string::npos);

    // Each list ends with a null pointer in place of a count. Static storage keeps the lists alive
    // after the call, so the test does not depend on the library copying them.
    static const char *const movies[] = {".mp4", nullptr};
    static const char *const pictures[] = {".png", nullptr};
    // The first member carries the structure's own size. Using sizeof on the variable inside its
    // initialiser is valid, since the operand is not evaluated.
    const TQClipKinds kinds{sizeof kinds, movies, pictures};
    ASSERT_EQ(tq.TQHostSetClipKinds(&kinds), kTQErrorSuccess);
    EXPECT_EQ(tq.TQAddToMainMovieQueue(1, "trip.mp4", 0), kTQErrorSuccess);
    EXPECT_EQ(tq.TQAddToMainMovieQueue(1, "shot.png", 1), kTQErrorSuccess);
    DialogRecorder::choose = archive = join({root, "l.TQsession"});
    ASSERT_EQ(save(transcript), 1);
    // The same transcript now gives the movie icon for the .mp4, and this time the whole page is
    // compared, the picture on bob's side included.
    EXPECT_EQ(page(), link + kMovieIcon + ">m</A><A HREF=\"" + join({"bob", "shot.png"}) + "\"" +
                          kPictureIcon + ">p</A>");
}

// A host that asks sees each clip above its link: a picture inline, a movie in the browser's player,
// both the copies in the archive. A host that never asks gets the links and icons alone.
TEST_F(Archive, AHostThatAsksSeesItsClipsInThePage) {
    useTemplate("TQ_SESSION_TEXT");
    addClip("m?lumo", "trip.mov", 1, "movie");
    addClip("p?lumo", "cat.jpg", 2, "picture");
    const std::string transcript = "<A HREF=\"m?lumo\">m</A><A HREF=\"p?lumo\">p</A>";
    const std::string movie = join({"ann", "trip.mov"}), picture = join({"bob", "cat.jpg"});
    // The plain form of the page, expected both before the option is set and after it is taken
    // back.
    const std::string links = "<A HREF=\"" + movie + "\"" + kMovieIcon + ">m</A><A HREF=\"" + picture + "\"" +
                              kPictureIcon + ">p</A>";
    DialogRecorder::choose = archive = join({root, "a.TQsession"});
    ASSERT_EQ(save(transcript), 1);
    EXPECT_EQ(page(), links);

    // An unknown bit makes the call fail.
    EXPECT_EQ(tq.TQHostSetPageOptions(0x80u), kTQErrorFailure) << "an option the library does not know";
    ASSERT_EQ(tq.TQHostSetPageOptions(TQ_PAGE_INLINE_CLIPS), kTQErrorSuccess);
    DialogRecorder::choose = archive = join({root, "b.TQsession"});
    ASSERT_EQ(save(transcript), 1);
    // The player or picture stands directly before its link and names the same relative path. The
    // link and its icon are the same as without the option.
    EXPECT_EQ(page(), "<video class=\"tq-clip\" controls preload=\"metadata\" src=\"" + movie +
                          "\" style=\"display:block;max-width:100%\"></video><A HREF=\"" + movie + "\"" +
                          kMovieIcon + ">m</A><img class=\"tq-clip\" alt=\"\" src=\"" + picture +
                          "\" style=\"display:block;max-width:100%;height:auto\"><A HREF=\"" + picture +
                          "\"" + kPictureIcon + ">p</A>");
    // Setting 0 must bring back the plain page: the option belongs to the running library, not to
    // one save, and would otherwise carry over into the next one.
    ASSERT_EQ(tq.TQHostSetPageOptions(0), kTQErrorSuccess);
    DialogRecorder::choose = archive = join({root, "c.TQsession"});
    ASSERT_EQ(save(transcript), 1);
    EXPECT_EQ(page(), links);
}

// The user takes the proposed name each time, and the dialog appends its default extension.
TEST_F(Archive, EachSaveUnderTheProposedNameGetsTheNextFreeName) {
    // The choice must be empty, or the recorder called inside the hook would write that path into
    // the file field.
    DialogRecorder::choose.clear();
    setDialogProcs(
        tq,
        [](void *, TQFileDialog *d) -> int32_t {
            // The full path is built before the recorder is called and written after it, so the
            // recorder still sees the bare proposal.
            std::string chosen = join({d->initialDir, d->file}) + "." + d->defaultExt;
            DialogRecorder::dialog(nullptr, d); // recorded; with nothing to choose it writes nothing
            // The terminating null is copied too. The field holds 260 characters, as the dialog
            // test checks, so the documents path must be short enough to fit with the name.
            std::memcpy(d->file, chosen.c_str(), chosen.size() + 1);
            return 1;
        },
        nullptr);
    EXPECT_EQ(save("one"), 1);
    EXPECT_EQ(save("two"), 1);
    ASSERT_EQ(DialogRecorder::dialogs.size(), 2u);
    // The first save really made number 1 in My Clips, so the second proposal moves on to 2.
    EXPECT_EQ(DialogRecorder::dialogs[1].file, "ann and bob 2");
    EXPECT_TRUE(isDirectory(join({myClips(), "ann and bob 2.TQsession"})));
}

TEST_F(Archive, AFinalNameWithoutADotFailsBeforeAnythingIsMade) {
    // The path itself could be created; it is refused only because its last part has no dot.
    DialogRecorder::choose = archive = join({root, "nodot"});
    EXPECT_EQ(save("hi"), 0);
    EXPECT_FALSE(exists(archive));
}

TEST_F(Archive, AnExistingFolderIsNotSavedInto) {
    ASSERT_TRUE(fs::create_directories(fs::u8path(archive)));
    writeFile(join({archive, "readme.html"}), "kept");
    // The save must fail without touching the folder: no images or side folders appear and the old
    // page keeps its content.
    EXPECT_EQ(save("hi"), 0);
    EXPECT_EQ(entries(archive), std::vector<std::string>{"readme.html"});
    EXPECT_EQ(readFile(join({archive, "readme.html"})), "kept");
}

TEST_F(Archive, TheSameUserOnBothSidesGetsTwoFolders) {
    // Ann and ann differ only in case and would share a folder on some file systems. Both
    // therefore get a suffix, each keeping its own spelling: Ann_local and ann_remote.
    ASSERT_EQ(tq.TQCreateSession(2, 0, 0, "Ann", "ann"), kTQErrorSuccess);
    useTemplate("TQ_SESSION_TEXT");
    addClip("l?lumo", "mine.mov", 1, "m");
    addClip("r?lumo", "yours.jpg", 2, "y");
    ASSERT_EQ(save("<A HREF=\"l?lumo\">a</A><A HREF=\"r?lumo\">b</A>", 2), 1);
    EXPECT_EQ(entries(archive),
              (std::vector<std::string>{"Ann_local", "ann_remote", "images", "readme.html"}));
    EXPECT_EQ(readFile(join({archive, "Ann_local", "mine.mov"})), "m");
    EXPECT_EQ(readFile(join({archive, "ann_remote", "yours.jpg"})), "y");
    EXPECT_EQ(page(), "<A HREF=\"" + join({"Ann_local", "mine.mov"}) + "\"" + kMovieIcon +
                          ">a</A><A HREF=\"" + join({"ann_remote", "yours.jpg"}) + "\"" + kPictureIcon +
                          ">b</A>");
}

TEST_F(Archive, EveryPlaceholderOfTheTemplateIsReplacedWhereverItStands) {
    DialogRecorder::choose = archive = join({root, "T.tqsession"});
    // The cases cover a placeholder used twice, several side by side, the transcript inserted
    // twice, and a cut-off placeholder that has to stay as plain text.
    struct Case {
        std::string tmpl, expected;
    } const cases[] = {
        {"TQ_SESSION_TITLE-TQ_SESSION_TITLE\n", "T-T\n"},
        {"[TQ_SESSION_REMOTE_NAME|TQ_SESSION_TITLE|TQ_SESSION_LOCAL_NAME]", "[bob|T|ann]"},
        {"TQ_SESSION_TEXT TQ_SESSION_TITLE TQ_SESSION_TEXT", "hi T hi"},
        {"TQ_SESSION_TITL", "TQ_SESSION_TITL"},
        {"TQ_SESSION_TITLE\nTQ_SESSION_LOCAL_NAME\n", "T\nann\n"},
    };
    int n = 0;
    for (const auto &c : cases) {
        // The title ends at the first dot, so T.case0, T.case1 and the rest all give the title T
        // while each save gets a folder of its own.
        DialogRecorder::choose = archive = join({root, "T.case" + std::to_string(n++)});
        useTemplate(c.tmpl);
        ASSERT_EQ(save("hi"), 1);
        EXPECT_EQ(page(), c.expected) << c.tmpl;
    }
    // A placeholder across the edge of any 99-character chunk of a long line.
    for (size_t at = 80; at <= 100; ++at) {
        DialogRecorder::choose = archive = join({root, "T.edge" + std::to_string(at)});
        // The remote name's placeholder has 22 characters. With 80 dots before it, a break after
        // character 99 falls behind its 19th character; with 98 dots it falls behind the first;
        // with 99 the placeholder starts exactly on the break. The range so tries every split from
        // 19 characters down to none.
        std::string pad(at, '.'), tail(150, '-');
        useTemplate(pad + "TQ_SESSION_REMOTE_NAME" + tail + "TQ_SESSION_TITLE" + tail + "\n");
        ASSERT_EQ(save("hi"), 1);
        EXPECT_EQ(page(), pad + "bob" + tail + "T" + tail + "\n") << "at " << at;
    }
}

TEST_F(Archive, DateAndTimeAreTheLocaleTexts) {
    useTemplate("[TQ_SESSION_DATE][TQ_SESSION_TIME]");
    ASSERT_EQ(save("hi"), 1);
    std::string text = page();
    // The texts depend on the machine's locale, so only loose checks are possible. The four
    // brackets are always there; six characters mean that something stands between them, and a
    // digit must be among it.
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.find("TQ_SESSION"), std::string::npos);
    EXPECT_NE(text.find_first_of("0123456789"), std::string::npos) << text;
}

TEST_F(Archive, ValuesAreEscapedSoANameCannotAddMarkup) {
    // Folder names hold quotes and angle brackets only where the platform permits them.
    const bool anyName = kSep == '/';
    // The name already holds an entity. Its ampersand must be escaped like any other, giving
    // &amp;amp;, so that a browser shows the name exactly as typed.
    ASSERT_EQ(tq.TQCreateSession(2, 0, 0, "ann", anyName ? "b<i>\"&amp;" : "b&amp;"), kTQErrorSuccess);
    DialogRecorder::choose = archive = join({root, anyName ? "a&b<c>.tqsession" : "a&b.tqsession"});
    useTemplate("<p title=\"TQ_SESSION_REMOTE_NAME\">TQ_SESSION_TITLE</p>");
    ASSERT_EQ(save("hi", 2), 1);
    EXPECT_EQ(page(), anyName ? "<p title=\"b&lt;i&gt;&quot;&amp;amp;\">a&amp;b&lt;c&gt;</p>"
                              : "<p title=\"b&amp;amp;\">a&amp;b</p>");
}

TEST_F(Archive, ValuesAndTheTranscriptAreWrittenAsUtf8) {
    ASSERT_EQ(tq.TQCreateSession(2, 0, 0, "ann", "Jos\xe9"), kTQErrorSuccess);
    useTemplate("TQ_SESSION_REMOTE_NAME:TQ_SESSION_TEXT");
    // Windows-1252 is converted; the host passes the length of the converted text.
    const std::string transcript = "caf\xe9 \x80 <b>ok</b>";
    // The length counts converted bytes. The accented e grows from one byte to two and the euro
    // sign from one to three, so the 16 bytes here become 19, which is the 3 added.
    ASSERT_EQ(tq.TQSaveWholeSession(2, transcript.c_str(), int32_t(transcript.size() + 3)), 1);
    EXPECT_EQ(page(), "Jos\xc3\xa9:caf\xc3\xa9 \xe2\x82\xac <b>ok</b>");
}

TEST_F(Archive, TheTranscriptIsWrittenUpToItsLengthAndNeverPastItsEnd) {
    useTemplate("[TQ_SESSION_TEXT]");
    // A length below the real one cuts the text, while the far larger one below must stop at the
    // terminating null and not read on.
    ASSERT_EQ(tq.TQSaveWholeSession(1, "abcdef", 3), 1);
    EXPECT_EQ(page(), "[abc]");
    DialogRecorder::choose = archive = join({root, "long.tqsession"});
    ASSERT_EQ(tq.TQSaveWholeSession(1, "abcdef", 100000), 1);
    EXPECT_EQ(page(), "[abcdef]");
}

TEST_F(Archive, LinksAreRewrittenAsTheHostResolvesThem) {
    addClip("hello?lumo=1", "hello.avi", 1, "A");
    addClip("pic?lumo=2", "pic.jpg", 1, "P");
    addClip("r0?lumo", "r0.mov", 0, "0");
    addClip("r2?lumo", "r2.mov", 2, "2");
    addClip("r7?lumo", "r7.jpg", 7, "7");
    // Joining with an empty last part gives the folder name with the platform's separator behind
    // it.
    const std::string ann = join({"ann", ""}), bob = join({"bob", ""});
    struct Case {
        std::string transcript, expected;
    } const cases[] = {
        {"plain <b>text</b></BODY>", "plain <b>text</b></BODY>"},
        {"<a href=\"x.html\">x</a>", "<a href=\"x.html\">x</a>"},
        {"<A HREF=\"www.example.org\">w</A>", "<A HREF=\"http://www.example.org\">w</A>"},
        {"<A HREF=\"https://example.org/\">s</A>", "<A HREF=\"https://example.org/\">s</A>"},
        {"<A HREF=\"\">e</A>", "<A HREF=\"http://\">e</A>"},
        {"<A HREF=\"unknown?lumo\">u</A>", "<A HREF=\"http://unknown?lumo\">u</A>"},
        {"<A HREF=\"hello?lumo=1\">hi</A>", "<A HREF=\"" + ann + "hello.avi\"" + kMovieIcon + ">hi</A>"},
        {"<A HREF=\"pic?lumo=2\">p</A>", "<A HREF=\"" + ann + "pic.jpg\"" + kPictureIcon + ">p</A>"},
        // The rest of a clip link's tag stands in its icon's image tag: only what an anchor keeps of it.
        {"<A HREF=\"pic?lumo=2\" srcset=\"//host/share/x.gif 1x\" onerror=alert(1) title=t>p</A>",
         "<A HREF=\"" + ann + "pic.jpg\"" + kPictureIcon + " title=t>p</A>"},
        {"<A HREF=\"r0?lumo\">0</A><A HREF=\"r2?lumo\">2</A><A HREF=\"r7?lumo\">7</A>",
         "<A HREF=\"" + bob + "r0.mov\"" + kMovieIcon + ">0</A><A HREF=\"" + bob + "r2.mov\"" + kMovieIcon +
             ">2</A><A HREF=\"" + bob + "r7.jpg\"" + kPictureIcon + ">7</A>"},
        {"<A HREF=\"a.html\">open</BODY>", "<A HREF=\"http://a.html\">open</A></BODY>"},
        {"<A HREF=\"a.html\">open", "<A HREF=\"http://a.html\">open"},
        {"<A HREF=\"a.html\">x</A></BODY>", "<A HREF=\"http://a.html\">x</A></BODY>"},
        {"<A HREF=\"a.html\">x</A> <A HREF=\"b.html\">y</BODY>",
         "<A HREF=\"http://a.html\">x</A> <A HREF=\"http://b.html\">y</A></BODY>"},
    };
    useTemplate("[TQ_SESSION_TEXT]");
    int n = 0;
    for (const auto &c : cases) {
        DialogRecorder::choose = archive = join({root, "case" + std::to_string(n++) + ".tqsession"});
        ASSERT_EQ(save(c.transcript), 1) << "the save goes on whatever the transcript holds";
        EXPECT_EQ(page(), "[" + c.expected + "]") << c.transcript;
    }
    // The picture link appears twice because two cases use it: a link is asked about again in each
    // save. Web links and the lower-case anchor are absent.
    EXPECT_EQ(asked, (std::vector<std::string>{"unknown?lumo", "hello?lumo=1", "pic?lumo=2", "pic?lumo=2",
                                               "r0?lumo", "r2?lumo", "r7?lumo"}))
        << "only links holding ?lumo reach the host";
    // The folder number is the position in the case table, counted from 0: case9 holds the three
    // links with sides 0, 2 and 7. A case inserted above it shifts this number.
    std::string last = join({root, "case9.tqsession"});
    EXPECT_EQ(readFile(join({last, "bob", "r7.jpg"})), "7");
    EXPECT_EQ(entries(join({last, "ann"})), std::vector<std::string>{});
}

TEST_F(Archive, AClipThatCannotBeCopiedKeepsItsTextAndTheSaveSaysSo) {
    useTemplate("[TQ_SESSION_TEXT]");
    addClip("ok?lumo", "ok.avi", 1, "o");
    // These entries go into the map directly, as the host must name paths with no usable file: a
    // missing clip, a name without extension, a bare folder, a name of 304 characters and a parent
    // folder.
    clips["gone?lumo"] = {join({clipFolder, "gone.avi"}), 1};
    clips["bare?lumo"] = {join({clipFolder, "noextension"}), 1};
    clips["folder?lumo"] = {join({clipFolder, ""}), 1};
    clips["long?lumo"] = {join({clipFolder, std::string(300, 'n') + ".avi"}), 1};
    clips["up?lumo"] = {join({clipFolder, ".."}), 1};
    const char *const links[] = {"gone?lumo", "bare?lumo", "folder?lumo", "long?lumo", "up?lumo"};
    const std::string ok = "<A HREF=\"" + join({"ann", "ok.avi"}) + "\"" + kMovieIcon + ">o</A>";
    int n = 0;
    for (const char *link : links) {
        DialogRecorder::choose = archive = join({root, "stop" + std::to_string(n++) + ".tqsession"});
        // The result 2 means that the archive was made but something in it was lost; 1 means a
        // complete save and 0 that nothing was saved.
        ASSERT_EQ(save(std::string("a <A HREF=\"") + link + "\">x</A> b <A HREF=\"ok?lumo\">o</A> c"), 2)
            << link;
        // The failed link keeps its label and points nowhere, and the good clip after it is still
        // copied and linked: one failure does not end the work.
        EXPECT_EQ(page(), "[a <A HREF=\"#\">x</A> b " + ok + " c]") << link;
        EXPECT_EQ(entries(join({archive, "ann"})), std::vector<std::string>{"ok.avi"}) << link;
    }
    // A link left open is written as text, to the end of the transcript.
    DialogRecorder::choose = archive = join({root, "open.tqsession"});
    // The quote is never closed, so there is no target to read. Everything from the anchor on is
    // escaped, even the bold tags that would otherwise pass through.
    ASSERT_EQ(save("before <A HREF=\"no quote <b>x</b>"), 2);
    EXPECT_EQ(page(), "[before &lt;A HREF=&quot;no quote &lt;b&gt;x&lt;/b&gt;]");
}

TEST_F(Archive, ClipsOfOneNameFromTwoFoldersKeepTheirOwnCopies) {
    useTemplate("[TQ_SESSION_TEXT]");
    fs::create_directories(fs::u8path(join({clipFolder, "a"})));
    fs::create_directories(fs::u8path(join({clipFolder, "b"})));
    fs::create_directories(fs::u8path(join({clipFolder, "c"})));
    addClip("a?lumo", join({"a", "take.mov"}), 1, "first");
    addClip("b?lumo", join({"b", "take.mov"}), 1, "second");
    // Windows names compare without regard to case: so do the copies' names, on every platform.
    addClip("B?lumo", join({"c", "TAKE.mov"}), 1, "third");
    // Another link to the very file that a?lumo names. It must reuse the first copy rather than
    // make a fourth.
    addClip("again?lumo", join({"a", "take.mov"}), 1, "first");
    ASSERT_EQ(save("<A HREF=\"a?lumo\">1</A><A HREF=\"b?lumo\">2</A><A HREF=\"B?lumo\">3</A>"
                   "<A HREF=\"again?lumo\">4</A>"),
              1);
    auto link = [](const std::string &name) {
        return "<A HREF=\"" + join({"ann", name}) + "\"" + kMovieIcon + ">";
    };
    // The second clip becomes take 2.mov. For the third, TAKE 2.mov would match that name when
    // case is ignored, so it moves on to 3 but keeps its own capitals.
    EXPECT_EQ(page(), "[" + link("take.mov") + "1</A>" + link("take 2.mov") + "2</A>" + link("TAKE 3.mov") +
                          "3</A>" + link("take.mov") + "4</A>]");
    EXPECT_EQ(readFile(join({archive, "ann", "take.mov"})), "first");
    EXPECT_EQ(readFile(join({archive, "ann", "take 2.mov"})), "second");
    EXPECT_EQ(readFile(join({archive, "ann", "TAKE 3.mov"})), "third");
}

TEST_F(Archive, AScreenNameLikeAnEntryOfTheArchiveGetsASuffixedFolder) {
    useTemplate("[TQ_SESSION_TEXT]");
    addClip("l?lumo", "l.mov", 1, "l");
    addClip("r?lumo", "r.mov", 2, "r");
    // A name that matches images or readme.html in any letter case would collide with the
    // archive's own entries. Both sides then get suffixes, even the one that collides with
    // nothing; the last case shows that ordinary names stay bare.
    struct Case {
        const char *local, *remote, *localFolder, *remoteFolder;
    } const cases[] = {
        {"ann", "images", "ann_local", "images_remote"},
        {"ann", "README.HTML", "ann_local", "README.HTML_remote"},
        {"IMAGES", "bob", "IMAGES_local", "bob_remote"},
        {"ann", "bob", "ann", "bob"},
    };
    int n = 0;
    for (const auto &c : cases) {
        ASSERT_EQ(tq.TQCreateSession(10 + n, 0, 0, c.local, c.remote), kTQErrorSuccess);
        DialogRecorder::choose = archive = join({root, "names" + std::to_string(n) + ".tqsession"});
        // The counter moves on only here, after the session and folder of this round have used it,
        // so all three carry the same number.
        ASSERT_EQ(save("<A HREF=\"l?lumo\">l</A><A HREF=\"r?lumo\">r</A>", 10 + n++), 1) << c.remote;
        EXPECT_EQ(readFile(join({archive, c.localFolder, "l.mov"})), "l") << c.local;
        EXPECT_EQ(readFile(join({archive, c.remoteFolder, "r.mov"})), "r") << c.remote;
        EXPECT_TRUE(isDirectory(join({archive, "images"})));
        EXPECT_NE(page().find(join({c.remoteFolder, "r.mov"})), std::string::npos);
    }
}

// Code page 1252 on Windows: names that its file system takes for one, which POSIX tells apart.
const char *const kJorg = "J\xF6rg";
// A hex escape takes in every hex digit that follows it. It ends correctly here because R is none;
// a name with a letter from A to F at that place would need a split literal.
const char *const kJORG = "J\xD6RG";

TEST_F(Archive, ClipsWhoseNamesTheFileSystemTakesForOneKeepTheirOwnCopies) {
    useTemplate("[TQ_SESSION_TEXT]");
    std::string mine = kJorg + std::string(".mov"), theirs = kJORG + std::string(".mov");
    // The two sources lie in separate folders so that both can exist even where the file system
    // takes their names for one.
    fs::create_directories(fs::u8path(join({clipFolder, "a"})));
    fs::create_directories(fs::u8path(join({clipFolder, "b"})));
    clips["a?lumo"] = {join({clipFolder, "a", mine}), 1};
    clips["b?lumo"] = {join({clipFolder, "b", theirs}), 1};
    ASSERT_TRUE(writeNamedFile(clips["a?lumo"].path, "first") &&
                writeNamedFile(clips["b?lumo"].path, "second"));
    ASSERT_EQ(save("<A HREF=\"a?lumo\">1</A><A HREF=\"b?lumo\">2</A>"), 1);
    // The expected name depends on the file system under test: where the two names are one, the
    // second copy must get a 2; elsewhere it keeps its own name.
    std::string second = takenForOne(root, mine, theirs) ? kJORG + std::string(" 2.mov") : theirs, text;
    EXPECT_TRUE(readNamedFile(join({archive, "ann", mine}), text) && text == "first") << text;
    EXPECT_TRUE(readNamedFile(join({archive, "ann", second}), text) && text == "second") << second;
}

TEST_F(Archive, ScreenNamesThatOpenOneFolderGetSideFoldersApart) {
    useTemplate("[TQ_SESSION_TEXT]");
    addClip("l?lumo", "l.mov", 1, "l");
    addClip("r?lumo", "r.mov", 2, "r");
    struct Case {
        std::string local, remote, localFolder, remoteFolder;
    };
    // The file system itself is asked, so the test expects suffixes exactly where the two names
    // would open one folder.
    bool folded = takenForOne(root, kJorg, kJORG);
    std::vector<Case> cases = {{kJorg, kJORG, kJorg + std::string(folded ? "_local" : ""),
                                kJORG + std::string(folded ? "_remote" : "")}};
    // Where entries have short names, the peer's name is the one that the local side folder gets.
    std::string probe = join({root, "short", "Christopher Robin"});
    fs::create_directories(fs::u8path(probe));
    // The alias is empty where the system gives none, and the case is then left out. Unlike the
    // case above, only the remote folder gets a suffix here: the local one keeps its long name,
    // whose short form the peer's name equals.
    if (std::string alias = shortName(probe); !alias.empty())
        cases.push_back({"Christopher Robin", alias, "Christopher Robin", alias + "_remote"});
    int n = 0;
    for (const auto &c : cases) {
        ASSERT_EQ(tq.TQCreateSession(10 + n, 0, 0, c.local.c_str(), c.remote.c_str()), kTQErrorSuccess);
        DialogRecorder::choose = archive = join({root, "apart" + std::to_string(n) + ".tqsession"});
        ASSERT_EQ(save("<A HREF=\"l?lumo\">l</A><A HREF=\"r?lumo\">r</A>", 10 + n++), 1) << c.remote;
        std::string text;
        EXPECT_TRUE(readNamedFile(join({archive, c.localFolder, "l.mov"}), text) && text == "l") << c.local;
        EXPECT_TRUE(readNamedFile(join({archive, c.remoteFolder, "r.mov"}), text) && text == "r") << c.remote;
    }
}

TEST_F(Archive, NothingPastTheLengthReachesThePageOrTheHost) {
    useTemplate("[TQ_SESSION_TEXT]");
    addClip("c?lumo", "c.mov", 1, "c");
    const std::string transcript = "abc<A HREF=\"c?lumo\">x</A></BODY>";
    ASSERT_EQ(tq.TQSaveWholeSession(1, transcript.c_str(), 3), 1);
    EXPECT_EQ(page(), "[abc]");
    // The text beyond the length holds a complete clip link, so a question to the host would show
    // that the library had read too far.
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(entries(join({archive, "ann"})).empty());
    // A quote past the length does not close a link before it.
    DialogRecorder::choose = archive = join({root, "cut.tqsession"});
    // Twelve characters are abc and the nine up to and including the opening quote. The link is
    // thus cut open, although its closing quote does follow in memory, and it is written as
    // escaped text.
    ASSERT_EQ(tq.TQSaveWholeSession(1, transcript.c_str(), 12), 2);
    EXPECT_EQ(page(), "[abc&lt;A HREF=&quot;]");
    EXPECT_TRUE(asked.empty());
}

TEST_F(Archive, ALinkThatWouldRunScriptKeepsItsTextAndLosesItsTarget) {
    useTemplate("[TQ_SESSION_TEXT]");
    // Browsers ignore case, leading blanks and embedded tabs or line breaks in a scheme, and
    // decode entities first: &#106; is the letter j. The check has to see through each of these,
    // and :// after the scheme must not make it pass as a web address.
    const char *const dead[] = {
        "javascript:alert(1)",
        "JavaScript://%0aalert(1)",
        " \tjava\nscript:alert(1)",
        "vbscript:msgbox(1)",
        "data:text/html,<script>alert(1)</script>",
        "DATA://x",
        "&#106;avascript://%0aalert(1)",
    };
    int n = 0;
    for (const char *target : dead) {
        DialogRecorder::choose = archive = join({root, "js" + std::to_string(n++) + ".tqsession"});
        ASSERT_EQ(save(std::string("<A HREF=\"") + target + "\" HREF=\"javascript:alert(2)\">label</A>"), 2)
            << target;
        EXPECT_EQ(page(), "[<A HREF=\"#\">label</A>]")
            << target << ": the first HREF is the one a browser takes, and the only one written";
    }
    // Links that only look alike stay links.
    DialogRecorder::choose = archive = join({root, "live.tqsession"});
    ASSERT_EQ(save("<A HREF=\"javascript.example.org/x\">a</A><A HREF=\"ftp://data.example.org/\">b</A>"), 1);
    EXPECT_EQ(page(),
              "[<A HREF=\"http://javascript.example.org/x\">a</A><A HREF=\"ftp://data.example.org/\">b</A>]");
}

TEST_F(Archive, ThePageKeepsTheLineEndsOfItsTemplateAndTranscript) {
    useTemplate("<p>\r\nTQ_SESSION_TEXT\n</p>\r\n");
    ASSERT_EQ(save("one\r\ntwo\nthree"), 1);
    // The file is read directly because page() drops carriage returns, the very thing tested here.
    // This template has no head, and the policy stands at its very front.
    EXPECT_EQ(readFile(join({archive, "readme.html"})), kPolicy + "<p>\r\none\r\ntwo\nthree\n</p>\r\n");
}

TEST_F(Archive, ALinkToAClipWithANonAsciiNameOpensTheCopy) {
    useTemplate("[TQ_SESSION_TEXT]");
    // The host names the clip in the system's 8-bit encoding: the ANSI code page on Windows.
    const std::string utf8 = "caf\xc3\xa9.avi", system = kSep == '\\' ? "caf\xe9.avi" : utf8;
    writeFile(join({clipFolder, utf8}), "movie");
    clips["c?lumo"] = {join({clipFolder, system}), 1};
    ASSERT_EQ(save("<A HREF=\"c?lumo\">c</A>"), 1);
    EXPECT_EQ(readFile(join({archive, "ann", utf8})), "movie");
    EXPECT_EQ(page(), "[<A HREF=\"" + join({"ann", "caf%C3%A9.avi"}) + "\"" + kMovieIcon + ">c</A>]");
}

TEST_F(Archive, NoCopyPathOrLinkOver263CharactersIsMade) {
    useTemplate("[TQ_SESSION_TEXT]");
    addClip("ok?lumo", "ok.avi", 1, "o");
    // A link text that encoding makes too long.
    addClip("hash?lumo", std::string(100, '#') + ".avi", 1, "h");
    ASSERT_EQ(save("<A HREF=\"ok?lumo\">o</A><A HREF=\"hash?lumo\">h</A>"), 2);
    const std::string ok = "<A HREF=\"" + join({"ann", "ok.avi"}) + "\"" + kMovieIcon + ">o</A>";
    EXPECT_EQ(page(), "[" + ok + "<A HREF=\"#\">h</A>]");
    EXPECT_EQ(entries(join({archive, "ann"})), std::vector<std::string>{"ok.avi"});

    // A copy path one character too long, in an archive deep enough that its images still fit.
    std::string deep = root;
    // Each step adds eleven characters, so a shorter root ends up between 200 and 210.
    while (deep.size() < 200)
        deep = join({deep, "dddddddddd"});
    fs::create_directories(fs::u8path(deep));
    DialogRecorder::choose = archive = join({deep, "s.tqsession"});
    // With a deep folder of 200 characters the archive path has 212, which leaves 263 - 217 - 4 =
    // 42 for the bare name. The 43 characters used below give a path of 264, one too many.
    size_t room = 263 - (archive.size() + 5) - 4; // the side folder "/ann/" and ".avi"
    addClip("c?lumo", std::string(room + 1, 'c') + ".avi", 1, "c");
    // The platform's own limit on a path is 259 characters.
    const std::string fits = std::string(room - 4, 'f') + ".avi";
    addClip("fits?lumo", fits, 1, "f");
    ASSERT_EQ(save("<A HREF=\"fits?lumo\">f</A><A HREF=\"c?lumo\">c</A>"), 2);
    EXPECT_EQ(entries(join({archive, "ann"})), std::vector<std::string>{fits});
    std::string text = page();
    // Only the last 23 characters are compared, the length of the expected ending: the first
    // link's label and end tag, then the whole dead link.
    EXPECT_EQ(text.substr(text.size() - 23), "f</A><A HREF=\"#\">c</A>]");
}

TEST_F(Archive, ALinkToACopyIsEncodedSoItCannotLeaveItsAttribute) {
    useTemplate("[TQ_SESSION_TEXT]");
    // Names the file system allows: quotes and angle brackets only where the platform permits them.
    std::string name = kSep == '/' ? "a\"b<c>&d#e%f?g h" : "a&d#e%f g h";
    std::string encoded = kSep == '/' ? "a%22b%3Cc%3E%26d%23e%25f%3Fg h" : "a%26d%23e%25f g h";
    addClip("q?lumo", name + ".avi", 1, "q");
    ASSERT_EQ(save("<A HREF=\"q?lumo\">q</A>"), 1);
    EXPECT_EQ(page(), "[<A HREF=\"" + join({"ann", encoded + ".avi"}) + "\"" + kMovieIcon + ">q</A>]");
    EXPECT_EQ(readFile(join({archive, "ann", name + ".avi"})), "q");
}

TEST_F(Archive, ScreenNamesThatAreNoPlainFolderNameSaveNothingOutsideTheArchive) {
    const char *const remotes[] = {"..", "../evil", "..\\evil", "C:evil"};
    int n = 0;
    for (const char *remote : remotes) {
        ASSERT_EQ(tq.TQSetSessionParams(1, 0, 0, nullptr, remote), kTQErrorSuccess);
        DialogRecorder::choose = archive = join({root, "n" + std::to_string(n++) + ".tqsession"});
        EXPECT_EQ(save("hi"), 0) << remote;
    }
    EXPECT_TRUE(DialogRecorder::dialogs.empty()) << "the names are checked before the dialog";
    // The root must still hold just what the set-up made. An evil folder here would mean that
    // ../evil had climbed out of the archive, and an n0.tqsession that a refused save had left
    // something behind.
    EXPECT_EQ(entries(root), (std::vector<std::string>{"app", "clips", "home"}));
}

// The second process of the killed-save test: a host of the same install and documents folder that saves
// the conversation under the proposed name and stops for good while it is asked about a link.
TEST(KilledSave, Host) {
    const char *app = std::getenv("TQ_KILLED_SAVE_APP");
    const char *ready = std::getenv("TQ_KILLED_SAVE_READY");
    // In an ordinary run of all tests the variables are not set and this one skips itself, so it
    // cannot hang the run.
    if (!app || !*app || !ready) GTEST_SKIP() << "the second process of the killed-save test";
    // The callback is a plain function pointer and cannot capture anything, so the path must live
    // in static storage.
    static std::string readyFile;
    readyFile = ready;
    Library tq;
    std::string error;
    ASSERT_TRUE(tq.load(join({app, TQ_LIBRARY_FILE}), &error)) << error;
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    setDialogProcs(
        tq,
        [](void *, TQFileDialog *d) -> int32_t {
            std::string chosen = join({d->initialDir, d->file}) + "." + d->defaultExt;
            std::memcpy(d->file, chosen.c_str(), chosen.size() + 1);
            return 1;
        },
        nullptr);
    tq.TQInstallEventProc([](HostEvent *e) -> int32_t {
        if (e->eventCode != kTQEventResolveLink) return 0;
        // The empty file tells the waiting process that the save has reached the transcript. The
        // endless loop then holds it there until the process is killed.
        writeFile(readyFile, "");
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    const std::string transcript = "<A HREF=\"c?lumo\">x</A>";
    tq.TQSaveWholeSession(1, transcript.c_str(), int32_t(transcript.size()));
    // Reached only if the save returned, meaning that the library never asked about the link.
    ADD_FAILURE() << "the save went on";
}

TEST_F(Archive, ASaveKilledMidwayLeavesNoArchiveAndWhatItLeftIsSweptLater) {
    const std::string ready = join({root, "ready"});
    // The child process learns its role from variables set here, before it starts. The first is
    // cleared right after the start and before the check, so that this process does not take the
    // role itself even when the start failed.
    setEnvironment("TQ_KILLED_SAVE_APP", appDir.c_str());
    setEnvironment("TQ_KILLED_SAVE_READY", ready.c_str());
    ChildProcess host;
    bool started = host.start({ownProgram(), "--gtest_filter=KilledSave.Host"});
    setEnvironment("TQ_KILLED_SAVE_APP", nullptr);
    ASSERT_TRUE(started);
    // The kill must wait for this file; earlier, the child might not have begun its archive.
    ASSERT_TRUE(waitForFile(ready)) << "the other host never reached the transcript";
    host.kill();

    // Nothing stands under a final name: what is left is no saved session, and takes no number.
    int temporaries = 0;
    for (const std::string &name : entries(myClips())) {
        // This picture belongs in My Clips and is no remnant of the save.
        if (name == "KAVOPicture.jpg") continue;
        // A search allowed to match only at position 0 is a test for the prefix.
        EXPECT_EQ(name.rfind(".tq", 0), 0u) << name;
        EXPECT_EQ(tq.TQIsTQsessionDir(join({myClips(), name}).c_str(), nullptr), 0) << name;
        // Adds one for a folder and nothing for a file, so other temporary files may lie beside
        // the single half-built archive.
        temporaries += isDirectory(join({myClips(), name}));
    }
    EXPECT_EQ(temporaries, 1) << "the save was killed while it built its archive";
    // This instance swept My Clips at its first use, before the kill: the next instance sweeps it.
    tq.CloseSessionManager();
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    // Checked before the next save, so the sweep must have come with the start of the library or
    // the making of the session.
    EXPECT_EQ(entries(myClips()), std::vector<std::string>{"KAVOPicture.jpg"}) << "swept";
    DialogRecorder::choose.clear();
    EXPECT_EQ(save("hi"), 0);
    ASSERT_EQ(DialogRecorder::dialogs.size(), 1u);
    // The killed save had been offered number 1 but never took it, so the number is free again.
    EXPECT_EQ(DialogRecorder::dialogs[0].file, "ann and bob 1");
}

} // namespace
