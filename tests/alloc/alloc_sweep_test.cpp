// SPDX-License-Identifier: MIT
// Every allocation an export makes, failed in turn: the global operator new (which then throws, as it
// does when memory runs out), malloc and its family where the C library lets a program replace them, and
// the platform's allocator. No exception may leave an export, and each gives its documented failure or
// its success with whole files. A program of its own, so that the replaced allocators touch nothing else.
#include "platform/platform.h"
#include "sweep/sweep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

// glibc lets a program replace malloc, calloc, realloc and free, and forwards to its own allocator under
// these names. The sanitizers keep malloc for themselves; there, and on other C libraries, the platform's
// allocator is wrapped instead.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define TQ_REPLACES_MALLOC 1
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}
#else
#define TQ_REPLACES_MALLOC 0
#endif

namespace {

int g_seen = 0;
int g_failAt = -1; // -1: not counting; 0: counting only

// True when this allocation is the one to fail. Allocations of the host's own procedures are not the
// library's and pass uncounted.
bool failsNow() {
    if (g_failAt < 0 || tqsweep::inHost()) return false;
    ++g_seen;
    return g_seen == g_failAt;
}

void *rawAllocate(size_t size) {
#if TQ_REPLACES_MALLOC
    return __libc_malloc(size ? size : 1);
#else
    return std::malloc(size ? size : 1);
#endif
}

void rawRelease(void *block) {
#if TQ_REPLACES_MALLOC
    __libc_free(block);
#else
    std::free(block);
#endif
}

#if !TQ_REPLACES_MALLOC
void *(*g_realPlatformAllocate)(size_t) = nullptr;
#endif

class AllocationFaults : public tqsweep::Injector {
  public:
    void arm(int failAt) override {
        g_seen = 0;
        g_failAt = failAt;
#if !TQ_REPLACES_MALLOC
        g_realPlatformAllocate = tq::platform().allocate;
        tq::platform().allocate = [](size_t size) -> void * {
            return failsNow() ? nullptr : g_realPlatformAllocate(size);
        };
#endif
    }
    int disarm() override {
        g_failAt = -1;
#if !TQ_REPLACES_MALLOC
        tq::platform().allocate = g_realPlatformAllocate;
#endif
        return g_seen;
    }
    std::string describe(int) const override { return "allocation"; }
};

class AllocationSweep : public ::testing::TestWithParam<std::string> {
  protected:
    const tqsweep::Scenario &scenario() const { return tqsweep::scenarioNamed(GetParam()); }
};

TEST_P(AllocationSweep, EachFailingAllocationGivesTheDocumentedResultAndNoException) {
    AllocationFaults faults;
    tqsweep::sweep(scenario(), faults);
}

INSTANTIATE_TEST_SUITE_P(Exports, AllocationSweep, ::testing::ValuesIn(tqsweep::scenarioNames()),
                         [](const auto &info) { return info.param; });

} // namespace

// ---- The replaced allocators ----

void *operator new(size_t size) {
    if (failsNow()) throw std::bad_alloc();
    if (void *p = rawAllocate(size)) return p;
    throw std::bad_alloc();
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept {
    return failsNow() ? nullptr : rawAllocate(size);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
    return failsNow() ? nullptr : rawAllocate(size);
}
void operator delete(void *p) noexcept { rawRelease(p); }
void operator delete[](void *p) noexcept { rawRelease(p); }
void operator delete(void *p, size_t) noexcept { rawRelease(p); }
void operator delete[](void *p, size_t) noexcept { rawRelease(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { rawRelease(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { rawRelease(p); }

#if TQ_REPLACES_MALLOC
extern "C" {
void *malloc(size_t size) { return failsNow() ? nullptr : __libc_malloc(size); }
void *calloc(size_t count, size_t size) { return failsNow() ? nullptr : __libc_calloc(count, size); }
void *realloc(void *block, size_t size) { return failsNow() ? nullptr : __libc_realloc(block, size); }
void free(void *block) { __libc_free(block); }
}
#endif
