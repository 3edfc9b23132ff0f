// SPDX-License-Identifier: MIT
// Files that are not what they seem, made for real: a pipe where the library reads a file, a link where
// it writes one. A pipe fails at once instead of holding the host until a writer comes; a link at a name
// the library writes is never followed out of its folder.
#include "support/host_fixture.h"
#include "support/os_files.h"

#include <string>

using namespace tqtest;

namespace {

class OddFiles : public StartedHostTest {};

TEST_F(OddFiles, APipeInAFilesPlaceFailsWithoutWaiting) {
    const std::string config = join({moduleLumo(), "resources", "tqconfig.xml"});
    fs::remove(fs::u8path(config));
    if (!createPipe(config)) GTEST_SKIP() << "no named pipes in folders here";
    EXPECT_EQ(tq.InitializeXmlConfigModule(), 0);
    ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    char destination[260] = {0};
    EXPECT_EQ(tq.TQCopyFileToLiveDir(1, config.c_str(), destination, nullptr), 0) << "as a clip to copy";
    EXPECT_FALSE(exists(destination));
}

TEST_F(OddFiles, TheDefaultPictureIsNeverWrittenThroughALink) {
    const std::string folder = join({documentsLumo(), "myclips", "ann"}),
                      outside = join({root, "outside.jpg"});
    fs::create_directories(fs::u8path(folder));
    if (!createFileLink(join({folder, "KAVOPicture.jpg"}), outside)) GTEST_SKIP() << "no symbolic links here";
    tq.TQCreateSession(1, 0, 0, "ann", "bob");
    EXPECT_FALSE(exists(outside));
}

} // namespace
