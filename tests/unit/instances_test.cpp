// SPDX-License-Identifier: MIT
// Two instances on one documents folder: what one publishes never replaces what the other put there
// meanwhile.
#include "api/module_state.h"
#include "core/runtime.h"
#include "support/host_fixture.h"
#include "support/host_ops.h"
#include "support/os_files.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace tqtest;

namespace {

// Plays out two library instances that share one documents folder, and checks that neither loses
// what the other wrote. The fixture gives each test its own folder tree, points the platform's
// documents and module paths into it, and then opens session 1 on top of them. The save test
// imitates the other instance inside a copy hook. The sweep test starts real child processes that
// run TemporaryWriter.Child and steers them with signal files: a child reports ready, then waits
// to be killed or told to go.
class Instances : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        base = (fs::temp_directory_path() /
                ("tq-unit-" + std::string(info->name()) + "-" + std::to_string(processId())))
                   .string();
        std::error_code ec;
        // The name ends in the process id, which a later run may get again, so leftovers are
        // cleared first. The error code overload keeps a failed removal from throwing.
        fs::remove_all(fs::u8path(base), ec);
        documents = join({base, "docs"});
        fs::create_directories(fs::u8path(documents));
        tq::platform().documentsFolder = [](char *out) {
            return tq::copyWhole(out, tq::kMaxPath, documents.c_str()) ? 1 : 0;
        };
        moduleFile = join({base, "app", "client.dll"});
        fs::create_directories(fs::u8path(join({base, "app", "lumo"})));
        tq::platform().moduleFilePath = [](void *, char *out, int size) {
            return tq::copyWhole(out, size_t(size), moduleFile.c_str()) ? int(moduleFile.size()) : 0;
        };
        // The hooks above come first, so paths asked for from here on resolve inside the test's
        // folder.
        ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
        ASSERT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
        myClips = join({documents, "lumo", "myclips", "ann"});
    }
    void TearDown() override {
        setDialogProcs(TQHostGetOps, TQHostSetOps, nullptr, nullptr);
        // The manager closes while the hooks still stand, and the folder goes last, after the
        // platform is restored.
        CloseSessionManager();
        tq::restoreDefaultPlatform();
        std::error_code ec;
        fs::remove_all(fs::u8path(base), ec);
    }

    std::string base;
    std::string myClips;
    // Static because the platform hooks are lambdas without captures, which can't reach the
    // fixture object. SetUp assigns both again for each test.
    static inline std::string documents, moduleFile;
};

// The user confirms a name in the save dialog; another instance may save under the same name while the
// clip is being copied.
TEST_F(Instances, ASaveToAFreeNameNeverReplacesWhatAppearsMeanwhile) {
    // Static for the same reason: the dialog and copy hooks below capture nothing.
    static std::string chosen, theirs;
    chosen = join({myClips, "ann 1.mov"});
    setDialogProcs(
        TQHostGetOps, TQHostSetOps,
        [](void *, TQFileDialog *d) {
            std::strcpy(d->file, chosen.c_str());
            return int32_t(1);
        },
        nullptr);
    // The other instance's save lands as this one's copy begins.
    static int (*realCopy)(const char *, const char *, int);
    // Holds the function that was installed before the hook, so that the hook can forward to it
    // instead of calling itself.
    realCopy = tq::platform().copyFile;
    tq::platform().copyFile = [](const char *from, const char *to, int failIfExists) {
        // Writing here puts the rival file in place after the library has chosen its failIfExists
        // flag, which is passed on unchanged. For "a name taken meanwhile" the name is free when
        // the dialog closes, "theirs" lands at the target, the real copy refuses, and the save
        // ends in kTQErrorFailure.
        if (!theirs.empty()) writeFile(to, theirs);
        return realCopy(from, to, failIfExists);
    };
    const std::string clip = join({base, "clip.mov"});
    writeFile(clip, "mine");
    struct Case {
        const char *name;
        const char *before;   // what stands under the chosen name when the dialog closes
        const char *meantime; // what the other instance saves there during the copy
        const char *after;
        int32_t error;
    } const cases[] = {
        {"a free name", nullptr, nullptr, "mine", kTQErrorSuccess},
        {"a name taken meanwhile", nullptr, "theirs", "theirs", kTQErrorFailure},
        {"a file the user chose to replace", "old", nullptr, "mine", kTQErrorSuccess},
    };
    for (const auto &c : cases) {
        std::error_code ec;
        fs::remove(fs::u8path(chosen), ec);
        if (c.before) writeFile(chosen, c.before);
        // An empty string switches the rival save off for this case.
        theirs = c.meantime ? c.meantime : "";
        // Overwrites the code left by the previous case, so a save that sets no error can't pass
        // on a stale one.
        tq::setLastError(99);
        TQSaveFileToMyClips(1, clip.c_str(), 0);
        EXPECT_EQ(tq::lastError(), c.error) << c.name;
        EXPECT_EQ(readFile(chosen), c.after) << c.name;
        EXPECT_EQ(entries(myClips), std::vector<std::string>{"ann 1.mov"})
            << c.name << ": no temporary is left";
    }
}

