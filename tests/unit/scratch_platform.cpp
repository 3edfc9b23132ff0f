// SPDX-License-Identifier: MIT
// Every unit test starts from a platform whose documents folder and module file lie in a fresh folder of
// this run's own, so that no test, whatever it forgets to replace, writes into the real home folder or
// next to the test program. Tests that mean the real services call them through defaultPlatform().
#include "platform/platform.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::string g_documents;
std::string g_moduleFile;

int copyOut(const std::string &text, char *out, size_t size) {
    if (text.size() >= size) return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return int(text.size());
}

class ScratchPlatform : public ::testing::Environment {
  public:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tq-unit-scratch-" + std::to_string(tqtest::processId()));
        std::error_code ec;
        fs::remove_all(root_, ec);
        fs::create_directories(root_ / "documents");
        fs::create_directories(root_ / "app");
        g_documents = (root_ / "documents").string();
        g_moduleFile = (root_ / "app" / "client.dll").string();
        tq::Platform p = tq::defaultPlatform();
        p.documentsFolder = [](char *out) {
            std::error_code made;
            fs::create_directories(fs::path(g_documents), made);
            return copyOut(g_documents, out, tq::kMaxPath) > 0 ? 1 : 0;
        };
        p.moduleFilePath = [](void *, char *out, int size) {
            return copyOut(g_moduleFile, out, size_t(size));
        };
        tq::setRestoredPlatform(p);
    }
    void TearDown() override {
        tq::setRestoredPlatform(tq::defaultPlatform());
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

  private:
    fs::path root_;
};

[[maybe_unused]] ::testing::Environment *const g_scratch =
    ::testing::AddGlobalTestEnvironment(new ScratchPlatform);

} // namespace
