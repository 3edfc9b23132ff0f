// SPDX-License-Identifier: MIT
#include "core/runtime.h"
#include "platform/platform.h"
#include "storage/folders.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace tq;

// Pins down the runtime helpers the rest of the library builds on: scaled integer division, path
// splitting, character search, case folding and bounded text writing. Most tests run a table of
// inputs through one helper and name the failing input in the message. The character test swaps a
// service in the platform table, so it has to put the default back before it ends.
TEST(Runtime, MulDivRoundsHalvesAwayFromZeroAndRefusesWhatCannotBeComputed) {
    // The exact quotient decides the rounding: 5 / 4 = 1.25 gives 1, 7 / 4 = 1.75 gives 2, and 1 /
    // 2 gives 1. A zero divisor or a result beyond 32 bits gives -1, as with INT_MIN * -1, one
    // more than INT_MAX. That -1 is also the honest answer for -1 * 1 / 2, so the value alone does
    // not prove a failure. INT_MAX * INT_MAX / INT_MAX needs a product wider than 32 bits.
    struct Case {
        int32_t a, b, c, expected;
    } const cases[] = {
        {500, 1000, 250, 2000},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {3, 1, 2, 2},
        {5, 1, 4, 1},
        {7, 1, 4, 2},
        {-7, 1, 4, -2},
        {7, -1, -4, 2},
        {10, 100, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1},
        {150, 100, 100, 150},
    };
    for (const auto &k : cases)
        EXPECT_EQ(mulDiv(k.a, k.b, k.c), k.expected) << k.a << " * " << k.b << " / " << k.c;
}

TEST(Runtime, SplitPathFollowsTheRuntime) {
    // Joined in order, the four parts give the path back. Only a dot after the last separator
    // starts an extension, so the one in pics.gif stays in the folder.
    struct Case {
        const char *path, *drive, *folder, *name, *extension;
    } const cases[] = {
        {"D:\\pics\\cat.jpg", "D:", "\\pics\\", "cat", ".jpg"},
        {"/home/u/clip.avi.bak", "", "/home/u/", "clip.avi", ".bak"},
        {"C:\\pics.gif\\photo", "C:", "\\pics.gif\\", "photo", ""},
        {"mixed/sep\\x.y", "", "mixed/sep\\", "x", ".y"},
        {".mov", "", "", "", ".mov"},
        {"plain", "", "", "plain", ""},
        {"", "", "", "", ""},
    };
    for (const auto &k : cases) {
        PathParts p = splitPath(k.path);
        EXPECT_EQ(p.drive, k.drive) << k.path;
        EXPECT_EQ(p.folder, k.folder) << k.path;
        EXPECT_EQ(p.name, k.name) << k.path;
        EXPECT_EQ(p.extension, k.extension) << k.path;
    }
}

// A platform that reads names in a double-byte code page (Shift_JIS's lead bytes), as Windows does in
// code page 932: the second byte of ソ (83 5C) and of ポ (83 7C) is no separator and no bar.
TEST(Runtime, NamesAreScannedByCharacter) {
    // At the terminator the same pointer comes back, and a lead byte just before it advances by
    // one, so a scan can't step past the end of the text.
    platform().nextCharacter = [](const char *text) -> const char * {
        auto c = static_cast<unsigned char>(*text);
        if (!c) return text;
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        return lead && text[1] ? text + 2 : text + 1;
    };
    struct Case {
        const char *path, *folder, *name, *extension;
    } const cases[] = {
        {"C:\\in\\\x83\x5C\x83\x74.mov", "\\in\\", "\x83\x5C\x83\x74", ".mov"},
        {"\x83\x5C.mov", "", "\x83\x5C", ".mov"},
        {"\x83\x5C\\x", "\x83\x5C\\", "x", ""},
        {"a\\\x83", "a\\", "\x83", ""}, // a lead byte at the end stands alone
    };
    for (const auto &k : cases) {
        PathParts p = splitPath(k.path);
        EXPECT_EQ(p.folder, k.folder) << k.path;
        EXPECT_EQ(p.name, k.name) << k.path;
        EXPECT_EQ(p.extension, k.extension) << k.path;
    }
    EXPECT_EQ(findCharacter("\x83\x7C.jpg", "|"), nullptr);
    // The literal is split because a hex escape takes every hex digit that follows, and the a
    // would join \x7C.
    EXPECT_STREQ(findCharacter("\x83\x7C"
                               "a|b",
                               "|"),
                 "|b");
    // The final byte is also 5C but belongs to a character, so the match is the separator at index
    // 1.
    EXPECT_STREQ(findLastCharacter("x\\\x83\x5C", "\\"), "\\\x83\x5C");
    EXPECT_TRUE(isPlainComponent("\x83\x5C\x83\x89"));
    EXPECT_TRUE(isPlainComponent("\x83\x7C.jpg"));
    EXPECT_FALSE(isPlainComponent("\x83\x5C\\x"));
    restoreDefaultPlatform();
}

// C9 and E9 are one letter in two cases in Windows-1252, yet they must stay different.
TEST(Runtime, StricmpFoldsAsciiOnly) {
    EXPECT_EQ(foldCompare("Bob", "bOB"), 0);
    EXPECT_LT(foldCompare("abc", "abd"), 0);
    EXPECT_GT(foldCompare("abc", "ab"), 0);
    EXPECT_NE(foldCompare("\xC9", "\xE9"), 0) << "only ASCII letters fold";
}

TEST(Runtime, ComposeAndCopyNeverOverflow) {
    // Eight bytes hold seven characters and the terminator. On overflow copyWhole changes nothing,
    // copyCut keeps the first seven characters, and compose leaves an empty text: "ab-1234" just
    // fits, "ab-12345" does not.
    char small[8] = "keep";
    EXPECT_FALSE(copyWhole(small, sizeof small, "12345678"));
    EXPECT_STREQ(small, "keep") << "a text that does not fit leaves the buffer untouched";
    copyCut(small, sizeof small, "123456789");
    EXPECT_STREQ(small, "1234567");
    EXPECT_TRUE(compose(small, sizeof small, "%s-%d", "ab", 1234));
    EXPECT_FALSE(compose(small, sizeof small, "%s-%d", "ab", 12345));
    EXPECT_STREQ(small, "");
}
