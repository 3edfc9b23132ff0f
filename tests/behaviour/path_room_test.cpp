// SPDX-License-Identifier: MIT
// Installs deep enough that a folder of the library's tree still fits but a file in it would make a
// path longer than 259 characters: the file is refused, and no longer path is made.
#include "support/host_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace tqtest;

namespace {

class DeepInstall : public HostTest {
  protected:
    void TearDown() override {
        tq.CloseSessionManager();
        HostTest::TearDown();
    }

    // The library's own view of a folder may differ from the test's (a drive prefix under Wine).
    size_t kavoLength() {
        char kavo[260];
        return tq.TQGetKAVOMovieClipFolderName(kavo) ? std::strlen(kavo) : 0;
    }

    // Moves the install so that the library names its house-clips folder with exactly `length`
    // characters, loads it from there and starts it.
    void installWithKavoFolderOf(size_t length) {
        size_t now = kavoLength();
        ASSERT_GT(now, 0u);
        ASSERT_GE(length, now + 2);
        // Each deeper folder adds a separator and its name; names stay far below any limit of one name.
        size_t extra = length - now;
        std::string deeper = root;
        while (extra > 0) {
            size_t name = std::min<size_t>(extra - 1, 100);
            if (extra - (name + 1) == 1) --name; // a lone separator cannot follow
            deeper = join({deeper, std::string(name, 'd')});
            extra -= name + 1;
        }
        tq.unload();
        std::string app = join({deeper, "app"});
        // The copy lies deeper than the library's own calls reach.
        fs::create_directories(fs::u8path(deepPath(app)));
        fs::copy(fs::u8path(appDir), fs::u8path(deepPath(app)), fs::copy_options::recursive);
        appDir = app;
        std::string error;
        ASSERT_TRUE(tq.load(join({appDir, TQ_LIBRARY_FILE}), &error)) << error;
        ASSERT_EQ(kavoLength(), length);
        ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    }
};

TEST_F(DeepInstall, NoRoomForThemesCfg) {
    // ".../lumo/funclips/kavo" and ".../lumo/funclips/<user>" share all but the last name, and
    // "<sep>themes.cfg" takes 11 characters: a user of 17 characters leaves a path of exactly 259.
    installWithKavoFolderOf(235);
    const std::string fits(17, 'f'), over(18, 'o');
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, fits.c_str(), "bob"), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(2, 0, 0, over.c_str(), "bob"), kTQErrorSuccess);

    char first[260], second[260];
    EXPECT_EQ(tq.TQCreateDefaultMovieTheme(1, "blue", "waves"), 1);
    EXPECT_EQ(tq.TQGetDefaultMovieTheme(1, first, second), 1);

    const std::string settings = join({moduleLumo(), "funclips", over});
    EXPECT_EQ(tq.TQCreateDefaultMovieTheme(2, "blue", "waves"), 0);
    EXPECT_TRUE(isDirectory(settings)) << "the folder itself fits";
    EXPECT_TRUE(entries(settings).empty());
    EXPECT_EQ(tq.TQSetDefaultMovieTheme(2, "blue", "waves"), 0);
    EXPECT_EQ(tq.TQGetDefaultMovieTheme(2, first, second), 0);
}

TEST_F(DeepInstall, NoRoomForTheInstalledPicture) {
    // The resources folder is 4 characters shorter than the house-clips folder, and
    // "<sep>KAVOPicture.jpg" takes 16: at 248 the picture's path is 260 characters.
    installWithKavoFolderOf(248);
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    const std::string myClips = join({documentsLumo(), "myclips", "ann"});
    EXPECT_TRUE(isDirectory(myClips));
    EXPECT_FALSE(exists(join({myClips, "KAVOPicture.jpg"})));
}

} // namespace
