// SPDX-License-Identifier: MIT
// Clip storage with the platform in the test's hands: a clock it sets, documents and module folders it
// places anywhere (deep enough for the 260-character rule), and services that fail on demand.
#include "api/module_state.h"
#include "core/runtime.h"
#include "storage/live_folders.h"
#include "support/faults.h"
#include "support/host_ops.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace tq;
namespace fs = std::filesystem;

namespace {

std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto &p : parts)
        out += (out.empty() ? "" : std::string(1, kSeparator)) + p;
    return out;
}

std::string readAll(const std::string &path) {
    std::ifstream f(fs::u8path(path), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeAll(const std::string &path, const std::string &content) {
    std::ofstream(fs::u8path(path), std::ios::binary) << content;
}

class Storage : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        base = (fs::temp_directory_path() /
                ("tq-unit-" + std::string(info->name()) + "-" + std::to_string(tqtest::processId())))
                   .string();
        fs::remove_all(fs::u8path(base));
        useDocuments(join({base, "docs"}));
        moduleFile = join({base, "app", "client.dll"});
        fs::create_directories(fs::u8path(join({base, "app", "lumo"})));
        clockNow = {2004, 3, 5, 14, 7, 9};
        platform().documentsFolder = [](char *out) {
            return copyWhole(out, kMaxPath, documents.c_str()) ? 1 : 0;
        };
        platform().moduleFilePath = [](void *, char *out, int size) {
            return copyWhole(out, size_t(size), moduleFile.c_str()) ? int(moduleFile.size()) : 0;
        };
        platform().localTime = [](LocalTime *out) { *out = clockNow; };
        ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
    }
    void TearDown() override {
        CloseSessionManager();
        restoreDefaultPlatform();
        std::error_code ec;
        fs::remove_all(fs::u8path(base), ec);
    }
    static void useDocuments(const std::string &path) {
        documents = path;
        fs::create_directories(fs::u8path(path));
    }
    std::string live() const { return join({documents, "lumo", "live"}); }

    std::string base;
    static inline std::string documents, moduleFile;
    static inline LocalTime clockNow;
};

TEST_F(Storage, ModuleTreeStandsBesideTheLibrarysFile) {
    struct Case {
        std::string file, lumo; // the library's file, and the module tree's root it gives
    } const cases[] = {
        {join({"D:", "Apps", "Client", "client.dll"}), join({"D:", "Apps", "Client", "lumo"})},
        {"client.dll", "lumo"}, // no folder at all: the tree is relative
    };
    for (const auto &c : cases) {
        moduleFile = c.file;
        char resources[kMaxPath], kavo[kMaxPath], clip[kMaxPath];
        ASSERT_EQ(TQGetResourceFolderName(resources), 1) << c.file;
        EXPECT_EQ(std::string(resources), join({c.lumo, "resources"}));
        ASSERT_EQ(TQGetKAVOMovieClipFolderName(kavo), 1);
        EXPECT_EQ(std::string(kavo), join({c.lumo, "funclips", "kavo"}));
        fsMakeMovieClipFullyQualified("Birthday", "cake.mov", clip);
        EXPECT_EQ(std::string(clip), join({c.lumo, "funclips", "kavo", "Birthday", "cake.mov"}));
        EXPECT_EQ(lastError(), kTQErrorSuccess);
    }

    // A house clip's two names are each one entry of their folder: anything else would name a file
    // outside the house clips.
    for (auto [sub, file] : {std::pair{"..", "x.mov"},
                             {"a", "../../x.mov"},
                             {"a/b", "x.mov"},
                             {"a", ""},
                             {nullptr, "x.mov"},
                             {"a", nullptr},
                             {"a", "x\tb.mov"}}) {
        char clip[kMaxPath] = "untouched";
        fsMakeMovieClipFullyQualified(sub, file, clip);
        EXPECT_STREQ(clip, "") << (sub ? sub : "(null)") << " " << (file ? file : "(null)");
        EXPECT_EQ(lastError(), kTQErrorFailure);
    }

    // A library that cannot name its own file names no module folder, and the house clip is an empty text.
    tqtest::FailNth<&Platform::moduleFilePath> fail(0);
    char folder[kMaxPath] = "untouched";
    EXPECT_EQ(TQGetResourceFolderName(folder), 0);
    EXPECT_EQ(lastError(), kTQErrorFailure);
    fsMakeMovieClipFullyQualified("Birthday", "cake.mov", folder);
    EXPECT_STREQ(folder, "");
    EXPECT_EQ(lastError(), kTQErrorFailure);
}

