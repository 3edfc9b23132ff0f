// SPDX-License-Identifier: MIT
// The module tree is the one beside the file the library was loaded from, for as long as it is loaded:
// neither a host that changes its working folder after loading it by a relative path, nor an upgrade
// that repoints the link it was loaded through, moves the tree under the running library.
#include "support/host_fixture.h"
#include "support/os_files.h"

#include <system_error>

using namespace tqtest;

namespace {

// Two installs side by side, each with a configuration that names it.
class ModuleTree : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        base = fs::temp_directory_path() /
               ("tq-ModuleTree-" + std::string(info->name()) + "-" + std::to_string(processId()));
        std::error_code ec;
        fs::remove_all(base, ec);
        for (const char *name : {"one", "two"}) {
            fs::create_directories(base / name);
            fs::copy(fs::u8path(TQ_STAGE_DIR), base / name, fs::copy_options::recursive, ec);
            ASSERT_FALSE(ec) << "cannot stage the library: " << ec.message();
            writeFile((base / name / "lumo" / "resources" / "tqconfig.xml").string(),
                      std::string("<TQCONFIG><CONFIGURATION><BLOCK name=\"install\"><PARAMETER name=\"name\" "
                                  "value=\"") +
                          name + "\"/></BLOCK></CONFIGURATION></TQCONFIG>");
        }
        fs::create_directories(base / "home");
        prepareDocuments((base / "home").string());
        workingFolder = fs::current_path();
    }
    void TearDown() override {
        tq.unload();
        std::error_code ec;
        fs::current_path(workingFolder, ec);
        fs::remove_all(base, ec);
    }

    void load(const std::string &file) {
        std::string error;
        ASSERT_TRUE(tq.load(file, &error)) << file << ": " << error;
    }

    // The resources folder, the configuration and the folders that start-up makes all belong to the
    // install `name`, and nothing is made in the other one.
    void expectInstall(const std::string &name, const std::string &other) {
        const fs::path install = fs::canonical(base / name);
        char folder[kPathRoom] = {0};
        ASSERT_EQ(tq.TQGetResourceFolderName(folder), 1);
        EXPECT_EQ(std::string(folder), join({install.string(), "lumo", "resources"}));

        ASSERT_EQ(tq.InitializeXmlConfigModule(), 1);
        const char *loaded = tq.TQGetConfigParam("install", "name");
        EXPECT_EQ(std::string(loaded ? loaded : "<none>"), name) << "the configuration of the other install";
        tq.ReleaseXmlConfigResources();

        ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
        tq.CloseSessionManager();
        EXPECT_TRUE(isDirectory(join({install.string(), "lumo", "funclips", "kavo"})));
        EXPECT_FALSE(exists((base / other / "lumo" / "funclips").string())) << "start-up made folders there";
    }

    static constexpr size_t kPathRoom = 260;
    fs::path base, workingFolder;
    Library tq;
};

TEST_F(ModuleTree, ARelativeLoadKeepsItsTreeWhenTheWorkingFolderChanges) {
    fs::current_path(base / "one");
    load(std::string(".") + kSep + TQ_LIBRARY_FILE);
    // The other install has the same relative layout from here.
    fs::current_path(base / "two");
    expectInstall("one", "two");
}

TEST_F(ModuleTree, ALinkRepointedWhileLoadedDoesNotMoveTheTree) {
    const fs::path link = base / "current";
    const std::string file = join({link.string(), TQ_LIBRARY_FILE});
    // A system may report a link made that it never made (Wine does): only one that leads there counts.
    if (!createFolderLink(link.string(), (base / "one").string()) || !exists(file))
        GTEST_SKIP() << "no symbolic links here";
    load(file);
    // An upgrade points the link at the new install while the library runs.
    std::error_code ec;
    fs::remove(link, ec);
    ASSERT_TRUE(createFolderLink(link.string(), (base / "two").string()));
    ASSERT_EQ(fs::canonical(link), fs::canonical(base / "two"));
    expectInstall("one", "two");
}

} // namespace
