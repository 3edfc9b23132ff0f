// SPDX-License-Identifier: MIT
// Folder listings, the clearing of a folder and the kind tests, on real folders through the exports.
#include "support/host_fixture.h"
#include "support/os_files.h"

#include <map>
#include <set>
#include <string>

using namespace tqtest;

namespace {

// Walks real folders under a scratch tree through the library's exports and checks what its
// listings, its clearing and its tests on names report. A first call opens a listing, and a next
// call of either kind continues the innermost open one until it returns 0, which ends it and
// uncovers the listing around it. File and folder listings share one stack of ten places, so a
// listing left open in a test changes what later calls answer. The tests therefore drain what they
// open, or end it on purpose, and then ask noneOpen().
class Listings : public StartedHostTest {
  protected:
    void SetUp() override {
        StartedHostTest::SetUp();
        top = join({root, "walk"});
        fs::create_directories(fs::u8path(top));
    }
    void TearDown() override { StartedHostTest::TearDown(); }
    void folder(const std::string &path) { fs::create_directories(fs::u8path(path)); }

    // Everything a listing reports from its first call to its end.
    std::set<std::string> files(const std::string &where) { return walk(where, false); }
    std::set<std::string> folders(const std::string &where) { return walk(where, true); }
    // Goes on until a call returns 0, so it leaves no listing of its own open and may run inside
    // an outer one. The result is a set because the system decides the order of the entries.
    std::set<std::string> walk(const std::string &where, bool ofFolders) {
        std::set<std::string> seen;
        char name[260];
        auto first = ofFolders ? tq.TQGetFirstFolder : tq.TQGetFirstFileName;
        auto next = ofFolders ? tq.TQGetNextFolder : tq.TQGetNextFileName;
        for (int32_t more = first(where.c_str(), name); more; more = next(name))
            seen.insert(name);
        return seen;
    }
    // No listing is open: a next call of either kind has nothing to continue.
    bool noneOpen() {
        // The filled buffer shows that a next call with nothing to continue writes no name. This
        // is not a passive look: with a listing open, the calls below would advance it or end it,
        // so ask only where all listings should be over.
        char name[260] = "untouched";
        return tq.TQGetNextFileName(name) == 0 && tq.TQGetNextFolder(name) == 0 &&
               std::string(name) == "untouched";
    }