TEST_F(Storage, PathsOf259CharactersFitAndLongerOnesAreRefused) {
    // The resources folder of exactly 259 characters, then one more.
    const std::string tail = std::string(1, kSeparator) + "client.dll";
    const size_t folderLength = 259 - std::strlen("/lumo/resources");
    char out[kMaxPath];
    moduleFile = std::string(folderLength, 'm') + tail;
    ASSERT_EQ(TQGetResourceFolderName(out), 1);
    EXPECT_EQ(std::strlen(out), 259u);
    moduleFile = std::string(folderLength + 1, 'm') + tail;
    EXPECT_EQ(TQGetResourceFolderName(out), 0);
    char clip[kMaxPath];
    fsMakeMovieClipFullyQualified("a", "b", clip);
    EXPECT_STREQ(clip, "") << "never a shorter path that names something else";

    // A new clip's path of exactly 259 characters, in a documents folder deep enough for it.
    const size_t clipTail = std::strlen("/lumo/live/ann_bob.tqsession/ann/ann-030504T140709.mov");
    auto deepDocuments = [&](size_t length) {
        std::string path = join({base, "deep"});
        while (path.size() < length) {
            size_t name = std::min<size_t>(length - path.size() - 1, 100);
            if (length - path.size() - (name + 1) == 1) --name; // a lone separator cannot follow
            path = join({path, std::string(name, 'd')});
        }
        return path;
    };
    moduleFile = join({base, "app", "client.dll"});
    for (size_t extra : {0, 1}) {
        CloseSessionManager();
        useDocuments(deepDocuments(259 - clipTail + extra));
        ASSERT_EQ(InitSessionManager(), kTQErrorSuccess) << "the fixed folders are shorter";
        ASSERT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
        const char *made = TQCreateNewFileName(1, "mov");
        if (extra == 0) {
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(std::strlen(made), 259u);
        } else {
            EXPECT_EQ(made, nullptr);
        }
    }
}

