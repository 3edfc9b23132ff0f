// SPDX-License-Identifier: MIT
// The default movie theme through the exports: themes.cfg in the user's clip-settings folder.
#include "support/host_fixture.h"

#include <fstream>
#include <string>

using namespace tqtest;

namespace {

class Themes : public StartedHostTest {
  protected:
    void SetUp() override {
        StartedHostTest::SetUp();
        ASSERT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
        settings = join({moduleLumo(), "funclips", "ann"});
        file = join({settings, "themes.cfg"});
        // The line break that this platform's text mode writes.
        const std::string probe = join({root, "probe.txt"});
        std::ofstream(fs::u8path(probe)) << "\n";
        lineBreak = readFile(probe);
    }
    void TearDown() override { StartedHostTest::TearDown(); }
    // Reads the theme back: the result, then both buffers.
    struct Read {
        int32_t result;
        std::string first, second;
    };
    Read read(int32_t session = 1) {
        char first[260] = "", second[260] = "";
        int32_t result = tq.TQGetDefaultMovieTheme(session, first, second);
        return {result, first, second};
    }

    std::string settings, file, lineBreak;
};

TEST_F(Themes, CreateMakesTheFolderAndSetNeedsIt) {
    EXPECT_EQ(read().result, 0) << "no file yet";
    EXPECT_EQ(tq.TQSetDefaultMovieTheme(1, "blue", "waves"), 0);
    EXPECT_FALSE(exists(settings)) << "Set never creates the folder";

    EXPECT_EQ(tq.TQCreateDefaultMovieTheme(1, "blue", "waves"), 1);
    EXPECT_TRUE(isDirectory(settings));
    EXPECT_EQ(readFile(file), "blue" + lineBreak + "waves") << "no line break after the second value";

    EXPECT_EQ(tq.TQSetDefaultMovieTheme(1, "red", "sky"), 1);
    EXPECT_EQ(readFile(file), "red" + lineBreak + "sky") << "the earlier content is replaced";
    Read r = read();
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.first, "red");
    EXPECT_EQ(r.second, "sky");
}

TEST_F(Themes, RoundTrips) {
    const std::string v259(259, 'v'), v260(260, 'v');
    struct Case {
        std::string first, second;
        int32_t result;
        std::string readFirst, readSecond;
    } const cases[] = {
        {"blue", "waves", 1, "blue", "waves"},
        {"", "waves", 1, "", "waves"},
        {"blue", "", 0, "blue", ""}, // the second line is missing
        {"", "", 0, "", ""},
        {v259, "waves", 1, v259, "waves"},
        // A longer value is cut, and the second read goes on with the rest of its line.
        {v260, "waves", 1, v259, "v"},
        // A value with a line break is two lines.
        {"two\nlines", "waves", 1, "two", "lines"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.substr(0, 20) + "|" + c.second);
        ASSERT_EQ(tq.TQCreateDefaultMovieTheme(1, c.first.c_str(), c.second.c_str()), 1);
        Read r = read();
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.first, c.readFirst);
        if (c.result) {
            EXPECT_EQ(r.second, c.readSecond);
        }
    }
}

TEST_F(Themes, FilesWrittenOnEitherPlatformReadBack) {
    fs::create_directories(fs::u8path(settings));
    const std::string v258(258, 'v'), v259(259, 'v');
    struct Case {
        std::string content, first, second;
    } const cases[] = {
        {"blue\r\nwaves", "blue", "waves"},
        {"blue\nwaves", "blue", "waves"},
        {"blue\r\nwaves\r\n", "blue", "waves"},
        {v258 + "\r\nwaves", v258, "waves"}, // the carriage return takes no room from the value
        {v259 + "\r\nwaves", v259, "waves"},
        {"a\rb\r\nwaves", "a\rb", "waves"}, // a lone carriage return is part of the value
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.substr(0, 20));
        writeFile(file, c.content);
        Read r = read();
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.second, c.second);
    }
}

TEST_F(Themes, UnusableCallsTouchNothing) {
    ASSERT_EQ(tq.TQCreateDefaultMovieTheme(1, "blue", "waves"), 1);
    EXPECT_EQ(tq.TQCreateDefaultMovieTheme(1, nullptr, "x"), 0);
    EXPECT_EQ(tq.TQSetDefaultMovieTheme(1, "x", nullptr), 0);
    EXPECT_EQ(readFile(file), "blue" + lineBreak + "waves");

    EXPECT_EQ(tq.TQCreateDefaultMovieTheme(9, "a", "b"), 0);
    EXPECT_EQ(read(9).result, 0);
    char buffer[260];
    EXPECT_EQ(tq.TQGetDefaultMovieTheme(1, nullptr, buffer), 0);
    EXPECT_EQ(tq.TQGetDefaultMovieTheme(1, buffer, nullptr), 0);

    // A folder where the file should be: it cannot be opened either way.
    fs::remove(fs::u8path(file));
    fs::create_directories(fs::u8path(file));
    EXPECT_EQ(tq.TQSetDefaultMovieTheme(1, "a", "b"), 0);
    EXPECT_EQ(read().result, 0);
}

} // namespace
