// Injected faults for unit tests: wraps one service of the platform table so that its Nth call fails
// (returns `failure` without reaching the system) while every other call goes through.
#pragma once

#include "platform/platform.h"

namespace tqtest {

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

} // namespace tqtest
