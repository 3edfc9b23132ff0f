// SPDX-License-Identifier: MIT
// The text conversion of quenda: UTF-8 passes through, anything else is read in the system's code page,
// and as Windows-1252 where the system's code page is ASCII, UTF-8 or 1252 itself.
#include "quenda.h"
#include "support/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tqtest::SystemCodePage;

std::string convert(const std::string &in) {
    char *out = reinterpret_cast<char *>(1);
    int32_t n = quenda_1609(in.c_str(), &out, 0);
    EXPECT_GE(n, 0) << in;
    if (n < 0) return "<failed>";
    std::string result(out);
    EXPECT_EQ(size_t(n), result.size()) << "the result is the converted length";
    quenda_1611(out);
    return result;
}

std::string repeat(const std::string &s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

struct Case {
    const char *name;
    std::string in, out;
};

void expectConversions(const std::vector<Case> &cases) {
    for (const auto &c : cases)
        EXPECT_EQ(convert(c.in), c.out) << c.name;
}

// Texts that no code page changes: valid UTF-8 (ASCII among it) whatever the system reads.
const std::vector<Case> kUnchanged = {
    {"empty", "", ""},
    {"ascii and markup", "<A HREF=\"x?lumo\">hi</A>\r\n", "<A HREF=\"x?lumo\">hi</A>\r\n"},
    {"utf-8 of two to four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac",
     "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac"},
    {"top of Unicode", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
};

TEST(Quenda, ValidUtf8PassesAndEverythingElseIsReadAsWindows1252) {
    SystemCodePage codePage(1252, {"en_US.CP1252"});
    if (!codePage.active()) GTEST_SKIP() << codePage.why();
    expectConversions(kUnchanged);
    expectConversions({
        {"latin letters", "caf\xe9 na\xefve", "caf\xc3\xa9 na\xc3\xafve"},
        {"the 0x80 row", "\x80\x85\x99\x9f", "\xe2\x82\xac\xe2\x80\xa6\xe2\x84\xa2\xc5\xb8"},
        {"undefined bytes keep their value", "\x81\x8d\x8f\x90\x9d",
         "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
        {"one bad byte makes the whole text 1252", "\xc3\xa9 \xe9", "\xc3\x83\xc2\xa9 \xc3\xa9"},
        {"overlong form", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac"},
        {"cut sequence at the end", "ab\xe2\x82", "ab\xc3\xa2\xe2\x80\x9a"},
    });
}

// A Russian user's transcript, as the host keeps it in code page 1251.
TEST(QuendaCodePage, Cyrillic1251) {
    SystemCodePage codePage(1251, {"ru_RU.CP1251"});
    if (!codePage.active()) GTEST_SKIP() << codePage.why();
    expectConversions(kUnchanged);
    expectConversions({
        {"a transcript line",
         "<B>\xe0\xed\xff:</B> \xcf\xf0\xe8\xe2\xe5\xf2 <A "
         "HREF=\"c:\\\xea\xeb\xe8\xef.avi?lumo\">\xea\xeb\xe8\xef</A>\r\n",
         "<B>\xd0\xb0\xd0\xbd\xd1\x8f:</B> \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 "
         "<A "
         "HREF=\"c:\\\xd0\xba\xd0\xbb\xd0\xb8\xd0\xbf.avi?lumo\">\xd0\xba\xd0\xbb\xd0\xb8\xd0\xbf</A>\r\n"},
        {"letters and signs outside the alphabet's block", "\xa8\xb8 \xb9 \x85",
         "\xd0\x81\xd1\x91 \xe2\x84\x96 \xe2\x80\xa6"},
        {"a long text, twice as long in UTF-8", repeat("\xe0", 5000), repeat("\xd0\xb0", 5000)},
    });
}

// A Japanese user's transcript in code page 932, whose second bytes may be ASCII.
TEST(QuendaCodePage, Japanese932) {
    SystemCodePage codePage(932, {"ja_JP.SJIS", "ja_JP.CP932"});
    if (!codePage.active()) GTEST_SKIP() << codePage.why();
    expectConversions(kUnchanged);
    expectConversions({
        {"a transcript line whose trail byte is a brace", "<I>\x93\xfa\x96\x7b\x8c\xea</I> {x}",
         "<I>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e</I> {x}"},
        {"backslash and tilde stay themselves", "C:\\\x93\xfa\\~a.avi", "C:\\\xe6\x97\xa5\\~a.avi"},
        {"half-width kana and a circled number", "\xb1 \x87\x40", "\xef\xbd\xb1 \xe2\x91\xa0"},
        {"a lead byte cut off at the end", "ab\x93", "ab\xef\xbf\xbd"},
        {"a lead byte without its trail", "\x81 x\x93\xfa", "\xef\xbf\xbd x\xe6\x97\xa5"},
        {"a long text, three times as long in UTF-8", repeat("\xb1", 5000), repeat("\xef\xbd\xb1", 5000)},
    });
}

// Plain ASCII is passed over eight bytes at a time: a sequence is judged the same wherever it stands
// among such words, at every offset, across a word's end and at the text's end. A valid text comes back
// as it was; an invalid one is read in a code page, which never gives its bytes back unchanged.
TEST(Quenda, ASequenceIsJudgedAlikeAtEveryOffsetInAsciiText) {
    const struct {
        const char *name;
        std::string bytes;
        bool valid;
    } sequences[] = {
        {"two bytes", "\xc3\xa9", true},
        {"four bytes", "\xf0\x9f\x8e\xac", true},
        {"a lone continuation byte", "\x80", false},
        {"overlong", "\xc0\xaf", false},
        {"three bytes cut to two", "\xe2\x82", false},
        {"a byte that never starts one", "\xff", false},
    };
    for (const auto &q : sequences)
        for (size_t before = 0; before <= 17; ++before)
            for (size_t after : {size_t(0), size_t(1), size_t(9)}) {
                std::string text = std::string(before, 'a') + q.bytes + std::string(after, 'z');
                EXPECT_EQ(convert(text) == text, q.valid)
                    << q.name << " after " << before << ", before " << after;
            }
}

TEST(Quenda, BadArgumentsFailAndLeaveNoText) {
    char *out = reinterpret_cast<char *>(1);
    EXPECT_LT(quenda_1609(nullptr, &out, 0), 0);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<char *>(1);
    EXPECT_LT(quenda_1609("x", &out, 1), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_LT(quenda_1609("x", nullptr, 0), 0);
    quenda_1611(nullptr);
}

} // namespace