    std::string top;
};

TEST_F(Listings, FilesAndFoldersAreToldApartHiddenFilesAreNot) {
    folder(join({top, "only", "sub1"}));
    folder(join({top, "only", "sub2"}));
    char name[260];
    // The folder is not empty, but it holds nothing of the kind asked for. Such a first call must
    // give its place back before it returns 0, because the host has no reason to make a next call.
    EXPECT_EQ(tq.TQGetFirstFileName(join({top, "only"}).c_str(), name), 0) << "no plain file";
    EXPECT_TRUE(noneOpen());
    EXPECT_EQ(folders(join({top, "only"})), (std::set<std::string>{"sub1", "sub2"}));
    EXPECT_TRUE(noneOpen());

    const std::string mixed = join({top, "mixed"});
    folder(join({mixed, "clips"}));
    writeFile(join({mixed, "a.mov"}), "");
    writeFile(join({mixed, "b.jpg"}), "");
    const std::string hiddenFile = createHiddenEntry(mixed, "secret.mov", false);
    // The helper returns the name it really made, and the folder listing is compared with that
    // name, not with "stash".
    const std::string hiddenFolder = createHiddenEntry(mixed, "stash", true);
    // The hidden movie is left out here, while the hidden folder does show up in the folder
    // listing below.
    EXPECT_EQ(files(mixed), (std::set<std::string>{"a.mov", "b.jpg"}));
    EXPECT_EQ(folders(mixed), (std::set<std::string>{"clips", hiddenFolder}))
        << "hidden folders are reported";
    EXPECT_TRUE(noneOpen());
}

TEST_F(Listings, FirstCallsThatFindNothingOpenNothing) {
    char name[260] = "untouched";
    const std::string empty = join({top, "empty"});
    folder(empty);
    // Nothing is created under this 250-character name, so the first calls must return 0 whether
    // the length or the absence stops them.
    const std::string tooLong = join({top, std::string(250, 'x')});
    for (const std::string &where : {empty, join({top, "missing"}), tooLong}) {
        EXPECT_EQ(tq.TQGetFirstFileName(where.c_str(), name), 0) << where;
        EXPECT_EQ(tq.TQGetFirstFolder(where.c_str(), name), 0) << where;
    }
    EXPECT_EQ(tq.TQGetFirstFileName(nullptr, name), 0);
    EXPECT_EQ(std::string(name), "untouched");
    EXPECT_TRUE(noneOpen());
    // The check itself makes next calls, so a second round shows that these leave the state as it
    // was when nothing is open.
    EXPECT_TRUE(noneOpen()) << "and again";
}

TEST_F(Listings, InnerListingsRunToTheirEndThenTheOuterOneContinues) {
    // "beta" has no files, so its inner first call returns 0 and opens nothing; the outer listing
    // must still go on from there.
    const std::map<std::string, std::set<std::string>> tree = {{"alpha", {"a1.mov", "a2.mov"}},
                                                               {"beta", {}},
                                                               {"gamma", {"g1.jpg"}},
                                                               {"delta", {"d1.avi", "d2", "d3"}}};
    for (const auto &[sub, names] : tree) {
        folder(join({top, sub, "nested"})); // a folder in each, which the file listings skip
        for (const auto &n : names)
            writeFile(join({top, sub, n}), n);
    }
    writeFile(join({top, "loose.mov"}), "");

    std::map<std::string, std::set<std::string>> seen;
    char sub[260];
    // The outer listing stays open while files() opens and drains an inner one in each round. Were
    // an inner listing left open, the next call here would continue that one and the outer folders
    // would be missed.
    for (int32_t more = tq.TQGetFirstFolder(top.c_str(), sub); more; more = tq.TQGetNextFolder(sub)) {
        ASSERT_EQ(seen.count(sub), 0u) << "each subfolder once";
        seen[sub] = files(join({top, sub}));
    }
    EXPECT_EQ(seen, tree);
    EXPECT_TRUE(noneOpen());
}

TEST_F(Listings, NextCallsContinueTheInnermostListingWhateverTheirKind) {
    folder(join({top, "d1"}));
    folder(join({top, "d2"}));
    writeFile(join({top, "d1", "only.mov"}), "");
    char outer[260], name[260];
    ASSERT_EQ(tq.TQGetFirstFolder(top.c_str(), outer), 1);
    ASSERT_EQ(tq.TQGetFirstFileName(join({top, "d1"}).c_str(), name), 1);
    EXPECT_EQ(std::string(name), "only.mov");
    // d1 holds one file and no folder, so this call finds nothing more in the inner file listing
    // and ends it. The same call on the line after then reaches the outer listing.
    EXPECT_EQ(tq.TQGetNextFolder(name), 0) << "the inner listing ends, not the outer one";
    ASSERT_EQ(tq.TQGetNextFolder(name), 1);
    // Either folder may have come first, so the expected name is the one that the outer listing
    // has not given yet.
    EXPECT_EQ(std::string(name), std::string(outer) == "d1" ? "d2" : "d1");
    EXPECT_EQ(tq.TQGetNextFileName(name), 0);
    EXPECT_TRUE(noneOpen());

    // The kind of a next call decides only what it reports.
    const std::string mixed = join({top, "d2"});
    for (const char *n : {"f1", "f2", "f3"})
        writeFile(join({mixed, n}), "");
    for (const char *n : {"s1", "s2"})
        folder(join({mixed, n}));
    ASSERT_EQ(tq.TQGetFirstFileName(mixed.c_str(), name), 1);
    // Opened for files, continued for folders. Only the names are checked and not how many come,
    // since the first call may already have passed a folder on its way to the first file.
    while (tq.TQGetNextFolder(name))
        EXPECT_TRUE(std::string(name) == "s1" || std::string(name) == "s2") << name;
    EXPECT_TRUE(noneOpen());
}

TEST_F(Listings, TenListingsAtMost) {
    // Eleven folders of two files each: each first call leaves its listing open with one file to come.
    std::vector<std::string> where;
    for (int i = 0; i < 11; ++i) {
        where.push_back(join({top, "level" + std::to_string(i)}));
        folder(where.back());
        writeFile(join({where.back(), "one"}), "");
        writeFile(join({where.back(), "two"}), "");
    }
    char name[260];
    // Which of the two files came first at each level, so that the unwinding below can expect the
    // other one.
    std::vector<std::string> firsts;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(tq.TQGetFirstFileName(where[i].c_str(), name), 1) << i;
        firsts.push_back(name);
    }
    EXPECT_EQ(tq.TQGetFirstFileName(where[10].c_str(), name), 0) << "an eleventh is refused";
    // The places are shared by both kinds: top holds eleven folders, so this 0 comes from the
    // limit and not from an empty result.
    EXPECT_EQ(tq.TQGetFirstFolder(top.c_str(), name), 0);

