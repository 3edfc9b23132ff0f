// The text conversion of quenda: UTF-8 passes through, anything else is read as Windows-1252.
#include "quenda.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

TEST(Quenda, ValidUtf8PassesAndEverythingElseIsReadAsWindows1252) {
    struct Case {
        const char *name;
        std::string in, out;
    } const cases[] = {
        {"empty", "", ""},
        {"ascii and markup", "<A HREF=\"x?lumo\">hi</A>\n", "<A HREF=\"x?lumo\">hi</A>\n"},
        {"utf-8 of two to four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac"},
        {"latin letters", "caf\xe9 na\xefve", "caf\xc3\xa9 na\xc3\xafve"},
        {"the 0x80 row", "\x80\x85\x99\x9f", "\xe2\x82\xac\xe2\x80\xa6\xe2\x84\xa2\xc5\xb8"},
        {"undefined bytes keep their value", "\x81\x8d\x8f\x90\x9d",
         "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
        {"one bad byte makes the whole text 1252", "\xc3\xa9 \xe9", "\xc3\x83\xc2\xa9 \xc3\xa9"},
        {"overlong form", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac"},
        {"cut sequence at the end", "ab\xe2\x82", "ab\xc3\xa2\xe2\x80\x9a"},
        {"top of Unicode", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convert(c.in), c.out) << c.name;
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
