// SPDX-License-Identifier: MIT
#include "support/process.h"

#include "support/host_fixture.h"

#include <chrono>
#include <thread>

namespace tqtest {

// Polls every 10 ms, 100 checks for each second allowed; zero seconds returns false without
// looking even once.
bool waitForFile(const std::string &path, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace tqtest
