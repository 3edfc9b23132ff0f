// The version the loaded library reports and the texts of the error codes.
#include "support/host_fixture.h"

#include <cstring>
#include <set>
#include <string>

using namespace tqtest;

namespace {

class Version : public HostTest {};

TEST_F(Version, TheLoadedLibraryReportsTheVersionOfItsHeaders) {
    int32_t major = -1, minor = -1, patch = -1;
    const char *text = tq.TQHostGetVersion(&major, &minor, &patch);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, TQ_VERSION_STRING);
    EXPECT_EQ(major, TQ_VERSION_MAJOR);
    EXPECT_EQ(minor, TQ_VERSION_MINOR);
    EXPECT_EQ(patch, TQ_VERSION_PATCH);
    EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch), text);
    EXPECT_STREQ(tq.TQHostGetVersion(nullptr, nullptr, nullptr), text) << "every output may be null";
}

TEST_F(Version, EveryErrorCodeHasATextOfItsOwnAndOthersOneForAll) {
    std::set<std::string> texts;
    for (int32_t code = kTQErrorSuccess; code <= kTQErrorFileAlreadyRegistered; ++code) {
        const char *text = tq.TQHostErrorText(code);
        ASSERT_NE(text, nullptr) << code;
        EXPECT_GT(std::strlen(text), 0u) << code;
        EXPECT_TRUE(texts.insert(text).second) << "code " << code << " shares its text: " << text;
    }
    for (int32_t code : {-1, kTQErrorFileAlreadyRegistered + 1, INT32_MIN, INT32_MAX})
        EXPECT_STREQ(tq.TQHostErrorText(code), "unknown error code") << code;
}

} // namespace
