// SPDX-License-Identifier: MIT
// The version the loaded library reports, the texts and names of the error codes, and the last error.
#include "support/host_fixture.h"

#include <cstring>
#include <set>
#include <utility>
#include <string>

using namespace tqtest;

namespace {

class Version : public HostTest {};
// Its test creates a session without starting the session manager itself, so it relies on the
// fixture for that.
class LastError : public StartedHostTest {};

TEST_F(Version, TheLoadedLibraryReportsTheVersionOfItsHeaders) {
    // Starting at -1 keeps an output that was never written from passing as a version part of 0.
    int32_t major = -1, minor = -1, patch = -1;
    const char *text = tq.TQHostGetVersion(&major, &minor, &patch);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, TQ_VERSION_STRING);
    EXPECT_EQ(major, TQ_VERSION_MAJOR);
    EXPECT_EQ(minor, TQ_VERSION_MINOR);
    EXPECT_EQ(patch, TQ_VERSION_PATCH);
    // Ties the text to the numbers: 1, 2 and 3 must read exactly "1.2.3", with no suffix or
    // padding.
    EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch), text);
    EXPECT_STREQ(tq.TQHostGetVersion(nullptr, nullptr, nullptr), text) << "every output may be null";
}

TEST_F(Version, EveryErrorCodeHasATextOfItsOwnAndOthersOneForAll) {
    std::set<std::string> texts;
    // Walks every integer in the range, so a code added after the last constant needs this bound
    // moved, here and in the name test.
    for (int32_t code = kTQErrorSuccess; code <= kTQErrorFileAlreadyRegistered; ++code) {
        const char *text = tq.TQHostErrorText(code);
        ASSERT_NE(text, nullptr) << code;
        EXPECT_GT(std::strlen(text), 0u) << code;
        // The set holds copies, so texts are compared by content and not by pointer.
        EXPECT_TRUE(texts.insert(text).second) << "code " << code << " shares its text: " << text;
    }
    // With the last code at 12, the second value is 13, the first one past the range.
    for (int32_t code : {-1, kTQErrorFileAlreadyRegistered + 1, INT32_MIN, INT32_MAX}) {
        EXPECT_STREQ(tq.TQHostErrorText(code), "unknown error code") << code;
        EXPECT_STREQ(tq.TQHostErrorName(code), "kTQErrorUnknown") << code;
    }
}

TEST_F(Version, EveryErrorCodeIsNamedAsItsConstant) {
    const std::pair<int32_t, const char *> names[] = {
        {kTQErrorSuccess, "kTQErrorSuccess"},
        {kTQErrorFailure, "kTQErrorFailure"},
        {kTQErrorNullPointer, "kTQErrorNullPointer"},
        {kTQErrorResourceAllocationError, "kTQErrorResourceAllocationError"},
        {kTQErrorFileAlreadyRegistered, "kTQErrorFileAlreadyRegistered"},
    };
    for (const auto &[code, name] : names)
        EXPECT_STREQ(tq.TQHostErrorName(code), name);
    // Covers the codes the table leaves out: two that both fell back to "kTQErrorUnknown" would
    // collide here.
    std::set<std::string> all;
    for (int32_t code = kTQErrorSuccess; code <= kTQErrorFileAlreadyRegistered; ++code)
        EXPECT_TRUE(all.insert(tq.TQHostErrorName(code)).second) << code;
}

// The host reads the last error that an export documents, and reading it changes nothing.
TEST_F(LastError, AFailedCallsCodeReadsBackUntilTheNextCallThatSetsIt) {
    char folder[260];
    // This export returns 0 for failure and 1 for success, so the reason has to come from the last
    // error.
    ASSERT_EQ(0, tq.TQGetMyClipsFolderName(404, folder)) << "no such session";
    EXPECT_EQ(kTQErrorFailure, tq.TQHostGetLastError());
    EXPECT_EQ(kTQErrorFailure, tq.TQHostGetLastError()) << "reading it leaves it";
    tq.TQHostErrorText(kTQErrorSuccess);
    EXPECT_EQ(kTQErrorFailure, tq.TQHostGetLastError()) << "a call that documents no last error leaves it";
    ASSERT_EQ(kTQErrorSuccess, tq.TQCreateSession(1, 0, 0, "ann", "bob"));
    ASSERT_EQ(1, tq.TQGetMyClipsFolderName(1, folder));
    // Nothing reads the code between the two successful calls, so this doesn't show which of them
    // replaced the failure.
    EXPECT_EQ(kTQErrorSuccess, tq.TQHostGetLastError());
}

} // namespace
