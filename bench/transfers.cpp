// SPDX-License-Identifier: MIT
// The hot path of a transfer: one progress report with a host event procedure installed and a context
// with onProgress, beside a bare call of the same two procedures and one read of the platform clock.
// The library's own cost per report is the difference; compare the figures as ratios of one run.
#include "api/module_state.h"
#include "sessions/registry.h"
#include "transfers/movie_queue.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr TQWindow kPlayer = 0x101;

int32_t onEvent(HostEvent *event) {
    benchmark::DoNotOptimize(event->word12);
    return 0;
}

int32_t onProgress(uint32_t, int32_t, int32_t byteCount) {
    benchmark::DoNotOptimize(byteCount);
    return 0;
}

ControlTransferContext g_context;

// The player accepts every transfer; the recorder is no control the host knows.
intptr_t acceptingControl(void *, uint32_t control, uint32_t, uintptr_t, intptr_t lParam) {
    if (control != kPlayer) return 0;
    TQ_MESSAGE_CONTEXT(reinterpret_cast<ControlMessage *>(lParam)) = &g_context;
    return 0;
}

// Clip paths as a deep live folder gives them: every name shares a prefix of over 200 characters and they
// differ only near their end, which is where a lookup that compares whole names first pays the most.
std::string clipName(int i) {
    static const std::string prefix =
        "C:\\Documents and Settings\\somebody with a long name\\My Documents\\lumo"
        "\\live\\somebody with a long name_a friend with a long name too.tqsession"
        "\\a friend with a long name too\\a friend with a long name too-030504T1407";
    return prefix + std::to_string(10 + i) + ".mov";
}

// A session with `entries` transfers registered; the last one is reported on.
std::string setUp(int entries) {
    tq::platform().documentsFolder = [](char *) { return 0; }; // nothing reaches the user's folders
    tq::sessionRegistryCreate();
    tq::movieQueueCreate();
    TQCreateSession(5, kPlayer, 0x102, "me", "bob");
    TQHostOps ops{};
    ops.size = sizeof ops;
    ops.control = acceptingControl;
    TQHostSetOps(&ops);
    g_context.userData = 7;
    g_context.onProgress = onProgress;
    TQInstallEventProc(onEvent);
    std::string name;
    for (int i = 0; i < entries; ++i) {
        name = clipName(i);
        TQRegisterFile("bob", name.c_str(), 1 << 30, 0, 0, i);
    }
    return name;
}

void tearDown(int entries) {
    for (int i = 0; i < entries; ++i)
        TQUnregisterFile(clipName(i).c_str());
    TQInstallEventProc(nullptr);
    tq::movieQueueDestroy();
    tq::sessionRegistryDestroy();
    tq::restoreDefaultPlatform();
}

void BM_ProgressReport(benchmark::State &state) {
    int entries = int(state.range(0));
    std::string name = setUp(entries);
    for (auto _ : state)
        TQFileTransferProgress(name.c_str(), 1, 100);
    tearDown(entries);
}
BENCHMARK(BM_ProgressReport)->Arg(1)->Arg(19);

// What a report cannot do without: the two procedures it calls, through pointers the compiler cannot see.
void BM_BareProcedures(benchmark::State &state) {
    HostEvent event{};
    HostEventProc proc = onEvent;
    TQTransferProgressProc progress = onProgress;
    for (auto _ : state) {
        benchmark::DoNotOptimize(proc);
        benchmark::DoNotOptimize(progress);
        progress(7, 1, 100);
        proc(&event);
    }
}
BENCHMARK(BM_BareProcedures);

void BM_ClockRead(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::platform().clockMilliseconds());
}
BENCHMARK(BM_ClockRead);

} // namespace

BENCHMARK_MAIN();