TEST_F(Storage, TimeStampsComeFromTheLocalClock) {
    ASSERT_EQ(TQCreateSession(1, 0, 0, "bob", "ann"), kTQErrorSuccess);
    const std::string local = join({live(), "bob_ann.tqsession", "bob"});
    struct Case {
        LocalTime at;
        const char *stamp;
    } const cases[] = {
        {{2004, 3, 5, 14, 7, 9}, "030504T140709"},
        {{2010, 12, 31, 23, 59, 59}, "123110T235959"},
        {{1999, 1, 2, 0, 0, 0}, "010299T000000"},
        {{2000, 10, 1, 9, 5, 0}, "100100T090500"},
    };
    for (const auto &c : cases) {
        clockNow = c.at;
        const char *made = TQCreateNewFileName(1, "mov");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(std::string(made), join({local, std::string("bob-") + c.stamp + ".mov"}));
    }

    // Many clips in one second: a name handed out before, or one that a file holds, gets the next free
    // variant, and a stamped copy never replaces another.
    clockNow = cases[0].at; // its plain name was handed out above
    const std::string stamped = join({local, "bob-030504T140709"});
    EXPECT_EQ(std::string(TQCreateNewFileName(1, "mov")), stamped + "-2.mov");
    writeAll(stamped + "-3.mov", "recorded by another client");
    EXPECT_EQ(std::string(TQCreateNewFileName(1, "mov")), stamped + "-4.mov");
    const std::string source = join({base, "source.avi"});
    char first[kMaxPath], second[kMaxPath], third[kMaxPath];
    writeAll(source, "first");
    ASSERT_EQ(TQCopyFileToLiveDir(1, source.c_str(), first, "avi"), 1);
    writeAll(source, "second");
    ASSERT_EQ(TQCopyFileToLiveDir(1, source.c_str(), second, "avi"), 1);
    EXPECT_EQ(std::string(first), stamped + ".avi");
    EXPECT_EQ(std::string(second), stamped + "-2.avi");
    EXPECT_EQ(readAll(first), "first");
    EXPECT_EQ(readAll(second), "second");

    // Another process takes the free name between the look and the copy: the copy goes on to the next
    // variant, and the other process's file stays as it wrote it.
    static std::string rival;
    static int (*realCopy)(const char *, const char *, int);
    realCopy = platform().copyFile;
    platform().copyFile = [](const char *from, const char *to, int failIfExists) {
        if (!rival.empty()) writeAll(to, rival);
        rival.clear();
        return realCopy(from, to, failIfExists);
    };
    rival = "the other client's clip";
    ASSERT_EQ(TQCopyFileToLiveDir(1, source.c_str(), third, "avi"), 1);
    platform().copyFile = realCopy;
    EXPECT_EQ(std::string(third), stamped + "-4.avi");
    EXPECT_EQ(readAll(stamped + "-3.avi"), "the other client's clip");
    EXPECT_EQ(readAll(third), "second");

    // Equal names: the local subfolder carries "_out" and the clip the local name as it is spelt.
    ASSERT_EQ(TQCreateSession(2, 0, 0, "Bob", "bob"), kTQErrorSuccess);
    EXPECT_EQ(std::string(TQCreateNewFileName(2, "mov")),
              join({live(), "Bob_bob.tqsession", "Bob_out", "Bob-030504T140709.mov"}));
}

// The stamped name takes the picked file's extension as it is spelt; a file without one gets a name
// without a trailing dot, which Windows would not hold.
TEST_F(Storage, ImportToTheLiveFolderTakesThePickedExtension) {
    ASSERT_EQ(TQCreateSession(1, 0, 0, "bob", "ann"), kTQErrorSuccess);
    static std::string picked;
    tqtest::setDialogProcs(
        TQHostGetOps, TQHostSetOps,
        [](void *, TQFileDialog *d) {
            std::strcpy(d->file, picked.c_str());
            return int32_t(1);
        },
        nullptr);
    const std::string stamped = join({live(), "bob_ann.tqsession", "bob", "bob-030504T140709"});
    struct Case {
        const char *file, *name;
    } const cases[] = {
        {"cat.JPG", ".JPG"}, {"notes", ""}, {"cat.JPG", "-2.JPG"}, // the same second
    };
    for (const auto &c : cases) {
        picked = join({base, c.file});
        writeAll(picked, c.file);
        char destination[kMaxPath], folder[kMaxPath] = "";
        ASSERT_EQ(TQImportFileToLiveDir(1, 0, destination, kMaxPath, folder, kMaxPath, 0), 1) << c.file;
        EXPECT_EQ(std::string(destination), stamped + c.name);
        EXPECT_EQ(readAll(destination), c.file);
    }
    tqtest::setDialogProcs(TQHostGetOps, TQHostSetOps, nullptr, nullptr);
}