    // The innermost (level 9) still has its second file; after its end a first call succeeds again.
    ASSERT_EQ(tq.TQGetNextFileName(name), 1);
    EXPECT_EQ(std::string(name), firsts[9] == "one" ? "two" : "one");
    EXPECT_EQ(tq.TQGetNextFileName(name), 0);
    ASSERT_EQ(tq.TQGetFirstFileName(where[10].c_str(), name), 1) << "a slot is free again";
    ASSERT_EQ(tq.TQGetNextFileName(name), 1) << "the eleventh folder's own second file";
    EXPECT_EQ(tq.TQGetNextFileName(name), 0);

    // The nine below are intact: each gives its other file, then ends.
    for (int i = 8; i >= 0; --i) {
        // Unwinds from level 8 down to level 0, with two next calls for each: the first gives the
        // remaining file, the second returns 0 and uncovers the level below. If firsts[8] is
        // "one", level 8 must give "two" now.
        ASSERT_EQ(tq.TQGetNextFileName(name), 1) << i;
        EXPECT_EQ(std::string(name), firsts[i] == "one" ? "two" : "one") << i;
        EXPECT_EQ(tq.TQGetNextFileName(name), 0) << i;
    }
    EXPECT_TRUE(noneOpen());
}

// Listings the host abandoned end with the next start-up, which frees their slots.
TEST_F(Listings, AStartUpEndsAbandonedListings) {
    writeFile(join({top, "one"}), "");
    char name[260];
    // Ten first calls on the same folder open ten separate listings. Each has reported the only
    // file but has not been told of its end, so each still holds its place and the eleventh call
    // is refused.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(tq.TQGetFirstFileName(top.c_str(), name), 1) << i;
    ASSERT_EQ(tq.TQGetFirstFileName(top.c_str(), name), 0);
    tq.CloseSessionManager();
    ASSERT_EQ(kTQErrorSuccess, tq.InitSessionManager());
    ASSERT_EQ(tq.TQGetFirstFileName(top.c_str(), name), 1) << "the first call after start-up has room";
    EXPECT_EQ(std::string(name), "one");
    EXPECT_EQ(tq.TQGetNextFileName(name), 0);
    EXPECT_TRUE(noneOpen());
}

// A clip browser that stops early ends its listing, and the one around it goes on where it stood.
TEST_F(Listings, AListingEndedEarlyFreesItsSlotAndTheOuterOneContinues) {
    folder(join({top, "inner"}));
    for (const char *f : {"a", "b", "c"})
        writeFile(join({top, "inner", f}), "");
    char name[260];
    EXPECT_EQ(kTQErrorNullPointer, tq.TQHostEndListing()) << "nothing open";
    ASSERT_EQ(tq.TQGetFirstFolder(top.c_str(), name), 1);
    EXPECT_EQ(std::string(name), "inner");
    ASSERT_EQ(tq.TQGetFirstFileName(join({top, "inner"}).c_str(), name), 1);
    EXPECT_EQ(kTQErrorSuccess, tq.TQHostEndListing()) << "the file listing, with two files to come";
    // This call reaches the folder listing because only the innermost one was ended above. It has
    // "inner" behind it and nothing to come, so it ends too.
    EXPECT_EQ(tq.TQGetNextFolder(name), 0) << "the folder listing had nothing more";
    EXPECT_TRUE(noneOpen());

    // Ten rounds are enough to fill every place if ending a listing did not free it; the first
    // call after the loop would then be refused.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(tq.TQGetFirstFolder(top.c_str(), name), 1) << i;
        ASSERT_EQ(kTQErrorSuccess, tq.TQHostEndListing()) << i;
    }
    EXPECT_EQ(tq.TQGetFirstFolder(top.c_str(), name), 1) << "ended listings hold no slot";
    EXPECT_EQ(tq.TQGetNextFolder(name), 0);
}

// A shut-down ends the listings left open, so that none keeps its search after the library stopped.
TEST_F(Listings, AShutDownEndsOpenListings) {
    writeFile(join({top, "one"}), "");
    // The second file matters: with one entry still to come, a listing that outlived the shut-down
    // would return 1 in noneOpen(). The next calls are made there while the library is stopped.
    writeFile(join({top, "two"}), "");
    char name[260];
    ASSERT_EQ(tq.TQGetFirstFileName(top.c_str(), name), 1);
    tq.CloseSessionManager();
    EXPECT_TRUE(noneOpen());
    ASSERT_EQ(kTQErrorSuccess, tq.InitSessionManager());
}

