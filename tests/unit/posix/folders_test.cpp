// SPDX-License-Identifier: MIT
// The POSIX mkdir -p on real folders, with each level's creation failed in turn through the service
// table.
#include "platform/platform.h"
#include "platform/user_data.h"
#include "support/faults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Checks that creating a folder path makes each missing level from the top down and gives 1, or
// stops at the first level that fails and gives 0. Each test works below a base folder named after
// the process id. The first test wraps the table's createDirectory to count or fail calls, while
// the fixture's own set-up and clean-up use std::filesystem and so never disturb the count.
class Folders : public ::testing::Test {
  protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("tq-folders-" + std::to_string(getpid()));
        // A process id can be used again, so a folder left by an earlier run may bear this name.
        fs::remove_all(base);
        fs::create_directories(base);
    }
    void TearDown() override {
        tq::restoreDefaultPlatform();
        fs::remove_all(base);
    }
    fs::path base;
};

TEST_F(Folders, MakesEveryMissingLevelAndStopsAtTheFirstThatFails) {
    const fs::path deepest = base / "a" / "b" / "c";
    {
        tqtest::FailNth<&tq::Platform::createDirectory> count(-1);
        EXPECT_EQ(tq::os::createFolders(deepest.c_str()), 1);
        EXPECT_EQ(count.calls(), 3) << "one creation per missing level, through the table";
        EXPECT_TRUE(fs::is_directory(deepest));
        EXPECT_EQ(tq::os::createFolders((deepest.string() + "/").c_str()), 1) << "a trailing separator";
        EXPECT_EQ(count.calls(), 3) << "a folder that stands is only looked at";
    }
    // Each level refused in turn: the call fails, the levels above it stay, nothing below it is made.
    const fs::path levels[] = {base / "x", base / "x" / "y", base / "x" / "y" / "z"};
    // With k = 2, x is made, y is refused and z is never tried, so only i = 0 satisfies i < k - 1.
    for (int k = 1; k <= 3; ++k) {
        // All three levels must be missing again, or the kth creation would no longer be level k.
        fs::remove_all(base / "x");
        tqtest::FailNth<&tq::Platform::createDirectory> fail(k);
        EXPECT_EQ(tq::os::createFolders(levels[2].c_str()), 0) << "level " << k;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fs::is_directory(levels[i]), i < k - 1) << "level " << k << ", folder " << i;
    }
}

TEST_F(Folders, RefusesWhatCannotBeAFolder) {
    std::ofstream(base / "file") << "x";
    // The run of n alone is kMaxPath long, so the path is over the limit wherever the temporary
    // folder lies.
    const std::string tooLong = base.string() + "/" + std::string(tq::kMaxPath, 'n');
    for (const std::string &path :
         {(base / "file").string(), (base / "file" / "below").string(), tooLong, std::string()})
        EXPECT_EQ(tq::os::createFolders(path.c_str()), 0) << path;
    EXPECT_EQ(tq::os::createFolders(nullptr), 0);
    EXPECT_TRUE(fs::is_regular_file(base / "file"));
}

} // namespace
