// SPDX-License-Identifier: MIT
// The platform services keep one contract on every platform: the results of the Windows calls they are
// named after, on real folders and files.
#include "platform/entry.h"
#include "api/module_state.h"
#include "platform/native_files.h"
#include "platform/platform.h"
#include "resources/string_ids.h"
#include "support/faults.h"
#include "support/library.h"
#include "support/os_files.h"
#include "support/process.h"
#include "support/temporaries.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using tq::FindData;
using tq::FindHandle;
using tq::platform;

class Platform : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        dir = fs::temp_directory_path() / ("tq-platform-" + std::to_string(random()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A path inside the test's folder, with the library's separator.
    std::string at(const std::string &name) const { return dir.string() + tq::kSeparator + name; }
    static void write(const std::string &path, const std::string &content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::string &path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // The bytes of a clip of `size` bytes, none of them repeating for long.
    static std::string clipBytes(size_t size) {
        std::string content(size, 0);
        for (size_t i = 0; i < size; ++i)
            content[i] = char(i * 2654435761u >> 24);
        return content;
    }

    // Every name in the test's folder, hidden ones included: a failed write leaves no temporary file.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto &e : fs::directory_iterator(dir))
            out.insert(e.path().filename().string());
        return out;
    }

    fs::path dir;
};

TEST_F(Platform, FoldersAndFilesAnswerAsTheWindowsCalls) {
    const std::string folder = at("sub"), file = at("a.mov"), other = at("b.mov");
    EXPECT_TRUE(platform().createDirectory(folder.c_str()));
    EXPECT_FALSE(platform().createDirectory(folder.c_str())) << "an existing folder is not created again";
    EXPECT_FALSE(platform().createDirectory((at("missing") + tq::kSeparator + "x").c_str()))
        << "one level at a time";
    EXPECT_TRUE(platform().pathExists(folder.c_str()));
    EXPECT_FALSE(platform().pathExists(at("missing").c_str()));

    write(file, "first");
    write(other, "second");
    EXPECT_FALSE(platform().deleteFile(folder.c_str())) << "DeleteFileA removes files only";
    EXPECT_FALSE(platform().copyFile(file.c_str(), other.c_str(), 1)) << "fail if exists";
    EXPECT_EQ("second", read(other));
    EXPECT_TRUE(platform().copyFile(file.c_str(), other.c_str(), 0));
    EXPECT_EQ("first", read(other));
    EXPECT_FALSE(platform().copyFile(at("missing").c_str(), other.c_str(), 0));
    EXPECT_FALSE(platform().moveFile(file.c_str(), other.c_str())) << "MoveFileA never replaces";
    EXPECT_TRUE(platform().moveFile(file.c_str(), (folder + tq::kSeparator + "a.mov").c_str()));
    EXPECT_FALSE(platform().pathExists(file.c_str()));

    EXPECT_FALSE(platform().removeDirectory(folder.c_str())) << "a folder with a file in it stays";
    EXPECT_TRUE(platform().deleteFile((folder + tq::kSeparator + "a.mov").c_str()));
    EXPECT_TRUE(platform().removeDirectory(folder.c_str()));
    EXPECT_TRUE(platform().deleteFile(other.c_str()));
    EXPECT_FALSE(platform().deleteFile(other.c_str()));
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Platform, TextModeFilesOpenWithTheRuntimeModes) {
    tq::File *f = platform().openFile(at("page.html").c_str(), "wt");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(tq::writeText(f, "line\nsecond\r\n"));
    const std::string onDisk = std::string("line") + tq::kTextLineBreak + "second\r" + tq::kTextLineBreak;
    EXPECT_EQ(platform().fileSize(f), int64_t(onDisk.size()));
    EXPECT_FALSE(fs::exists(at("page.html"))) << "a file being written has no name yet";
    EXPECT_TRUE(platform().closeFile(f));
    EXPECT_EQ(onDisk, read(at("page.html")));
    f = platform().openFile(at("page.html").c_str(), "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(platform().fileSize(f), int64_t(onDisk.size()));
    char line[32] = {0};
    EXPECT_EQ(platform().readFile(f, line, sizeof line), 13);
    EXPECT_EQ(platform().readFile(f, line + 13, 1), 0) << "at the end";
    EXPECT_TRUE(platform().closeFile(f));
    EXPECT_STREQ("line\nsecond\r\n", line) << "text mode reads back what it wrote";
    EXPECT_EQ(platform().openFile(at("missing").c_str(), "rb"), nullptr);
    // The Windows runtime opens no folder as a file, for reading or writing.
    fs::create_directories(dir / "folder");
    for (const char *mode : {"rb", "rt", "r+b"})
        EXPECT_EQ(platform().openFile(at("folder").c_str(), mode), nullptr) << mode;
}

// A write that fails anywhere (the disk full midway, a short write, a writer that gives up) leaves the
// previous file as it was and nothing else behind.
TEST_F(Platform, AWrittenFileAppearsWholeOrNotAtAll) {
    const std::string file = at("themes.cfg");
    const std::string big(3 << 20, 'n');
    struct Case {
        const char *name;
        long long diskLimit; // 0: none
        int shortWrite;      // the write that is cut short, 0: none
        bool giveUp;
    } const cases[] = {
        {"the disk fills up", 1 << 20, 0, false},
        {"the first write is cut short", 0, 1, false},
        {"the second write fails", 0, 2, false},
        {"the writer gives up", 0, 0, true},
    };
    for (const Case &c : cases) {
        write(file, "old");
        tqtest::FileSizeLimit disk(c.diskLimit ? c.diskLimit : -1);
        if (c.diskLimit && !disk.active()) continue; // no such limit on this system
        tqtest::ShortWrite cut(c.shortWrite, 5);
        tq::File *f = platform().openFile(file.c_str(), "wb");
        ASSERT_NE(f, nullptr) << c.name;
        platform().writeFile(f, "first", 5);
        platform().writeFile(f, big.data(), big.size());
        if (c.giveUp)
            platform().discardFile(f);
        else
            EXPECT_FALSE(platform().closeFile(f)) << c.name;
        EXPECT_EQ("old", read(file)) << c.name;
        EXPECT_EQ(std::set<std::string>{"themes.cfg"}, names()) << c.name;
    }
    EXPECT_TRUE(tq::writeWholeFile(file.c_str(), big.data(), big.size(), "wb"));
    EXPECT_EQ(big, read(file));
    // Nothing that is not a plain file is written over.
    fs::create_directories(dir / "folder");
    EXPECT_EQ(nullptr, platform().openFile(at("folder").c_str(), "wb"));
    EXPECT_EQ(nullptr, platform().openFile(file.c_str(), "ab")) << "no appending";
}

// A file the library writes never goes through a link at its name, dangling or not: the link itself is
// replaced, and what it names is neither created nor changed. A copy that may not replace fails on it.
TEST_F(Platform, AWriteReplacesALinkNeverWhatItNames) {
    const std::string outside = at("outside"), kept = at("kept"), clip = at("clip.mov");
    write(kept, "kept");
    write(clip, "clip");
    if (!tqtest::createFileLink(at("dangling"), outside) || !tqtest::createFileLink(at("live"), kept))
        GTEST_SKIP() << "no symbolic links here";
    EXPECT_FALSE(platform().copyFile(clip.c_str(), at("dangling").c_str(), 1));
    EXPECT_TRUE(fs::is_symlink(at("dangling")));
    EXPECT_TRUE(platform().copyFile(clip.c_str(), at("dangling").c_str(), 0));
    EXPECT_TRUE(tq::writeWholeFile(at("live").c_str(), "new", 3, "wb"));
    for (const char *name : {"dangling", "live"})
        EXPECT_FALSE(fs::is_symlink(at(name))) << name;
    EXPECT_EQ("clip", read(at("dangling")));
    EXPECT_EQ("new", read(at("live")));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ("kept", read(kept));
}

// A copy that fails midway leaves no part of itself, under the final name or any other, and keeps the
// file it would have replaced; one that succeeds is the whole source, however large.
TEST_F(Platform, ACopyIsWholeOrNotAtAll) {
    const std::string content = clipBytes(5 << 20);
    const std::string source = at("source.mov"), target = at("target.mov");
    write(source, content);
    write(target, "old");
    {
        tqtest::FileSizeLimit disk(1 << 20);
        if (disk.active()) {
            EXPECT_FALSE(platform().copyFile(source.c_str(), target.c_str(), 0));
            EXPECT_FALSE(platform().copyFile(source.c_str(), at("new.mov").c_str(), 1));
        }
    }
    EXPECT_EQ("old", read(target));
    EXPECT_EQ((std::set<std::string>{"source.mov", "target.mov"}), names());
    EXPECT_FALSE(platform().copyFile(source.c_str(), source.c_str(), 0)) << "onto itself";
    EXPECT_FALSE(platform().copyFile(at("").c_str(), target.c_str(), 0)) << "from a folder";
    EXPECT_EQ("old", read(target));
    EXPECT_TRUE(platform().copyFile(source.c_str(), target.c_str(), 0));
    EXPECT_EQ(content, read(target));
    EXPECT_EQ(content, read(source));
    EXPECT_EQ((std::set<std::string>{"source.mov", "target.mov"}), names());
}

// A read-only file at a copy's or a write's name is never replaced. Root passes every permission check,
// so where the suite runs as root (CI) the case runs as an unprivileged user.
TEST_F(Platform, AReadOnlyFileIsNeverReplaced) {
    const std::string source = at("source.mov"), target = at("target.mov");
    write(source, "new");
    write(target, "old");
    tqtest::openToEveryone(dir.string());
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const int refused = tqtest::asUnprivilegedUser([&] {
        int replaced = 0;
        if (platform().copyFile(source.c_str(), target.c_str(), 0)) replaced |= 1;
        if (tq::File *f = platform().openFile(target.c_str(), "wb")) {
            platform().writeFile(f, "new", 3);
            if (platform().closeFile(f)) replaced |= 2;
        }
        return replaced;
    });
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(refused, 0) << "1: the copy replaced it, 2: the write did";
    EXPECT_EQ("old", read(target));
    EXPECT_EQ((std::set<std::string>{"source.mov", "target.mov"}), names()) << "no temporary is left";
}

// The library's temporary names carry their check, and a name that a person types does not; the names
// and the hold's mark that tests plant are the library's own.
TEST(TemporaryNames, CarryTheirCheckAndMatchWhatTestsPlant) {
    for (uint32_t tag : {0u, 1u, 0x42u, 0x89abu, 0xffffu}) {
        for (bool file : {true, false}) {
            char name[32];
            ASSERT_TRUE(tq::native::temporaryName(name, sizeof name, tag, file));
            EXPECT_EQ(std::string(name), tqtest::libraryTemporaryName(uint16_t(tag), file));
            bool isFile = !file;
            EXPECT_TRUE(tq::native::isTemporaryName(name, isFile)) << name;
            EXPECT_EQ(isFile, file) << name;
        }
    }
    for (const char *name : {".tq00000042", ".tq1234abcd", ".tq1234abcd.tmp", ".tq00000000",
                             ".tq00000000.tmp", ".tqffffffff.tmp", ".tq0123abcd.tmp", ".tq89abcdef"}) {
        bool file;
        EXPECT_FALSE(tq::native::isTemporaryName(name, file)) << name;
    }
    EXPECT_EQ(std::string(tq::native::kHoldMark, tq::native::kHoldMarkSize), tqtest::kLibraryHoldMark);
}

// A copy in place (inside a held temporary folder) takes only a name that nothing holds: an existing
// file, a folder, the source itself and a link that names nothing all refuse it, untouched. It leaves
// no temporary beside it, and one that fails midway leaves nothing at its name either.
TEST_F(Platform, ACopyInPlaceTakesOnlyANewName) {
    const std::string content = clipBytes(3 << 20);
    const std::string source = at("source.mov"), taken = at("taken.mov");
    write(source, content);
    write(taken, "old");
    fs::create_directories(dir / "folder");
    bool links = tqtest::createFileLink(at("dangling"), at("outside"));
    for (const char *name : {"taken.mov", "folder", "source.mov", "dangling"}) {
        if (!links && std::strcmp(name, "dangling") == 0) continue;
        EXPECT_FALSE(platform().copyFile(source.c_str(), at(name).c_str(), tq::kCopyInPlace)) << name;
    }
    EXPECT_EQ("old", read(taken));
    EXPECT_EQ(content, read(source));
    EXPECT_FALSE(fs::exists(at("outside"))) << "the link is not followed";
    {
        tqtest::FileSizeLimit disk(1 << 20);
        if (disk.active()) {
            EXPECT_FALSE(platform().copyFile(source.c_str(), at("cut.mov").c_str(), tq::kCopyInPlace));
        }
    }
    EXPECT_FALSE(fs::exists(at("cut.mov"))) << "a copy that failed midway is removed";
    const auto before = names();
    ASSERT_TRUE(platform().copyFile(source.c_str(), at("copy.mov").c_str(), tq::kCopyInPlace));
    EXPECT_EQ(content, read(at("copy.mov")));
    auto after = before;
    after.insert("copy.mov");
    EXPECT_EQ(after, names()) << "nothing but the copy appears";
}

// A pipe in a file's place would block the open until a writer came: it fails at once instead, as a
// source to read or copy and as a name to write or copy to.
TEST_F(Platform, APipeIsNoFile) {
    const std::string pipe = at("tqconfig.xml"), clip = at("clip.mov");
    if (!tqtest::createPipe(pipe)) GTEST_SKIP() << "no named pipes in folders here";
    write(clip, "clip");
    for (const char *mode : {"rb", "rt", "wb"})
        EXPECT_EQ(nullptr, platform().openFile(pipe.c_str(), mode)) << mode;
    EXPECT_FALSE(platform().copyFile(pipe.c_str(), at("copy.mov").c_str(), 0));
    EXPECT_FALSE(platform().copyFile(clip.c_str(), pipe.c_str(), 0));
    EXPECT_EQ((std::set<std::string>{"clip.mov", "tqconfig.xml"}), names());
}

// Where the system keeps no documents folder of its own, the user's folder list names it: the last
// absolute or $HOME line counts, and a list that names none, or is no file, leaves ~/Documents.
TEST_F(Platform, DocumentsFolderFollowsTheUsersFolderList) {
    if (tq::kSeparator != '/') GTEST_SKIP() << "the system names the documents folder itself";
    const std::string home = at("home"), config = at("config"), list = config + "/user-dirs.dirs";
    fs::create_directories(config);
    const char *names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i)
        if ((had[i] = std::getenv(names[i]) != nullptr)) saved[i] = std::getenv(names[i]);
    tqtest::setEnvironment("HOME", home.c_str());
    tqtest::setEnvironment("XDG_CONFIG_HOME", config.c_str());
    tqtest::setEnvironment("XDG_DOCUMENTS_DIR", nullptr);
    struct Case {
        const char *name;
        std::string list; // empty: no list; "|": a pipe in its place
        std::string documents;
    } const cases[] = {
        {"no list", "", home + "/Documents"},
        {"$HOME form", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", home + "/Docs"},
        {"the last line counts, CR LF, a trailing separator",
         "XDG_DOCUMENTS_DIR=\"/nowhere\"\r\n  XDG_DOCUMENTS_DIR=\"" + at("abs") + "/\"\r\n", at("abs")},
        {"a relative name is no folder", "XDG_DOCUMENTS_DIR=Docs\n", home + "/Documents"},
        {"too long a name", "XDG_DOCUMENTS_DIR=\"/" + std::string(300, 'x') + "\"\n", home + "/Documents"},
        {"a pipe", "|", home + "/Documents"},
    };
    for (const Case &c : cases) {
        fs::remove(list);
        if (c.list == "|") {
            if (!tqtest::createPipe(list)) continue;
        } else if (!c.list.empty()) {
            write(list, c.list);
        }
        char out[tq::kMaxPath] = {0};
        EXPECT_EQ(1, tq::defaultPlatform().documentsFolder(out)) << c.name;
        EXPECT_EQ(c.documents, out) << c.name;
        EXPECT_TRUE(fs::is_directory(c.documents)) << c.name;
    }
    for (int i = 0; i < 3; ++i)
        tqtest::setEnvironment(names[i], had[i] ? saved[i].c_str() : nullptr);
}

TEST_F(Platform, SearchReportsEveryEntryWithItsKind) {
    fs::create_directories(dir / "folder");
    write(at("clip.mov"), "12345");
    FindData data{};
    FindHandle h = platform().findFirst(at("*").c_str(), &data);
    ASSERT_NE(h, tq::kInvalidFind);
    std::set<std::string> names;
    do {
        names.insert(data.name);
        bool folder = (data.attributes & tq::kAttrDirectory) != 0;
        if (std::strcmp(data.name, "clip.mov") == 0) {
            EXPECT_FALSE(folder);
        }
        if (std::strcmp(data.name, "folder") == 0) {
            EXPECT_TRUE(folder);
        }
    } while (platform().findNext(h, &data));
    platform().findClose(h);
    EXPECT_EQ((std::set<std::string>{".", "..", "clip.mov", "folder"}), names);

    // A search for one named entry finds it and nothing more.
    h = platform().findFirst(at("clip.mov").c_str(), &data);
    ASSERT_NE(h, tq::kInvalidFind);
    EXPECT_STREQ("clip.mov", data.name);
    EXPECT_FALSE(platform().findNext(h, &data));
    platform().findClose(h);

    EXPECT_EQ(tq::kInvalidFind, platform().findFirst(at("missing").c_str(), &data));
    EXPECT_EQ(tq::kInvalidFind, platform().findFirst((at("missing") + tq::kSeparator + "*").c_str(), &data));
    platform().findClose(tq::kInvalidFind); // closing the invalid handle does nothing
}

int format(char *out, size_t size, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = platform().formatV(out, size, fmt, args);
    va_end(args);
    return n;
}

TEST_F(Platform, FormattingCutsAtTheBufferAndAt1024Bytes) {
    char out[2048];
    EXPECT_EQ(12, format(out, sizeof out, "%s and %d", "ann", 1234));
    EXPECT_STREQ("ann and 1234", out);
    EXPECT_EQ(3, format(out, 4, "%s", "abcdef"));
    EXPECT_STREQ("abc", out);
    std::string longText(3000, 'x');
    EXPECT_EQ(1023, format(out, 1024, "%s", longText.c_str()));
    EXPECT_EQ(1023u, std::strlen(out));
    EXPECT_EQ(0, format(out, sizeof out, nullptr));
    EXPECT_STREQ("", out);
}

TEST_F(Platform, StringTableHoldsEveryTextWhole) {
    struct Entry {
        unsigned id;
        const char *text;
    } const table[] = {
#define TQ_STRING(id, name, text) {tq::name, text},
#include "resources/strings.def"
#undef TQ_STRING
    };
    ASSERT_EQ(11u, sizeof table / sizeof table[0]);
    char text[256];
    for (const Entry &e : table) {
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(int(std::strlen(e.text)),
                  platform().loadString(tq::moduleInstance(), e.id, text, sizeof text))
            << e.id;
        EXPECT_STREQ(e.text, text) << e.id;
    }
    EXPECT_EQ(5, platform().loadString(tq::moduleInstance(), tq::kTextDeletingClip, text, 6))
        << "a short buffer cuts the text";
    EXPECT_STREQ("Delet", text);
    EXPECT_EQ(0, platform().loadString(tq::moduleInstance(), 12, text, sizeof text));
    EXPECT_STREQ("", text);
}

TEST_F(Platform, ModuleFileIsThisProgramAndACutPathFails) {
    char path[tq::kMaxPath];
    int n = tq::defaultPlatform().moduleFilePath(tq::moduleInstance(), path, sizeof path);
    ASSERT_GT(n, 0);
    EXPECT_EQ(size_t(n), std::strlen(path));
    EXPECT_TRUE(platform().pathExists(path));
    EXPECT_NE(nullptr, std::strrchr(path, tq::kSeparator)) << path;
    EXPECT_EQ(0, tq::defaultPlatform().moduleFilePath(tq::moduleInstance(), path, n));
}

TEST_F(Platform, ClockAndCalendar) {
    tq::LocalTime t{};
    platform().localTime(&t);
    EXPECT_GE(t.year, 2000);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31) << t.month << "/" << t.day;
    EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
                t.second < 62);
    char text[64];
    EXPECT_GT(platform().localeDate(text, sizeof text), 0);
    EXPECT_GT(platform().localeTime(text, sizeof text), 0);
    EXPECT_EQ(int(std::strlen(text)), platform().localeTime(text, sizeof text));
    uint32_t a = platform().clockMilliseconds(), b = platform().clockMilliseconds();
    EXPECT_LT(uint32_t(b - a), 60000u) << "a counter of milliseconds, read twice in a row";
}

} // namespace
