// SPDX-License-Identifier: MIT
// Start-up and shut-down on real folders: which folders of the two trees are made, in which order the
// steps stop, and what shut-down leaves; the folder exports that name the trees.
#include "support/controls.h"
#include "support/host_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace tqtest;

namespace {

class StartUp : public HostTest {
  protected:
    void TearDown() override {
        tq.CloseSessionManager();
        HostTest::TearDown();
    }
    // Every folder that a successful start-up makes sure of, in the test's own spelling.
    std::vector<std::string> fixedFolders() const {
        return {documentsLumo(),
                join({documentsLumo(), "myclips"}),
                join({moduleLumo(), "funclips"}),
                join({moduleLumo(), "funclips", "kavo"}),
                join({moduleLumo(), "resources"}),
                join({documentsLumo(), "live"})};
    }
    static bool same(const std::string &a, const std::string &b) {
        std::error_code ec;
        return fs::equivalent(fs::u8path(a), fs::u8path(b), ec);
    }
};

TEST_F(StartUp, FreshInstallGetsEveryFixedFolderAndTheExportsNameThem) {
    ASSERT_FALSE(exists(documents)) << "the documents folder itself is made on first need";
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    for (const auto &folder : fixedFolders())
        EXPECT_TRUE(isDirectory(folder)) << folder;
    EXPECT_TRUE(entries(join({documentsLumo(), "live"})).empty());

    char resources[260], kavo[260], clip[260];
    ASSERT_EQ(tq.TQGetResourceFolderName(resources), 1);
    ASSERT_EQ(tq.TQGetKAVOMovieClipFolderName(kavo), 1);
    EXPECT_TRUE(same(resources, join({moduleLumo(), "resources"}))) << resources;
    EXPECT_TRUE(same(kavo, join({moduleLumo(), "funclips", "kavo"}))) << kavo;
    tq.fsMakeMovieClipFullyQualified("Birthday", "cake.mov", clip);
    EXPECT_EQ(std::string(clip), join({kavo, "Birthday", "cake.mov"})) << "whether or not the clip exists";
}

TEST_F(StartUp, MissingDocumentsRootIsMadeWithItsFolders) {
    fs::create_directories(fs::u8path(documents));
    ASSERT_FALSE(exists(documentsLumo()));
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    EXPECT_EQ(entries(documentsLumo()), (std::vector<std::string>{kLiveLock, "live", "myclips"}));
}

TEST_F(StartUp, MissingModuleRootStopsBeforeTheLiveFolder) {
    fs::remove_all(fs::u8path(moduleLumo()));
    DebugRecorder::lines.clear();
    DebugRecorder::install(tq);
    EXPECT_EQ(tq.InitSessionManager(), kTQErrorFailure);
    // One line says which folder could not be made.
    ASSERT_EQ(DebugRecorder::lines.size(), 1u);
    const std::string &line = DebugRecorder::lines[0];
    const std::string said = "InitSessionManager: cannot create the folder ";
    ASSERT_EQ(line.rfind(said, 0), 0u) << line;
    const std::string tail = join({fs::u8path(appDir).filename().string(), "lumo", "funclips"});
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail) << line;
    tq.TQHostSetOps(nullptr);
    EXPECT_EQ(entries(documentsLumo()), (std::vector<std::string>{"myclips"})) << "live comes after funclips";
    EXPECT_FALSE(exists(moduleLumo())) << "the installed root is never made";
    // The registry of the first step stays: sessions can be created.
    EXPECT_EQ(tq.TQCreateSession(1, 5, 6, "ann", "bob"), kTQErrorSuccess);
    EXPECT_EQ(tq.smGetPlayerForSession(1), 5u);
}

TEST_F(StartUp, PresentEntriesAreKeptEvenWhenTheyArePlainFiles) {
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    tq.CloseSessionManager();
    // Existence is all that is tested: a plain file where "live" belongs counts as present.
    const std::string live = join({documentsLumo(), "live"});
    fs::remove_all(fs::u8path(live));
    writeFile(live, "not a folder");
    writeFile(join({moduleLumo(), "funclips", "kavo", "clip.mov"}), "house clip");
    EXPECT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    EXPECT_EQ(readFile(live), "not a folder");
    EXPECT_EQ(readFile(join({moduleLumo(), "funclips", "kavo", "clip.mov"})), "house clip");
}

