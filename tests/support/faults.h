/* SPDX-License-Identifier: MIT */
// Injected faults for unit tests: wraps services of the platform table so that a chosen call fails
// without reaching the system while every other call goes through.
#pragma once

#include "platform/platform.h"

namespace tqtest {

// Fails the Nth call of one service: it returns `failure`.
template <auto Member> class FailNth;

template <typename R, typename... Args, R (*tq::Platform::*Member)(Args...)> class FailNth<Member> {
  public:
    // n counts from 1; n == 0 fails every call.
    explicit FailNth(int n, R failure = R{}) {
        original_ = tq::platform().*Member;
        countdown_ = n;
        failure_ = failure;
        calls_ = 0;
        tq::platform().*Member = &FailNth::call;
    }
    ~FailNth() { tq::platform().*Member = original_; }
    FailNth(const FailNth &) = delete;
    FailNth &operator=(const FailNth &) = delete;

    static int calls() { return calls_; }

  private:
    static R call(Args... args) {
        ++calls_;
        if (countdown_ == 0 || calls_ == countdown_) return failure_;
        return original_(args...);
    }
    static inline R (*original_)(Args...) = nullptr;
    static inline int countdown_ = 0;
    static inline int calls_ = 0;
    static inline R failure_{};
};

// The Nth allocation fails.
using FailAllocation = FailNth<&tq::Platform::allocate>;

// A disk that fills up during the Nth write: that write takes only its first `keep` bytes (never all of
// them) and reports the short count, and from then on every write and flush fails. A file that was
// written to fails at its close and is not published, as on a real full disk, whose last buffer could
// not go out; files that were only read close as usual.
class ShortWrite {
  public:
    explicit ShortWrite(int n, size_t keep = 0) {
        write_ = tq::platform().writeFile;
        flush_ = tq::platform().flushFile;
        close_ = tq::platform().closeFile;
        discard_ = tq::platform().discardFile;
        n_ = n;
        keep_ = keep;
        writes_ = 0;
        tripped_ = false;
        for (auto &f : written_)
            f = nullptr;
        tq::platform().writeFile = &ShortWrite::write;
        tq::platform().flushFile = &ShortWrite::flush;
        tq::platform().closeFile = &ShortWrite::close;
        tq::platform().discardFile = &ShortWrite::discard;
    }
    ~ShortWrite() {
        tq::platform().writeFile = write_;
        tq::platform().flushFile = flush_;
        tq::platform().closeFile = close_;
        tq::platform().discardFile = discard_;
    }
    ShortWrite(const ShortWrite &) = delete;
    ShortWrite &operator=(const ShortWrite &) = delete;

    static int writes() { return writes_; }
    static bool tripped() { return tripped_; }

  private:
    static size_t write(tq::File *file, const void *data, size_t size) {
        ++writes_;
        remember(file);
        if (tripped_) return 0;
        if (writes_ != n_) return write_(file, data, size);
        tripped_ = true;
        size_t keep = keep_ < size ? keep_ : (size ? size - 1 : 0);
        return keep ? write_(file, data, keep) : 0;
    }
    static int flush(tq::File *file) { return tripped_ ? 0 : flush_(file); }
    static int close(tq::File *file) {
        if (forget(file) && tripped_) {
            discard_(file);
            return 0;
        }
        return close_(file);
    }
    static void discard(tq::File *file) {
        forget(file);
        discard_(file);
    }
    static void remember(tq::File *file) {
        tq::File **free = nullptr;
        for (auto &f : written_) {
            if (f == file) return;
            if (!f && !free) free = &f;
        }
        if (free) *free = file;
    }
    static bool forget(tq::File *file) {
        for (auto &f : written_)
            if (f == file) {
                f = nullptr;
                return true;
            }
        return false;
    }

    static inline size_t (*write_)(tq::File *, const void *, size_t) = nullptr;
    static inline int (*flush_)(tq::File *) = nullptr;
    static inline int (*close_)(tq::File *) = nullptr;
    static inline void (*discard_)(tq::File *) = nullptr;
    static inline int n_ = 0, writes_ = 0;
    static inline size_t keep_ = 0;
    static inline bool tripped_ = false;
    static inline tq::File *written_[64] = {};
};

} // namespace tqtest