// Another client makes each folder between the look and the creation, as one that starts at the same
// moment does: the folder is there, which is all that was wanted. Something else under the name is
// still no folder.
TEST_F(Storage, AFolderThatAnotherProcessMakesFirstIsFound) {
    CloseSessionManager();
    fs::remove_all(fs::u8path(join({documents, "lumo"})));
    fs::remove_all(fs::u8path(join({base, "app", "lumo", "funclips"})));
    static int (*realCreate)(const char *);
    realCreate = platform().createDirectory;
    platform().createDirectory = [](const char *path) {
        realCreate(path);
        return 0;
    };
    ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
    EXPECT_TRUE(fs::is_directory(fs::u8path(join({base, "app", "lumo", "funclips", "kavo"}))));
    ASSERT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    char folder[kMaxPath];
    EXPECT_EQ(TQGetMyClipsFolderName(1, folder), 1);
    EXPECT_NE(TQCreateNewFileName(1, "mov"), nullptr);
    EXPECT_EQ(TQCreateDefaultMovieTheme(1, "blue", "waves"), 1) << "the clip-settings folder";

    platform().createDirectory = [](const char *path) {
        writeAll(path, "a plain file");
        return 0;
    };
    ASSERT_EQ(TQCreateSession(2, 0, 0, "cat", "bob"), kTQErrorSuccess);
    EXPECT_EQ(TQCreateNewFileName(2, "mov"), nullptr);
    EXPECT_EQ(readAll(join({live(), "cat_bob.tqsession"})), "a plain file");
    EXPECT_EQ(TQCreateDefaultMovieTheme(2, "blue", "waves"), 0);
    platform().createDirectory = realCreate;
}

TEST_F(Storage, LiveFoldersThatCannotBeMadeStayUnmarked) {
    ASSERT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    {
        tqtest::FailNth<&Platform::createDirectory> fail(2); // the local subfolder
        EXPECT_EQ(TQCreateNewFileName(1, "mov"), nullptr);
    }
    EXPECT_EQ(smGetLiveDirExists(1), 0);
    EXPECT_TRUE(fs::is_directory(fs::u8path(join({live(), "ann_bob.tqsession"})))) << "what was made stays";
    EXPECT_FALSE(fs::exists(fs::u8path(join({live(), "ann_bob.tqsession", "ann"}))));
    ASSERT_NE(TQCreateNewFileName(1, "mov"), nullptr) << "the next call makes the rest";
    EXPECT_EQ(smGetLiveDirExists(1), 1);
    EXPECT_TRUE(fs::is_directory(fs::u8path(join({live(), "ann_bob.tqsession", "bob"}))));

    // A copy that the disk refuses leaves the path that was tried.
    const std::string source = join({base, "clip.mov"});
    writeAll(source, "clip");
    char destination[kMaxPath];
    {
        tqtest::FailNth<&Platform::copyFile> fail(1);
        EXPECT_EQ(TQCopyFileToLiveDir(1, source.c_str(), destination, nullptr), 0);
    }
    EXPECT_EQ(std::string(destination), join({live(), "ann_bob.tqsession", "ann", "clip.mov"}));
    EXPECT_EQ(lastError(), kTQErrorFailure);

    // Without a documents folder nothing of the session can be named.
    tqtest::FailNth<&Platform::documentsFolder> noDocuments(0);
    char path[kMaxPath] = "untouched";
    TQMakeFilenameFullyQualifiedBySessionID(1, 1, "clip.mov", path);
    EXPECT_EQ(std::string(path), "");
    EXPECT_EQ(TQCreateNewFileName(1, "mov"), nullptr);
}

// Shut-down empties live and leaves the outcome as the last error; only a live folder that cannot be
// named leaves the last error alone.
// Another instance deletes the clip between this one's search and its delete, whose removal then finds
// nothing: the delete says there was no such clip, as it would have a moment later, and not that it
// could not delete one.
TEST_F(Storage, DeleteOfAClipThatAnotherInstanceDeletedFirstFindsNone) {
    ASSERT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    const std::string clip = join({documents, "lumo", "myclips", "ann", "trip.mov"});
    writeAll(clip, "trip");
    tqtest::setDialogProcs(
        TQHostGetOps, TQHostSetOps, nullptr,
        [](void *, TQWindow, const char *, const char *, uint32_t) { return int32_t(TQ_IDOK); });
    static int (*realDelete)(const char *) = platform().deleteFile;
    platform().deleteFile = [](const char *path) {
        realDelete(path); // the other instance
        return realDelete(path);
    };
    EXPECT_EQ(TQDeleteFileInMyClips(0, 1, "trip.mov"), -1);
    EXPECT_FALSE(fs::exists(fs::u8path(clip)));
    tqtest::setDialogProcs(TQHostGetOps, TQHostSetOps, nullptr, nullptr);
}

