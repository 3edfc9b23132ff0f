// SPDX-License-Identifier: MIT
// Every platform call a scenario makes, failed in turn: each export that touches the platform gives its
// documented failure or its success, and leaves every file whole.
#include "platform/platform.h"
#include "sweep/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tq::Platform;

// One sweep's count of the calls that can fail, with the service of each.
struct Calls {
    int seen = 0;
    int failAt = -1; // -1: not counting
    std::vector<const char *> names;

    // True when this call is the one to fail.
    bool next(const char *name) {
        if (failAt < 0) return false;
        ++seen;
        if (failAt == 0) names.push_back(name);
        return seen == failAt;
    }
};
Calls g_calls;

template <auto Member> struct Tap;

template <typename R, typename... Args, R (*Platform::*Member)(Args...)> struct Tap<Member> {
    static inline R (*real)(Args...) = nullptr;
    static inline const char *name = nullptr;
    static inline R failure{};

    static R call(Args... args) {
        if (g_calls.next(name)) return failure;
        return real(args...);
    }
    static void wrap(const char *serviceName, R failureValue) {
        real = tq::platform().*Member;
        name = serviceName;
        failure = failureValue;
        tq::platform().*Member = &Tap::call;
    }
    static void unwrap() { tq::platform().*Member = real; }
};

// The formatting service fails as its runtime does: an empty text.
int (*g_realFormat)(char *, size_t, const char *, va_list) = nullptr;
int failingFormat(char *out, size_t size, const char *format, va_list args) {
    if (g_calls.next("formatV")) {
        if (out && size) out[0] = 0;
        return -1;
    }
    return g_realFormat(out, size, format, args);
}

// A disk that fills up: the write that fails takes half its bytes and reports the short count, and from
// then on every write and flush fails; a file written to then fails at its close and is not published,
// as the file layer does after a failed write.
struct Disk {
    static inline size_t (*write)(tq::File *, const void *, size_t) = nullptr;
    static inline int (*flush)(tq::File *) = nullptr;
    static inline int (*close)(tq::File *) = nullptr;
    static inline void (*discard)(tq::File *) = nullptr;
    static inline bool full = false;
    static inline std::vector<tq::File *> written;

    static size_t shortWrite(tq::File *file, const void *data, size_t size) {
        if (std::find(written.begin(), written.end(), file) == written.end()) written.push_back(file);
        if (g_calls.next("writeFile (short)")) {
            full = true;
            return size > 1 ? write(file, data, size / 2) : 0;
        }
        return full ? 0 : write(file, data, size);
    }
    static int failingFlush(tq::File *file) {
        if (g_calls.next("flushFile") || full) return 0;
        return flush(file);
    }
    static bool forget(tq::File *file) {
        auto it = std::find(written.begin(), written.end(), file);
        if (it == written.end()) return false;
        written.erase(it);
        return true;
    }
    static int failingClose(tq::File *file) {
        bool wasWritten = forget(file);
        // A close that fails still closes: the file is gone either way.
        if (g_calls.next("closeFile") || (wasWritten && full)) {
            discard(file);
            return 0;
        }
        return close(file);
    }
    static void trackedDiscard(tq::File *file) {
        forget(file);
        discard(file);
    }
    static void wrap() {
        tq::Platform &p = tq::platform();
        write = p.writeFile;
        flush = p.flushFile;
        close = p.closeFile;
        discard = p.discardFile;
        full = false;
        written.clear();
        p.writeFile = shortWrite;
        p.flushFile = failingFlush;
        p.closeFile = failingClose;
        p.discardFile = trackedDiscard;
    }
    static void unwrap() {
        tq::Platform &p = tq::platform();
        p.writeFile = write;
        p.flushFile = flush;
        p.closeFile = close;
        p.discardFile = discard;
    }
};

// Each service that can fail, with what it gives when it does. The locale's date and time are left out:
// without them a page only lacks its time stamp.
#define TQ_FALLIBLE_SERVICES(X)                                                                              \
    X(allocate, nullptr)                                                                                     \
    X(moduleFilePath, 0)                                                                                     \
    X(loadString, 0)                                                                                         \
    X(documentsFolder, 0)                                                                                    \
    X(pathExists, 0)                                                                                         \
    X(foldName, 0)                                                                                           \
    X(sameEntry, 0)                                                                                          \
    X(createDirectory, 0)                                                                                    \
    X(removeDirectory, 0)                                                                                    \
    X(deleteFile, 0)                                                                                         \
    X(copyFile, 0)                                                                                           \
    X(moveFile, 0)                                                                                           \
    X(openFile, nullptr)                                                                                     \
    X(readFile, -1)                                                                                          \
    X(fileSize, -1)                                                                                          \
    X(findFirst, tq::kInvalidFind)                                                                           \
    X(findNext, 0)                                                                                           \
    X(openLock, tq::kNoLock)                                                                                 \
    X(lockFile, 0)                                                                                           \
    X(fileDialog, 0)                                                                                         \
    X(messageBox, 0)

class PlatformFaults : public tqsweep::Injector {
  public:
    void arm(int failAt) override {
        g_calls = {};
        g_calls.failAt = failAt;
#define TQ_WRAP(member, failure) Tap<&Platform::member>::wrap(#member, failure);
        TQ_FALLIBLE_SERVICES(TQ_WRAP)
#undef TQ_WRAP
        g_realFormat = tq::platform().formatV;
        tq::platform().formatV = failingFormat;
        Disk::wrap();
        if (failAt == 0) names_.clear();
    }
    int disarm() override {
#define TQ_UNWRAP(member, failure) Tap<&Platform::member>::unwrap();
        TQ_FALLIBLE_SERVICES(TQ_UNWRAP)
#undef TQ_UNWRAP
        tq::platform().formatV = g_realFormat;
        Disk::unwrap();
        if (g_calls.failAt == 0) names_ = g_calls.names;
        int seen = g_calls.seen;
        g_calls.failAt = -1;
        return seen;
    }
    std::string describe(int k) const override {
        return k >= 1 && size_t(k) <= names_.size() ? names_[k - 1] : "?";
    }

  private:
    std::vector<const char *> names_;
};

class FaultSweep : public ::testing::TestWithParam<std::string> {
  protected:
    const tqsweep::Scenario &scenario() const { return tqsweep::scenarioNamed(GetParam()); }
};

TEST_P(FaultSweep, EachFailingPlatformCallGivesTheDocumentedResultAndLeavesFilesWhole) {
    PlatformFaults faults;
    EXPECT_GT(tqsweep::sweep(scenario(), faults), 0) << "the scenario makes no platform call";
}

INSTANTIATE_TEST_SUITE_P(Exports, FaultSweep, ::testing::ValuesIn(tqsweep::scenarioNames()),
                         [](const auto &info) { return info.param; });

} // namespace
