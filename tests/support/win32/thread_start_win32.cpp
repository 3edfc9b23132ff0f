// SPDX-License-Identifier: MIT
// The first time a test thread reports a result part or a trace (GTEST_SKIP, SCOPED_TRACE, a failure),
// GoogleTest on Windows starts a thread that waits for the test thread to end. Started at the end of a
// test of a few milliseconds on a busy machine, that thread may still be starting when the process
// exits, and Wine, ending a thread in the middle of its start, kills the process with a segmentation
// fault after the test passed. So each test program has GoogleTest start that thread before the first
// test, and waits until the thread runs its own code.
//
// Compiled into each test program rather than kept in the support library: nothing refers to it, it
// only registers itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <atomic>

namespace {

std::atomic<int> g_threadsAttached{0};

// Called in every new thread once the system has finished starting it, before the thread's own code.
void NTAPI onThreadAttach(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) ++g_threadsAttached;
}

int threadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

class WatcherThreadStarted : public ::testing::Environment {
  public:
    void SetUp() override {
        int attached = g_threadsAttached;
        int before = threadsOfThisProcess();
        { SCOPED_TRACE("makes GoogleTest start its watcher of this thread"); }
        if (before < 0 || threadsOfThisProcess() <= before) return; // it was running already
        // Bounded, so that a system that never calls the callback costs a test program a few seconds,
        // not the whole run.
        for (int waited = 0; g_threadsAttached == attached && waited < 10000; ++waited)
            Sleep(1);
        // The callback runs while the loader attaches the thread under its lock; a thread ended while
        // it holds that lock would leave the exit waiting for it for ever. Taking the lock once (a load
        // of a module that is loaded already) waits until the thread has let it go.
        if (HMODULE kernel = LoadLibraryA("kernel32.dll")) FreeLibrary(kernel);
    }
};

[[maybe_unused]] ::testing::Environment *const g_watcherThreadStarted =
    ::testing::AddGlobalTestEnvironment(new WatcherThreadStarted);

} // namespace

// A TLS callback of the program: the loader calls it for each thread it starts.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK tqOnThreadAttach =
    onThreadAttach;
