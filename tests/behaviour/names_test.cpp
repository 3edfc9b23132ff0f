// SPDX-License-Identifier: MIT
// Names as the file system reads them: two names that it takes for one (letters folded beyond ASCII, a
// short name of a folder) never share a folder, and names in a double-byte code page, whose second bytes
// may be '\' or '|', keep their characters whole.
#include "support/code_page.h"
#include "support/controls.h"
#include "support/host_fixture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace tqtest;

namespace {

std::string folderOf(const std::string &path) { return path.substr(0, path.find_last_of(kSep)); }

bool endsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class FileSystemNames : public StartedHostTest {};

// Code page 1252: the local user "Jörg" and the remote user "JÖRG", which Windows takes for one name.
const char *const kJorg = "J\xF6rg";
const char *const kJORG = "J\xD6RG";

TEST_F(FileSystemNames, APeerWhoseNameOpensTheLocalFolderGetsAFolderOfItsOwn) {
    struct Case {
        std::string local, remote;
    };
    std::vector<Case> cases = {{kJorg, kJORG}, {"ann", "ANN"}};
    // Where entries have short names, one that the local subfolder will get names the peer.
    std::string probe = join({root, "short", "Christopher Robin"});
    fs::create_directories(fs::u8path(probe));
    if (std::string alias = shortName(probe); !alias.empty()) cases.push_back({"Christopher Robin", alias});
    int32_t id = 0;
    for (const Case &c : cases) {
        ASSERT_EQ(tq.TQCreateSession(++id, 0, 0, c.local.c_str(), c.remote.c_str()), kTQErrorSuccess);
        const char *made = tq.TQCreateNewFileName(id, "mov");
        ASSERT_NE(made, nullptr) << c.remote;
        std::string mine = join({folderOf(made), "probe.mov"});
        char incoming[260] = {};
        tq.TQMakeFilenameFullyQualified(c.remote.c_str(), "probe.mov", incoming, sizeof incoming);
        ASSERT_TRUE(endsWith(incoming, std::string(1, kSep) + "probe.mov")) << incoming;
        // The peer's file lands in a folder of its own, never among the user's clips.
        ASSERT_TRUE(writeNamedFile(mine, "mine")) << mine;
        std::string text;
        EXPECT_FALSE(readNamedFile(incoming, text)) << c.remote << ": " << incoming << " opens " << mine;
        ASSERT_TRUE(writeNamedFile(incoming, "theirs")) << incoming;
        EXPECT_TRUE(readNamedFile(mine, text) && text == "mine") << c.remote;
    }
}

// Names in each double-byte code page, in its own bytes: a user name and a file name whose characters
// end in the byte of '\', and one that ends in the byte of '|'.
struct DoubleByteText {
    unsigned codePage;
    const char *locale;
    std::string user, file, bar, userInUtf8;
};
const DoubleByteText kTexts[] = {
    // ソラ, ソフト, ポ
    {932, "ja_JP.SJIS", "\x83\x5C\x83\x89", "\x83\x5C\x83\x74\x83\x67", "\x83\x7C",
     "\xE3\x82\xBD\xE3\x83\xA9"},
    // 俓乗, 僜, 億
    {936, "zh_CN.GBK", "\x82\x5C\x81\x5C", "\x83\x5C", "\x83\x7C", "\xE4\xBF\x93\xE4\xB9\x97"},
    // 么俞, 佢, 咽
    {950, "zh_TW.BIG5", "\xA4\x5C\xAB\x5C", "\xCA\x5C", "\xAB\x7C", "\xE4\xB9\x88\xE4\xBF\x9E"},
};

class DoubleByteNames : public FileSystemNames {
  protected:
    void beforeStart() override { DialogRecorder::reset(); }
    void SetUp() override {
        FileSystemNames::SetUp();
        if (HasFatalFailure()) return;
        // The ANSI code page is the process's: these run once in a process started in each of them
        // (tests/CMakeLists.txt).
        if (!namesInCodePage()) GTEST_SKIP() << "8-bit names are bytes here, not texts of a code page";
        std::string why;
        for (const DoubleByteText &t : kTexts) {
            SystemCodePage codePage(t.codePage, {t.locale});
            if (codePage.active()) names = &t;
            why = codePage.why();
        }
        if (!names) GTEST_SKIP() << why;
        DialogRecorder::install(tq);
    }
    const DoubleByteText *names = nullptr;
};

TEST_F(DoubleByteNames, AUserNamedInThemGetsEveryFolder) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, names->user.c_str(), "bob"), kTQErrorSuccess);
    char myClips[260] = {};
    ASSERT_EQ(tq.TQGetMyClipsFolderName(1, myClips), 1);
    EXPECT_TRUE(endsWith(myClips, kSep + names->user)) << myClips;
    std::string text;
    EXPECT_TRUE(readNamedFile(join({myClips, "KAVOPicture.jpg"}), text)) << "the default picture";

    const char *made = tq.TQCreateNewFileName(1, "mov");
    ASSERT_NE(made, nullptr);
    std::string clip = made;
    std::string folder = kSep + names->user + "_bob.tqsession" + kSep + names->user + kSep;
    EXPECT_NE(clip.find(folder + names->user + "-"), std::string::npos) << clip;
    EXPECT_TRUE(writeNamedFile(clip, "clip")) << clip;

    ASSERT_EQ(tq.TQCreateDefaultMovieTheme(1, "first", "second"), 1);
    char first[260] = {}, second[260] = {};
    ASSERT_EQ(tq.TQGetDefaultMovieTheme(1, first, second), 1);
    EXPECT_STREQ(second, "second");
}

