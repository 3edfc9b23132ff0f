// SPDX-License-Identifier: MIT
// What a killed process left of the library's temporaries (a file being written, an archive being
// built) goes when its folder is next made sure of; entries of the user's that merely look alike stay.
#include "support/host_fixture.h"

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
        {{join({documentsLumo(), "myclips", "ann"})},
         [this] {
             char folder[260];
             EXPECT_EQ(tq.TQGetMyClipsFolderName(1, folder), 1);
         }},
        // The session's live folders are made sure of once, at their first need.
        {{join({live, "ann"}), join({live, "bob"})},
         [this] { EXPECT_NE(tq.TQCreateNewFileName(1, "mov"), nullptr); }},
        {{join({moduleLumo(), "funclips", "ann"})},
         [this] { EXPECT_EQ(tq.TQCreateDefaultMovieTheme(1, "blue", "waves"), 1); }},
    };
    for (const auto &c : cases) {
        std::vector<std::vector<std::string>> kept;
        for (const std::string &folder : c.folders) {
            fs::create_directories(fs::u8path(folder));
            kept.push_back(entries(folder));
            // No process holds these: their writers are gone.
            writeFile(join({folder, ".tq0123abcd.tmp"}), "half a copy");
            fs::create_directories(fs::u8path(join({folder, ".tq89abcdef", "bob"})));
            writeFile(join({folder, ".tq89abcdef", "bob", "clip.mov"}), "half an archive");
            for (const char *name : {".tq0123abc.tmp", "~0123abcd"}) {
                writeFile(join({folder, name}), "the user's");
                kept.back().push_back(name);
            }
        }
        c.makeSure();
        for (size_t i = 0; i < c.folders.size(); ++i) {
            std::vector<std::string> left = entries(c.folders[i]);
            for (const std::string &name : kept[i])
                EXPECT_NE(std::find(left.begin(), left.end(), name), left.end())
                    << c.folders[i] << ": " << name;
            for (const char *name : {".tq0123abcd.tmp", ".tq89abcdef"})
                EXPECT_EQ(std::find(left.begin(), left.end(), name), left.end())
                    << c.folders[i] << ": " << name;
        }
    }
}

} // namespace
