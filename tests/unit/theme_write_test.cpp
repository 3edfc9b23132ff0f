// SPDX-License-Identifier: MIT
// Theme writing when the disk refuses the bytes: the library in this process, its folders moved into a
// scratch folder through the platform table, and the theme file swapped for a stream that takes no
// writes, as a full disk behaves.
#include "platform/platform.h"
#include "support/faults.h"
#include "tqsessionmanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class ThemeWrites : public ::testing::Test {
  protected:
    static inline std::string base, moduleFile, documents, readOnly;
    static inline tq::File *(*realOpen)(const char *, const char *) = nullptr;

    static int copyOut(const std::string &text, char *out, int size) {
        if (text.size() + 1 > size_t(size)) return 0;
        std::memcpy(out, text.c_str(), text.size() + 1);
        return int(text.size());
    }
    static tq::File *noWrites(const char *path, const char *mode) {
        return mode[0] == 'w' ? realOpen(readOnly.c_str(), "r") : realOpen(path, mode);
    }

    void SetUp() override {
        base = (fs::temp_directory_path() / ("tq-unit-themes-" + std::to_string(std::random_device{}())))
                   .string();
        fs::create_directories(fs::path(base) / "app" / "lumo");
        fs::create_directories(fs::path(base) / "docs");
        moduleFile = (fs::path(base) / "app" / "library").string();
        documents = (fs::path(base) / "docs").string();
        readOnly = (fs::path(base) / "scratch").string();
        {
            std::FILE *f = std::fopen(readOnly.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
        }
        tq::platform().moduleFilePath = [](void *, char *out, int size) {
            return copyOut(moduleFile, out, size);
        };
        tq::platform().documentsFolder = [](char *out) {
            return copyOut(documents, out, tq::kMaxPath) ? 1 : 0;
        };
        realOpen = tq::platform().openFile;
        ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
        ASSERT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    }
    void TearDown() override {
        CloseSessionManager();
        tq::restoreDefaultPlatform();
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

TEST_F(ThemeWrites, AWriteThatTheDiskRefusesIsReported) {
    ASSERT_EQ(TQCreateDefaultMovieTheme(1, "blue", "waves"), 1);
    tq::platform().openFile = noWrites;
    EXPECT_EQ(TQSetDefaultMovieTheme(1, "red", "sky"), 0);
    EXPECT_EQ(TQCreateDefaultMovieTheme(1, "red", "sky"), 0);
}

TEST_F(ThemeWrites, AWriteCutShortKeepsTheEarlierTheme) {
    ASSERT_EQ(TQCreateDefaultMovieTheme(1, "blue", "waves"), 1);
    char first[260], second[260];
    // The disk fills up in each of the writes in turn, two bytes into it.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        {
            tqtest::ShortWrite full(n, 2);
            EXPECT_EQ(TQSetDefaultMovieTheme(1, "crimson", "skies"), 0);
            ASSERT_TRUE(full.tripped());
        }
        ASSERT_EQ(TQGetDefaultMovieTheme(1, first, second), 1);
        EXPECT_STREQ(first, "blue");
        EXPECT_STREQ(second, "waves");
    }
}

} // namespace