// The second process of the sweep test: it writes a file and builds a temporary folder beside an
// archive's name in TQ_WRITER_FOLDER, says so, and finishes both only when told.
TEST(TemporaryWriter, Child) {
    const char *folder = std::getenv("TQ_WRITER_FOLDER");
    const char *signals = std::getenv("TQ_WRITER_SIGNALS");
    const char *id = std::getenv("TQ_WRITER_ID");
    // In an ordinary run of the suite these variables are unset and the test skips. An empty
    // folder name counts as unset.
    if (!folder || !*folder || !signals || !id) GTEST_SKIP() << "the second process of the sweep test";
    const std::string written = join({folder, std::string("written-") + id + ".mov"});
    const std::string archive = join({folder, std::string("archive-") + id + ".tqsession"});
    tq::File *file = tq::platform().openFile(written.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(tq::platform().writeFile(file, "whole", 5), 5u);
    ASSERT_EQ(tq::platform().flushFile(file), 1);
    char temporary[tq::kMaxPath];
    // Fills in the folder's path and returns the hold that marks it as in use. The hold has to
    // outlive the move below.
    tq::TemporaryFolder *hold = tq::platform().makeTemporaryFolder(temporary, archive.c_str());
    ASSERT_NE(hold, nullptr);
    writeFile(join({temporary, "readme.html"}), "page");
    // Sent last, once both temporaries exist, because the parent lists the folder as soon as this
    // file appears.
    writeFile(join({signals, std::string("ready-") + id}), "");
    ASSERT_TRUE(waitForFile(join({signals, std::string("go-") + id})));
    EXPECT_EQ(tq::platform().closeFile(file), 1);
    EXPECT_EQ(tq::platform().moveFile(temporary, archive.c_str()), 1);
    // Released after the move: let go earlier, the folder would stand unheld under its temporary
    // name, where a sweep could take it.
    tq::platform().releaseTemporaryFolder(hold);
}

// One writer is killed midway, another runs on; this process writes a file of its own meanwhile.
TEST_F(Instances, ASweepRemovesWhatAKilledWriterLeftAndKeepsWhatARunningOneHolds) {
    // The signal files live outside the swept folder, so they never show up in its listings.
    const std::string folder = join({base, "clips"}), signals = join({base, "signals"});
    fs::create_directories(fs::u8path(folder));
    fs::create_directories(fs::u8path(signals));
    // Names like the library's own that are none of them: the user's, and they stay.
    for (const char *name :
         {".tq0123abc.tmp", ".TQ0123ABCD.tmp", ".tq0123abcd.tmp.old", "~0123abcd", "tq0123abcd"})
        writeFile(join({folder, name}), "the user's");
    fs::create_directories(fs::u8path(join({folder, ".tq89abcdef.tmp"})));
    writeFile(join({folder, ".tq89abcdef.tmp", "inside"}), "the user's");

    // Starts a child with the given id and returns once it has reported ready, so a listing taken
    // next includes its temporaries.
    auto startWriter = [&](ChildProcess &child, const char *id) {
        setEnvironment("TQ_WRITER_FOLDER", folder.c_str());
        setEnvironment("TQ_WRITER_SIGNALS", signals.c_str());
        setEnvironment("TQ_WRITER_ID", id);
        bool started = child.start({ownProgram(), "--gtest_filter=TemporaryWriter.Child"});
        // Cleared so that TemporaryWriter.Child skips if it also runs in this process.
        setEnvironment("TQ_WRITER_FOLDER", nullptr);
        return started && waitForFile(join({signals, std::string("ready-") + id}));
    };
    const std::vector<std::string> before = entries(folder);
    ChildProcess killed, running;
    ASSERT_TRUE(startWriter(killed, "k"));
    // Taken before the second writer starts, so the difference from `before` is what the first
    // writer alone created.
    const std::vector<std::string> withKilled = entries(folder);
    ASSERT_TRUE(startWriter(running, "r"));
    tq::File *own = tq::platform().openFile(join({folder, "own.mov"}).c_str(), "wb");
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(tq::platform().writeFile(own, "mine", 4), 4u);
    const std::vector<std::string> withAll = entries(folder);
    killed.kill();
    std::vector<std::string> left, expected;
    // Both lists must be sorted for set_difference, so this relies on the order in which entries()
    // returns names.
    std::set_difference(withKilled.begin(), withKilled.end(), before.begin(), before.end(),
                        std::back_inserter(left));
    EXPECT_EQ(left.size(), 3u) << "the killed writer's file, folder and the folder's hold";
    // Links in the killed writer's folder go as links, never followed: what they name stays.
    const std::string outside = join({base, "outside"});
    fs::create_directories(fs::u8path(join({outside, "inner"})));
    writeFile(join({outside, "inner", "keep.mov"}), "outside");
    bool linked = false;
    for (const std::string &name : left) {
        // Of the three leftovers, the links can be planted only in the folder.
        if (!fs::is_directory(fs::u8path(join({folder, name})))) continue;
        // True only when both links were made. Without links the sweep is still checked, just not
        // against following them.
        linked = createFolderLink(join({folder, name, "outside"}), outside) &&
                 createFileLink(join({folder, name, "dangling.mov"}), join({base, "nothing here"}));
    }

    // Runs while the second writer and this process's own file are both still open, so their
    // temporaries must survive.
    ASSERT_EQ(tq::platform().sweepTemporaries(folder.c_str()), 1);
    if (linked) {
        EXPECT_EQ(readFile(join({outside, "inner", "keep.mov"})), "outside") << "a link was followed";
    }
    std::set_difference(withAll.begin(), withAll.end(), left.begin(), left.end(),
                        std::back_inserter(expected));
    EXPECT_EQ(entries(folder), expected) << "only what the killed writer left is gone";

    writeFile(join({signals, "go-r"}), "");
    // The child's exit code is 0 only if its own checks passed as well.
    EXPECT_EQ(running.wait(), 0);
    EXPECT_EQ(readFile(join({folder, "written-r.mov"})), "whole");
    EXPECT_EQ(readFile(join({folder, "archive-r.tqsession", "readme.html"})), "page");
    // Closing gives the file its final name, own.mov, which the last listing expects.
    EXPECT_EQ(tq::platform().closeFile(own), 1);
    ASSERT_EQ(tq::platform().sweepTemporaries(folder.c_str()), 1);
    expected = before;
    for (const char *name : {"archive-r.tqsession", "own.mov", "written-r.mov"})
        expected.push_back(name);
    // Appending breaks the order: "~0123abcd" from `before` sorts after "written-r.mov" but stands
    // ahead of it here.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(folder), expected) << "what the finished writers published, and the user's";
}

} // namespace