// Every running client holds a lock on a file beside the live folder: where no such file can be, there is
// no start, as where a folder cannot be made.
TEST_F(StartUp, NoLockFileNoStart) {
    fs::create_directories(fs::u8path(join({documentsLumo(), kLiveLock})));
    DebugRecorder::lines.clear();
    DebugRecorder::install(tq);
    EXPECT_EQ(tq.InitSessionManager(), kTQErrorFailure);
    ASSERT_EQ(DebugRecorder::lines.size(), 1u);
    EXPECT_EQ(DebugRecorder::lines[0].rfind("InitSessionManager: cannot open the file ", 0), 0u)
        << DebugRecorder::lines[0];
    tq.TQHostSetOps(nullptr);
    EXPECT_TRUE(isDirectory(join({documentsLumo(), kLiveLock}))) << "left as it was";
}

TEST_F(StartUp, SecondStartForgetsSessionsAndShutDownEmptiesLive) {
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(1, 5, 6, "ann", "bob"), kTQErrorSuccess);
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    EXPECT_EQ(tq.smGetPlayerForSession(1), 0u) << "a new, empty registry";

    ASSERT_EQ(tq.TQCreateSession(2, 7, 8, "ann", "bob"), kTQErrorSuccess);
    ASSERT_NE(tq.TQCreateNewFileName(2, "mov"), nullptr);
    const std::string live = join({documentsLumo(), "live"});
    writeFile(join({live, "ann_bob.tqsession", "bob", "clip.mov"}), "received");
    writeFile(join({live, "ann_bob.tqsession", "bob", "other.mov"}), "received");
    writeFile(join({live, "stray.txt"}), "");
    char name[260];
    ASSERT_EQ(tq.fsGetFirstFileNameInSession(2, 0, name), 1) << "a listing inside live, left open";
    tq.CloseSessionManager();
    EXPECT_EQ(tq.fsGetNextFileNameInSession(name), 0) << "shut-down ended it";
    EXPECT_TRUE(isDirectory(live));
    EXPECT_TRUE(entries(live).empty());
    EXPECT_EQ(tq.smGetPlayerForSession(2), 0u);
    EXPECT_TRUE(isDirectory(join({documentsLumo(), "myclips", "ann"}))) << "only live is emptied";
}

TEST_F(StartUp, PerUserFolders) {
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    char folder[260], settings[260];
    EXPECT_EQ(tq.TQGetMyClipsFolderName(9, folder), 0) << "unknown session";
    EXPECT_EQ(tq.TQGetMyMovieClipsFolderName(9, folder), 0) << "unknown session";

    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    const std::string myClips = join({documentsLumo(), "myclips", "ann"});
    fs::remove_all(fs::u8path(myClips));
    ASSERT_EQ(tq.TQGetMyClipsFolderName(1, folder), 1);
    EXPECT_TRUE(same(folder, myClips)) << "made when missing: " << folder;
    ASSERT_EQ(tq.TQGetMyClipsFolderName(1, folder), 1) << "found the second time";

    ASSERT_EQ(tq.TQGetMyMovieClipsFolderName(1, settings), 1) << "named though it does not exist";
    EXPECT_FALSE(exists(join({moduleLumo(), "funclips", "ann"})));
    char kavo[260];
    ASSERT_EQ(tq.TQGetKAVOMovieClipFolderName(kavo), 1);
    EXPECT_EQ(std::string(settings), std::string(kavo, std::strlen(kavo) - 4) + "ann");

    // A plain file with the folder's name is no folder for clips: the call fails and the file stays.
    ASSERT_EQ(tq.TQCreateSession(2, 0, 0, "cat", "bob"), kTQErrorSuccess);
    const std::string catClips = join({documentsLumo(), "myclips", "cat"});
    fs::remove_all(fs::u8path(catClips));
    writeFile(catClips, "kept");
    EXPECT_EQ(tq.TQGetMyClipsFolderName(2, folder), 0);
    EXPECT_EQ(readFile(catClips), "kept");

    // Without the myclips folder nothing can be made below it.
    fs::remove_all(fs::u8path(join({documentsLumo(), "myclips"})));
    EXPECT_EQ(tq.TQGetMyClipsFolderName(1, folder), 0);
}

} // namespace
