#include "platform/entry.h"
#include "api/module_state.h"
#include "sessions/registry.h"
#include "support/faults.h"

#include <gtest/gtest.h>

using namespace tq;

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
    EXPECT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorFailure) << "no registry, nothing registered";
}

TEST(Module, SessionCreationWithoutMemoryRegistersNothing) {
    ASSERT_TRUE(sessionRegistryCreate());
    for (int n : {1, 2}) { // the record, then the list node
        tqtest::FailAllocation fail(n);
        EXPECT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorFailure) << n;
    }
    EXPECT_EQ(smGetSessionForRemoteUser("bob"), -1);
    EXPECT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
    EXPECT_EQ(smGetSessionForRemoteUser("bob"), 1);
    sessionRegistryDestroy();
}
