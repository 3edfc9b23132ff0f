// SPDX-License-Identifier: MIT
// An install that its user cannot write, as a system-wide one is for everyone but its owner: start-up
// and the house clips work from it, and each user's clip settings live in the user's own data folder.
// Only an unprivileged user meets such an install: root (as CI runs) reruns each test as the user nobody;
// where the user can write such a folder all the same (Windows, where a folder's read-only mark keeps
// nothing out) the test says so and is skipped.
#include "support/host_fixture.h"
#include "support/process.h"

#include <string>

using namespace tqtest;

namespace {

class SharedInstall : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        if (HasFatalFailure()) return;
        if (dropsPrivileges()) {
            rerun = rerunAsUnprivilegedUser();
            return;
        }
        funclips = join({moduleLumo(), "funclips"});
        fs::create_directories(fs::u8path(join({funclips, "kavo"})));
        lock(true);
        std::error_code ec;
        fs::path probe = fs::u8path(join({funclips, "probe"}));
        if (fs::create_directory(probe, ec)) {
            fs::remove(probe, ec);
            lock(false);
            GTEST_SKIP() << "this user can write a folder without write permission";
        }
    }
    void TearDown() override {
        if (rerun == kHere) tq.CloseSessionManager();
        lock(false);
        setEnvironment("XDG_DATA_HOME", nullptr);
        HostTest::TearDown();
    }
    void lock(bool locked) {
        std::error_code ec;
        fs::permissions(fs::u8path(funclips),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        locked ? fs::perm_options::remove : fs::perm_options::add, ec);
    }
    // Whether the test ran again as another user, who answered for it.
    bool reran() {
        if (rerun == kHere) return false;
        EXPECT_EQ(rerun, 0) << "as the user nobody";
        return true;
    }
    static constexpr int kHere = -100;
    int rerun = kHere;
    std::string funclips;
};

TEST_F(SharedInstall, ClipSettingsGoToTheUsersDataFolder) {
    if (reran()) return;
    struct Case {
        const char *dataHome; // XDG_DATA_HOME, or null for none
        std::string expected; // the data folder that takes lumo
    } const cases[] = {
        {nullptr, join({root, "home", ".local", "share"})},
        {"relative/data", join({root, "home", ".local", "share"})}, // only an absolute one counts
        {"", join({root, "home", ".local", "share"})},
        {"<root>/data", join({root, "data"})},
    };
    for (const Case &c : cases) {
        std::string dataHome = c.dataHome ? c.dataHome : "";
        if (dataHome == "<root>/data") dataHome = join({root, "data"});
        SCOPED_TRACE(dataHome);
        setEnvironment("XDG_DATA_HOME", c.dataHome ? dataHome.c_str() : nullptr);
        ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess) << "the install's fixed folders are there";
        ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
        char folder[260], first[260], second[260];
        ASSERT_EQ(tq.TQGetMyMovieClipsFolderName(1, folder), 1);
        const std::string settings = join({c.expected, "lumo", "funclips", "ann"});
        EXPECT_EQ(std::string(folder), settings);
        EXPECT_TRUE(isDirectory(join({c.expected, "lumo", "funclips"}))) << "its parents are made";
        EXPECT_FALSE(exists(settings)) << "the folder itself is made by the theme, as in the install";
        ASSERT_EQ(tq.TQCreateDefaultMovieTheme(1, "blue", "waves"), 1);
        ASSERT_EQ(tq.TQGetDefaultMovieTheme(1, first, second), 1);
        EXPECT_EQ(std::string(first) + "/" + second, "blue/waves");
        EXPECT_TRUE(exists(join({settings, "themes.cfg"})));
        EXPECT_EQ(entries(funclips), std::vector<std::string>{"kavo"})
            << "nothing is written into the install";
        tq.CloseSessionManager();
        std::error_code ec;
        fs::remove_all(fs::u8path(join({c.expected, "lumo"})), ec);
    }
}

TEST_F(SharedInstall, AFolderTheUserMayWriteInTheInstallStaysInUse) {
    if (reran()) return;
    // Made by the install's owner for this user: the settings stay where they were.
    lock(false);
    const std::string own = join({funclips, "ann"});
    fs::create_directories(fs::u8path(own));
    lock(true);
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    char folder[260];
    ASSERT_EQ(tq.TQGetMyMovieClipsFolderName(1, folder), 1);
    EXPECT_EQ(std::string(folder), own);
    EXPECT_EQ(tq.TQCreateDefaultMovieTheme(1, "blue", "waves"), 1);
    EXPECT_TRUE(exists(join({own, "themes.cfg"})));
}

} // namespace
