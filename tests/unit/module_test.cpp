// SPDX-License-Identifier: MIT
#include "platform/entry.h"
#include "api/module_state.h"
#include "core/runtime.h"
#include "sessions/registry.h"
#include "support/faults.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tq;
namespace fs = std::filesystem;

// Checks the module's entry call, and what the last error and the session registry hold after
// calls that succeed, fail or run out of memory. The instance, the last error, the registry and
// the host's procedure outlive a single test. Tests therefore set a known last error where they
// need one, and those that create a registry or install a procedure take it away again. Failures
// are injected by scoped objects, and the blocks around them mark which calls are meant to fail.
TEST(Module, EveryEntryCallRecordsTheInstanceAndSucceeds) {
    int a = 0, b = 0;
    EXPECT_EQ(moduleEntry(&a, kEntryProcessAttach), 1);
    EXPECT_EQ(moduleInstance(), &a);
    EXPECT_EQ(moduleEntry(&b, kEntryThreadAttach), 1);
    EXPECT_EQ(moduleInstance(), &b);
    EXPECT_EQ(moduleEntry(&b, kEntryProcessDetach), 1);
    EXPECT_EQ(moduleInstance(), &b);
}

TEST(Module, LastErrorStaysUntilAnOperationThatSetsIt) {
    // No session 4242 has been created, so this call fails and sets the error that the lookup
    // below must leave alone.
    EXPECT_EQ(TQSetSessionParams(4242, 1, 1, nullptr, nullptr), kTQErrorNullPointer);
    EXPECT_EQ(lastError(), kTQErrorNullPointer);
    smGetPlayerForSession(4242);
    EXPECT_EQ(lastError(), kTQErrorNullPointer) << "a lookup that does not use LastError leaves it";
}

TEST(Module, StartUpWithoutMemoryForTheRegistryReports9) {
    {
        tqtest::FailAllocation fail(1);
        EXPECT_EQ(InitSessionManager(), kTQErrorResourceAllocationError);
    }
    EXPECT_EQ(lastError(), kTQErrorResourceAllocationError);
    // Memory is available again here, so this failure comes from the absent registry alone.
    EXPECT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorFailure) << "no registry, nothing registered";
}

TEST(Module, SessionCreationWithoutMemoryRegistersNothing) {
    ASSERT_TRUE(sessionRegistryCreate());
    // With 1 the record itself cannot be made. With 2 the record exists but cannot be linked into
    // the list, and must not count as registered.
    for (int n : {1, 2}) { // the record, then the list node
        tqtest::FailAllocation fail(n);
        EXPECT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorFailure) << n;
    }
    // Asked before the next creation, because repeating a registered session also returns success
    // and would hide a leftover.
    EXPECT_EQ(smGetSessionForRemoteUser("bob"), -1);
    EXPECT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    EXPECT_EQ(smGetSessionForRemoteUser("bob"), 1);
    sessionRegistryDestroy();
}

// A registration tells in the last error whether the default picture is in place, though its result is
// success either way; a refused or repeated one leaves the last error as it was.
TEST(Module, SessionCreationTellsThePicturesOutcomeInLastError) {
    static std::string documents;
    documents =
        (fs::temp_directory_path() / ("tq-unit-picture-" + std::to_string(tqtest::processId()))).string();
    const fs::path myClips = fs::path(documents) / "lumo" / "myclips" / "ann";
    fs::remove_all(documents);
    fs::create_directories(myClips);
    // The stream is a temporary that closes at the end of this statement, so the picture is on
    // disk before the session is created.
    std::ofstream(myClips / "KAVOPicture.jpg") << "the user's own picture";
    auto realDocuments = platform().documentsFolder;
    platform().documentsFolder = [](char *out) {
        return copyWhole(out, kMaxPath, documents.c_str()) ? 1 : 0;
    };
    ASSERT_TRUE(sessionRegistryCreate());

    // An error is planted first, so the success read below must have been written by the
    // registration.
    setLastError(kTQErrorNullPointer);
    EXPECT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    EXPECT_EQ(lastError(), kTQErrorSuccess) << "the user's own picture is kept";
    setLastError(kTQErrorNullPointer);
    EXPECT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    EXPECT_EQ(TQCreateSession(2, 0, 0, nullptr, "bob"), kTQErrorNullPointer);
    EXPECT_EQ(lastError(), kTQErrorNullPointer) << "nothing registered, nothing set";
    {
        // Carol is a new user, so her registration has to place a picture, and without a documents
        // folder it cannot.
        tqtest::FailNth<&Platform::documentsFolder> noDocuments(0);
        EXPECT_EQ(TQCreateSession(3, 0, 0, "carol", "bob"), kTQErrorSuccess);
    }
    EXPECT_EQ(lastError(), kTQErrorFailure) << "registered, without its picture";

    sessionRegistryDestroy();
    platform().documentsFolder = realDocuments;
    fs::remove_all(documents);
}

namespace {
// Returns 7 only if the lookup finds bob as session 1, so a 7 in the test below proves that the
// call back into the library worked.
int32_t TQ_CALL answerAfterALookup(HostEvent *) { return smGetSessionForRemoteUser("bob") == 1 ? 7 : -1; }
} // namespace

// The last error is set before the host is asked for a session: what the host's procedure leaves by
// calling back into the library is what stays.
TEST(Module, AskingTheHostForASessionKeepsWhatItsProcedureLeft) {
    ASSERT_TRUE(sessionRegistryCreate());
    ASSERT_EQ(sessionAdd(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    TQInstallEventProc(answerAfterALookup);
    // Carol is unknown, so with 1 the host is asked, and its lookup of bob leaves success behind.
    // With 0 nobody is asked, and the null pointer error set beforehand stays.
    EXPECT_EQ(TQGetSessionForRemoteUser("carol", 1), 7);
    EXPECT_EQ(lastError(), kTQErrorSuccess);
    EXPECT_EQ(TQGetSessionForRemoteUser("carol", 0), -1);
    EXPECT_EQ(lastError(), kTQErrorNullPointer);
    TQInstallEventProc(nullptr);
    sessionRegistryDestroy();
}
