// SPDX-License-Identifier: MIT
// What a killed process left of the library's temporaries (a file being written, an archive being
// built) goes when its folder is next made sure of, without following a link out of it; entries of the
// user's that merely look alike stay.
#include "support/host_fixture.h"
#include "support/os_files.h"
#include "support/temporaries.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace tqtest;

namespace {

class Temporaries : public StartedHostTest {
  protected:
    void SetUp() override {
        StartedHostTest::SetUp();
        ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    }
};

TEST_F(Temporaries, WhatADeadWriterLeftIsSweptWhereItsFolderIsMadeSureOf) {
    const std::string live = join({documentsLumo(), "live", "ann_bob.tqsession"});
    struct Case {
        std::vector<std::string> folders;
        std::function<void()> makeSure;
    } const cases[] = {
        // Each instance sweeps a folder at its first use: here the next instance's.
        {{join({documentsLumo(), "myclips", "ann"})},
         [this] {
             tq.CloseSessionManager();
             ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
             ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
             char folder[260];
             EXPECT_EQ(tq.TQGetMyClipsFolderName(1, folder), 1);
         }},
        // The session's live folders are made sure of once, at their first need.
        {{join({live, "ann"}), join({live, "bob"})},
         [this] { EXPECT_NE(tq.TQCreateNewFileName(1, "mov"), nullptr); }},
        {{join({moduleLumo(), "funclips", "ann"})},
         [this] { EXPECT_EQ(tq.TQCreateDefaultMovieTheme(1, "blue", "waves"), 1); }},
    };
    const std::string outside = join({root, "outside"});
    fs::create_directories(fs::u8path(outside));
    writeFile(join({outside, "keep.mov"}), "outside");
    const std::string deadFile = libraryTemporaryName(0x0123, true),
                      deadFolder = libraryTemporaryName(0x89ab, false);
    for (const auto &c : cases) {
        std::vector<std::vector<std::string>> kept;
        for (const std::string &folder : c.folders) {
            fs::create_directories(fs::u8path(folder));
            kept.push_back(entries(folder));
            // No process holds these: their writers are gone.
            writeFile(join({folder, deadFile}), "half a copy");
            const std::string dead = plantDeadTemporaryFolder(folder, 0x89ab);
            fs::create_directories(fs::u8path(join({dead, "bob"})));
            writeFile(join({dead, "bob", "clip.mov"}), "half an archive");
            // Links inside go as links: what they name stays.
            createFolderLink(join({dead, "bob", "outside"}), outside);
            createFileLink(join({dead, "dangling.mov"}), join({root, "nothing here"}));
            // The user's: names that merely look like the library's, a library name without its hold,
            // and one whose hold beside it is a file of the user's, without the mark.
            for (const std::string &name : {std::string(".tq0123abc.tmp"), std::string("~0123abcd"),
                                            std::string(".tq00000042.tmp"), std::string(".tq1234abcd.tmp")}) {
                writeFile(join({folder, name}), "the user's");
                kept.back().push_back(name);
            }
            const std::string unmarked = libraryTemporaryName(0x5353, true);
            writeFile(join({folder, unmarked}), "the user's");
            kept.back().push_back(unmarked);
            for (const std::string &name :
                 {std::string(".tq1234abcd"), std::string(".tq00000042"), libraryTemporaryName(0x4242, false),
                  libraryTemporaryName(0x5353, false)}) {
                fs::create_directories(fs::u8path(join({folder, name})));
                writeFile(join({folder, name, "holiday.mov"}), "the user's");
                kept.back().push_back(name);
            }
        }
        c.makeSure();
        for (size_t i = 0; i < c.folders.size(); ++i) {
            std::vector<std::string> left = entries(c.folders[i]);
            for (const std::string &name : kept[i]) {
                EXPECT_NE(std::find(left.begin(), left.end(), name), left.end())
                    << c.folders[i] << ": " << name;
                if (isDirectory(join({c.folders[i], name}))) {
                    EXPECT_EQ(readFile(join({c.folders[i], name, "holiday.mov"})), "the user's") << name;
                }
            }
            for (const std::string &name : {deadFile, deadFolder, libraryTemporaryName(0x89ab, true)})
                EXPECT_EQ(std::find(left.begin(), left.end(), name), left.end())
                    << c.folders[i] << ": " << name;
        }
        EXPECT_EQ(entries(outside), std::vector<std::string>{"keep.mov"}) << "a link was followed";
        EXPECT_EQ(readFile(join({outside, "keep.mov"})), "outside");
    }
}

} // namespace