TEST_F(DoubleByteNames, AFileFromThePeerKeepsItsName) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    std::string name = names->file + ".mov";
    for (const std::string &given : {name, join({"C:", "clips", name})}) {
        char incoming[260] = {};
        tq.TQMakeFilenameFullyQualified("bob", given.c_str(), incoming, sizeof incoming);
        EXPECT_TRUE(endsWith(incoming, kSep + std::string("bob") + kSep + name)) << incoming;
    }
    std::string source = join({root, name});
    ASSERT_TRUE(writeNamedFile(source, "clip"));
    char copied[260] = {};
    ASSERT_EQ(tq.TQCopyFileToLiveDir(1, source.c_str(), copied, nullptr), 1) << copied;
    EXPECT_TRUE(endsWith(copied, kSep + std::string("ann") + kSep + name)) << copied;
    std::string text;
    EXPECT_TRUE(readNamedFile(copied, text) && text == "clip");
}

TEST_F(DoubleByteNames, ARenameToSuchANameIsAccepted) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    char myClips[260] = {};
    ASSERT_EQ(tq.TQGetMyClipsFolderName(1, myClips), 1);
    std::string old = "KAVOPicture.jpg";
    for (const std::string &name : {names->file + ".jpg", names->bar + ".jpg"}) {
        EXPECT_NE(tq.TQRenameFileInMyClips(0, 1, name.c_str(), old.c_str()), 0) << name;
        std::string text;
        EXPECT_TRUE(readNamedFile(join({myClips, name}), text)) << name;
        old = name;
    }
    EXPECT_TRUE(DialogRecorder::boxes.empty()) << DialogRecorder::boxes[0].text;
}

TEST_F(DoubleByteNames, AnArchiveNamedInThemKeepsItsTitleAndClips) {
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    writeFile(join({moduleLumo(), "resources", "readme.html"}), "[TQ_SESSION_TITLE]TQ_SESSION_TEXT");
    std::string clip = join({root, names->file + ".mov"});
    ASSERT_TRUE(writeNamedFile(clip, "clip"));
    tq.TQInstallEventProc(&EventRecorder::proc);
    EventRecorder::answer = [&clip](HostEvent *e) -> int32_t {
        if (e->eventCode != kTQEventResolveLink) return 0;
        TQ_EVENT_RESOLVED_PATH(e) = const_cast<char *>(clip.c_str());
        TQ_EVENT_LINK_SIDE(e) = 1;
        TQ_EVENT_LINK_RESOLVED(e) = 1;
        return 0;
    };
    std::string archive = join({root, names->user + " talk.tqsession"});
    DialogRecorder::choose = archive;
    std::string transcript = "<A HREF=\"c?lumo\">c</A>";
    ASSERT_EQ(tq.TQSaveWholeSession(1, transcript.c_str(), int32_t(transcript.size())), 1);
    std::string page, copy;
    ASSERT_TRUE(readNamedFile(join({archive, "readme.html"}), page));
    // The title, in UTF-8, right after the content policy that opens every page.
    ASSERT_EQ(page.rfind("<meta http-equiv=\"Content-Security-Policy\"", 0), 0u) << page;
    EXPECT_EQ(page.find("[" + names->userInUtf8 + " talk]"), page.find('>') + 1) << page;
    EXPECT_TRUE(readNamedFile(join({archive, "ann", names->file + ".mov"}), copy) && copy == "clip");
}

} // namespace