TEST_F(Listings, ClearingEmptiesANestedTreeAndKeepsTheFolder) {
    const std::string doomed = join({top, "doomed"});
    // Folders three deep have to be emptied from the inside out before they can be removed. The
    // hidden entries at two levels must go as well, although a file listing would not report the
    // hidden file.
    folder(join({doomed, "a", "b", "c"}));
    folder(join({doomed, "empty"}));
    writeFile(join({doomed, "top.mov"}), "");
    writeFile(join({doomed, "a", "one.jpg"}), "");
    writeFile(join({doomed, "a", "b", "c", "deep.avi"}), "");
    createHiddenEntry(doomed, "hidden", false);
    createHiddenEntry(join({doomed, "a"}), "hiddenfolder", true);

    // Clearing uses a search of its own: it may run while a listing is open, and the listing goes on.
    writeFile(join({top, "keep1"}), "");
    writeFile(join({top, "keep2"}), "");
    char name[260];
    // Leaves one of keep1 and keep2 to come, which the open listing must still deliver after the
    // clearing has run its own search through the tree beside it.
    ASSERT_EQ(tq.TQGetFirstFileName(top.c_str(), name), 1);
    EXPECT_EQ(tq.TQClearOutDirectory(doomed.c_str()), 1);
    EXPECT_TRUE(isDirectory(doomed));
    EXPECT_TRUE(entries(doomed).empty());
    ASSERT_EQ(tq.TQGetNextFileName(name), 1) << "the open listing continues";
    EXPECT_EQ(tq.TQGetNextFileName(name), 0);

    EXPECT_EQ(tq.TQClearOutDirectory(join({top, "missing"}).c_str()), 0);
    EXPECT_EQ(tq.TQClearOutDirectory(nullptr), 0);
}

TEST_F(Listings, ClearingRemovesALinkAndNotWhatItNames) {
    const std::string outside = join({root, "outside"});
    fs::create_directories(fs::u8path(outside));
    writeFile(join({outside, "precious.mov"}), "keep me");
    const std::string live = join({documentsLumo(), "live"});
    // The link lies in the live folder and names a folder outside it. A clearing that went through
    // the link would delete precious.mov; here it is the shut-down that clears, not
    // TQClearOutDirectory.
    if (!createFolderLink(join({live, "link"}), outside)) GTEST_SKIP() << "this system makes no links";
    tq.CloseSessionManager(); // empties live
    EXPECT_TRUE(entries(live).empty());
    EXPECT_EQ(readFile(join({outside, "precious.mov"})), "keep me");
}

TEST_F(Listings, KindsOfFile) {
    // The name alone decides, in any case of letters, and nothing needs to exist. Only the last
    // extension counts, so "clip.avi.bak" is neither kind. A dot before a separator belongs to a
    // folder, and both slashes separate on every platform: "dir.mov\clip" has no extension. A bare
    // ".jpg" does count as a picture.
    struct Case {
        const char *name;
        int32_t movie, picture;
    } const cases[] = {
        {"CLIP.MOV", 1, 0},
        {"clip.avi", 1, 0},
        {"clip.avi.bak", 0, 0},
        {"clip", 0, 0},
        {"photo.JPEG", 0, 1},
        {"photo.jpg", 0, 1},
        {"photo.Gif", 0, 1},
        {"photo.bmp", 0, 1},
        {"photo.png", 0, 0},
        {"C:\\pics.gif\\photo", 0, 0},
        {"/pics.jpg/photo", 0, 0},
        {"dir.mov\\clip", 0, 0},
        {"D:\\clips\\x.mov", 1, 0},
        {"photo.jpg.averyverylongextension", 0, 0},
        {".jpg", 0, 1},
        {"", 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tq.TQIsMovieFile(c.name), c.movie) << c.name;
        EXPECT_EQ(tq.TQIsPictureFile(c.name), c.picture) << c.name;
    }
    EXPECT_EQ(tq.TQIsMovieFile(nullptr), 0);
    EXPECT_EQ(tq.TQIsPictureFile(nullptr), 0);
}

