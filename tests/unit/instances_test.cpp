// Two instances on one documents folder: what one publishes never replaces what the other put there
// meanwhile.
#include "api/module_state.h"
#include "core/runtime.h"
#include "support/host_fixture.h"
#include "support/host_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace tqtest;

namespace {

class Instances : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        base = (fs::temp_directory_path() /
                ("tq-unit-" + std::string(info->name()) + "-" + std::to_string(processId())))
                   .string();
        std::error_code ec;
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
        ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
        ASSERT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
        myClips = join({documents, "lumo", "myclips", "ann"});
    }
    void TearDown() override {
        setDialogProcs(TQHostGetOps, TQHostSetOps, nullptr, nullptr);
        CloseSessionManager();
        tq::restoreDefaultPlatform();
        std::error_code ec;
        fs::remove_all(fs::u8path(base), ec);
    }

    std::string base;
    std::string myClips;
    static inline std::string documents, moduleFile;
};

// The user confirms a name in the save dialog; another instance may save under the same name while the
// clip is being copied.
TEST_F(Instances, ASaveToAFreeNameNeverReplacesWhatAppearsMeanwhile) {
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
    realCopy = tq::platform().copyFile;
    tq::platform().copyFile = [](const char *from, const char *to, int failIfExists) {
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
        theirs = c.meantime ? c.meantime : "";
        tq::setLastError(99);
        TQSaveFileToMyClips(1, clip.c_str(), 0);
        EXPECT_EQ(tq::lastError(), c.error) << c.name;
        EXPECT_EQ(readFile(chosen), c.after) << c.name;
        EXPECT_EQ(entries(myClips), std::vector<std::string>{"ann 1.mov"})
            << c.name << ": no temporary is left";
    }
}

} // namespace