TEST_F(Storage, ShutDownLeavesTheOutcomeOfEmptyingLiveAsTheLastError) {
    setLastError(kTQErrorNullPointer);
    CloseSessionManager();
    EXPECT_EQ(lastError(), kTQErrorSuccess);

    ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
    fs::remove_all(fs::u8path(live()));
    setLastError(kTQErrorNullPointer);
    CloseSessionManager();
    EXPECT_EQ(lastError(), kTQErrorFailure) << "a live folder that cannot be searched";

    ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
    tqtest::FailNth<&Platform::documentsFolder> noDocuments(0);
    setLastError(kTQErrorNullPointer);
    CloseSessionManager();
    EXPECT_EQ(lastError(), kTQErrorNullPointer);
}

TEST_F(Storage, SecondStartUpEndsTheSearchesOfOpenListings) {
    const std::string folder = join({base, "walk"});
    fs::create_directories(fs::u8path(folder));
    for (const char *n : {"a", "b", "c"})
        writeAll(join({folder, n}), "");
    char name[kMaxPath];
    ASSERT_EQ(TQGetFirstFileName(folder.c_str(), name), 1);
    ASSERT_EQ(TQGetFirstFileName(folder.c_str(), name), 1);
    static int closed;
    closed = 0;
    static void (*realClose)(FindHandle) = platform().findClose;
    platform().findClose = [](FindHandle h) {
        if (h != kInvalidFind) ++closed;
        realClose(h);
    };
    ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
    EXPECT_EQ(closed, 2);
    // The stack is empty again: nothing is left to continue, and nothing is closed twice.
    EXPECT_EQ(state().listings.top, -1);
    EXPECT_EQ(TQGetNextFileName(name), 0);
    EXPECT_EQ(closed, 2);
}