// What a host adds is copied, widens only the two kinds, and an ill-formed list changes nothing.
TEST_F(Listings, AHostAddsClipKindsToTheLibrarysOwn) {
    const char *names[] = {"CLIP.MP4", "x.webm", "photo.PNG", "clip.mov", "photo.jpg", "a.mp4.txt"};
    // Writes two digits for each name, movie then picture. With the library's own kinds,
    // "clip.mov" gives 10, "photo.jpg" gives 01 and the other four give 00.
    auto kinds = [&] {
        std::string out;
        for (const char *n : names)
            out += std::to_string(tq.TQIsMovieFile(n)) + std::to_string(tq.TQIsPictureFile(n)) + " ";
        return out;
    };
    const std::string own = "00 00 00 10 01 00 ", widened = "10 10 01 10 01 00 ";
    EXPECT_EQ(kinds(), own) << "a host that asks nothing gets the library's own kinds";

    std::string movie0 = ".mp4", movie1 = ".WebM";
    // Each list ends with a null. ".WebM" must match "x.webm", so added kinds ignore case as the
    // library's own do.
    const char *movies[] = {movie0.c_str(), movie1.c_str(), nullptr};
    const char *pictures[] = {".png", nullptr};
    TQClipKinds added{sizeof added, movies, pictures};
    ASSERT_EQ(tq.TQHostSetClipKinds(&added), kTQErrorSuccess);
    movie0 = ".txt"; // the library keeps its own copy
    // Both the text and the list are changed after the call. A library that kept the list would
    // now find it empty, and one that kept the strings would take "a.mp4.txt" for a movie.
    movies[0] = nullptr;
    EXPECT_EQ(kinds(), widened);

    const char *nine[] = {".a", ".b", ".c", ".d", ".e", ".f", ".g", ".h", ".i", nullptr};
    // One form to refuse in each: no leading dot, a dot alone, a second dot, a wildcard, a
    // semicolon, a bar, a slash, and eleven letters after the dot. The loop tries each as movies
    // and then as pictures.
    const char *bad[][2] = {{"mp4", nullptr},   {".", nullptr},           {".a.b", nullptr},
                            {"*.mp4", nullptr}, {".mp4;", nullptr},       {".a|b", nullptr},
                            {".m/4", nullptr},  {".abcdefghijk", nullptr}};
    for (const auto &list : bad) {
        TQClipKinds k{sizeof k, list, nullptr};
        EXPECT_EQ(tq.TQHostSetClipKinds(&k), kTQErrorFailure) << list[0];
        k = {sizeof k, nullptr, list};
        EXPECT_EQ(tq.TQHostSetClipKinds(&k), kTQErrorFailure) << list[0];
    }
    TQClipKinds tooMany{sizeof tooMany, nine, nullptr};
    EXPECT_EQ(tq.TQHostSetClipKinds(&tooMany), kTQErrorFailure);
    // Two bytes cannot even hold the size field, which gives a different error from that of an
    // ill-formed list.
    TQClipKinds tiny{2, nullptr, nullptr};
    EXPECT_EQ(tq.TQHostSetClipKinds(&tiny), kTQErrorNullPointer);
    EXPECT_EQ(kinds(), widened) << "a refused list changes nothing";

    // A record of an older host's size covers the movies alone.
    TQClipKinds older{uint32_t(offsetof(TQClipKinds, pictures)), movies + 1, pictures};
    ASSERT_EQ(tq.TQHostSetClipKinds(&older), kTQErrorSuccess);
    EXPECT_EQ(kinds(), "00 10 00 10 01 00 ");
    ASSERT_EQ(tq.TQHostSetClipKinds(nullptr), kTQErrorSuccess);
    EXPECT_EQ(kinds(), own);
}

TEST_F(Listings, SavedSessionFolders) {
    char page[260] = "untouched";
    const std::string saved = join({top, "Trip.TQSESSION"});
    // Without a buffer for the page, only the extension is tested, in any case of letters. With a
    // buffer, the folder and a page in it must exist, and the buffer receives the page's full
    // path.
    EXPECT_EQ(tq.TQIsTQsessionDir(saved.c_str(), nullptr), 1) << "the name decides; nothing exists";
    EXPECT_EQ(tq.TQIsTQsessionDir(saved.c_str(), page), 0) << "no such folder";
    folder(saved);
    EXPECT_EQ(tq.TQIsTQsessionDir(saved.c_str(), page), 0) << "no page inside";
    writeFile(join({saved, "readme.html"}), "<html/>");
    EXPECT_EQ(tq.TQIsTQsessionDir(saved.c_str(), page), 1);
    EXPECT_EQ(std::string(page), join({saved, "readme.html"}));
    // As with the clip kinds, the extension must be the last one and stand in the last part of the
    // path.
    for (const char *name : {"trip.tqsession.bak", "trip", "", "a.tqsession\\x"})
        EXPECT_EQ(tq.TQIsTQsessionDir(name, nullptr), 0) << name;
    EXPECT_EQ(tq.TQIsTQsessionDir(nullptr, nullptr), 0);
}

} // namespace
