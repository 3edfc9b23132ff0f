// SPDX-License-Identifier: MIT
// tqhost takes its work folder away when a run is cut short: interrupted, terminated, or writing to an
// output that was closed.
#include "support/host_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tqtest;

namespace {

// Goes by the start of the name alone, because the rest of it is not known here.
bool holdsWorkFolder(const std::string &tmp) {
    for (const std::string &e : entries(tmp))
        if (e.rfind("tqhost-", 0) == 0) return true;
    return false;
}

// Asks `done` before it looks at the clock, so the condition is tried at least once even with a
// limit of zero. The steady clock keeps a change of the system time from stretching or cutting the
// wait.
bool within(std::chrono::seconds limit, const std::function<bool()> &done) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(TqhostInterrupted, ARunCutShortLeavesNothingInTheTemporaryFolder) {
    for (int signal : {SIGINT, SIGTERM, SIGPIPE}) {
        SCOPED_TRACE(signal);
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        const std::string tmp =
            (fs::temp_directory_path() / ("tq-tqhost-cut-" + std::to_string(stamp))).string();
        fs::create_directories(tmp);
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(output[1], STDOUT_FILENO);
            // Both pipe ends must go once the output is duplicated. A read end left open in the
            // child would count as a reader, and its writes would raise no SIGPIPE after the
            // parent closes its own.
            close(output[0]);
            close(output[1]);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            setenv("TMPDIR", tmp.c_str(), 1);
            execl(TQHOST_PROGRAM, "tqhost", "demo", "--pace", "200", static_cast<char *>(nullptr));
            _exit(127);
        }
        // With this copy open, the read below would wait for ever if the child ended without
        // printing, since the pipe would never report its end.
        close(output[1]);
        // The demo is under way, its work folder made, once it has printed something.
        char buffer[256];
        ASSERT_GT(read(output[0], buffer, sizeof buffer), 0);
        ASSERT_TRUE(holdsWorkFolder(tmp));
        if (signal == SIGPIPE)
            close(output[0]); // its next line meets a closed output
        else
            kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << "ended by the signal, without its own clean-up";
        if (signal != SIGPIPE) close(output[0]);
        // The child is already reaped here, but its folder may go a little later, so the check is
        // repeated for up to ten seconds.
        EXPECT_TRUE(within(std::chrono::seconds(10), [&] { return !holdsWorkFolder(tmp); }))
            << "the work folder is still in " << tmp;
        std::error_code ec;
        fs::remove_all(tmp, ec);
    }
}

} // namespace