// Each export asks the system for each tree's root once at most, however many paths of the tree it
// builds (on POSIX an ask for the documents folder may read user-dirs.dirs and look at every level of it).
TEST_F(Storage, EachExportAsksForEachRootOnce) {
    fs::copy(fs::u8path(TQ_STAGE_DIR) / "lumo" / "resources",
             fs::u8path(join({base, "app", "lumo", "resources"})),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    static std::string picked;
    picked = join({base, "clip.mov"});
    writeAll(picked, "clip");
    // The open dialog picks the clip; a save dialog takes the proposed name in the folder it opens in.
    tqtest::setDialogProcs(
        TQHostGetOps, TQHostSetOps,
        [](void *, TQFileDialog *d) {
            std::string chosen = picked;
            if (d->save) chosen = join({d->initialDir, d->file}) + "." + d->defaultExt;
            return int32_t(copyWhole(d->file, d->fileSize, chosen.c_str()));
        },
        [](void *, TQWindow, const char *, const char *, uint32_t) { return int32_t(TQ_IDOK); });
    const char *clip = picked.c_str();
    char out[kMaxPath], folder[kMaxPath];
    struct Case {
        const char *name;
        int64_t result;
        std::function<int64_t()> run;
        bool documents = true; // whether it uses the documents tree at all
    } const cases[] = {
        {"InitSessionManager", kTQErrorSuccess, [] { return InitSessionManager(); }},
        {"TQCreateSession", kTQErrorSuccess, [] { return TQCreateSession(1, 11, 12, "ann", "bob"); }},
        {"TQCreateNewFileName", 1, [] { return TQCreateNewFileName(1, "mov") != nullptr; }},
        {"TQCopyFileToLiveDir", 1, [&] { return TQCopyFileToLiveDir(1, clip, out, "mov"); }},
        {"TQMakeFilenameFullyQualified", kTQErrorSuccess,
         [&] { return TQMakeFilenameFullyQualified("bob", "in.mov", out, kMaxPath), lastError(); }},
        {"TQMakeFilenameFullyQualifiedBySessionID", kTQErrorSuccess,
         [&] { return TQMakeFilenameFullyQualifiedBySessionID(1, 1, "out.mov", out), lastError(); }},
        {"fsGetFirstFileNameInSession", 1, [&] { return fsGetFirstFileNameInSession(1, 1, out); }},
        {"TQImportFileToLiveDir", 1,
         [&] { return TQImportFileToLiveDir(1, 0, out, kMaxPath, (folder[0] = 0, folder), kMaxPath, 0); }},
        {"TQImportFileToLiveDir into My Clips", 1,
         [&] { return TQImportFileToLiveDir(1, 0, out, kMaxPath, (folder[0] = 0, folder), kMaxPath, 1); }},
        {"TQSaveFileToMyClips", kTQErrorSuccess,
         [&] { return TQSaveFileToMyClips(1, clip, 1), lastError(); }},
        {"TQRenameFileInMyClips", 1, [] { return TQRenameFileInMyClips(0, 1, "renamed.mov", "clip.mov"); }},
        {"TQDeleteFileInMyClips", 1, [] { return TQDeleteFileInMyClips(0, 1, "renamed.mov"); }},
        {"TQGetMyClipsFolderName", 1, [&] { return TQGetMyClipsFolderName(1, folder); }},
        {"TQSaveWholeSession", 1, [] { return TQSaveWholeSession(1, "hello", 5); }},
        {"TQCreateDefaultMovieTheme", 1, [] { return TQCreateDefaultMovieTheme(1, "a", "b"); }, false},
        {"TQGetDefaultMovieTheme", 1, [&] { return TQGetDefaultMovieTheme(1, out, folder); }, false},
    };
    for (const Case &c : cases) {
        // Counted, never failed.
        tqtest::FailNth<&Platform::documentsFolder> documentsAsks(-1);
        tqtest::FailNth<&Platform::moduleFilePath> moduleAsks(-1);
        EXPECT_EQ(c.run(), c.result) << c.name;
        EXPECT_EQ(documentsAsks.calls(), c.documents ? 1 : 0) << c.name;
        EXPECT_LE(moduleAsks.calls(), 1) << c.name;
    }
    tqtest::setDialogProcs(TQHostGetOps, TQHostSetOps, nullptr, nullptr);
}

// A documents folder that the system cannot give is asked for again at its next use in the same export:
// the import's dialog opens without a folder, and the import into My Clips still finds it.
TEST_F(Storage, ADocumentsFolderThatFailsOnceIsAskedForAgain) {
    ASSERT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    static std::string picked;
    static bool hadFolder;
    picked = join({base, "trip.mov"});
    writeAll(picked, "trip");
    tqtest::setDialogProcs(
        TQHostGetOps, TQHostSetOps,
        [](void *, TQFileDialog *d) {
            hadFolder = d->initialDir != nullptr;
            return int32_t(copyWhole(d->file, d->fileSize, picked.c_str()));
        },
        nullptr);
    char destination[kMaxPath], folder[kMaxPath] = "";
    {
        tqtest::FailNth<&Platform::documentsFolder> once(1);
        EXPECT_EQ(TQImportFileToLiveDir(1, 0, destination, kMaxPath, folder, kMaxPath, 1), 1);
        EXPECT_EQ(once.calls(), 2);
    }
    EXPECT_FALSE(hadFolder);
    EXPECT_EQ(readAll(join({documents, "lumo", "myclips", "ann", "trip.mov"})), "trip");
    tqtest::setDialogProcs(TQHostGetOps, TQHostSetOps, nullptr, nullptr);
}

} // namespace
