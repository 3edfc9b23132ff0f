/* SPDX-License-Identifier: MIT */
// Runs a program to its end, as a user at a prompt would, with what it prints captured.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tqtest {

struct ProgramRun {
    int status = -1;    // the exit status, -1 when the program could not be run or did not exit
    std::string output; // standard output and standard error, interleaved as written
};

// argv[0] is the program's path; `input`, when not empty, is given to it as standard input.
ProgramRun runProgram(const std::vector<std::string> &argv, const std::string &input = std::string());

// A second process that runs beside the test (with the test's environment) until it ends or is killed;
// one still running when the object goes is killed.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool start(const std::vector<std::string> &argv);
    // Ends it at once, as a user's kill or a crash would, and waits until it is gone.
    void kill();
    // Waits for its end: its exit status, -1 when it did not exit by itself.
    int wait();

  private:
    long long id_ = -1; // a process id on POSIX, a process handle on Windows
};

// Waits until `path` exists, for at most `seconds`; false when it never did.
bool waitForFile(const std::string &path, int seconds = 60);
// A program started beside this one and not yet waited for.
using Started = intptr_t;
inline constexpr Started kNotStarted = -1;

// Starts argv (argv[0] the program's path) with this process's environment and standard streams, without
// waiting for it; kNotStarted when it could not be started.
Started startProgram(const std::vector<std::string> &argv);
// What waitProgram gives for a program that ended by killSelf.
inline constexpr int kKilledStatus = -9;
// Waits for the program to end: its exit status, kKilledStatus when it was killed as killSelf kills, -1
// when it ended otherwise.
int waitProgram(Started program);
// The path of this process's own program file.
std::string ownProgram();
// How many programs a sweep may start for one scenario in the time a test has.
extern const int kProcessesPerSweep;
// Runs `body` as a user without privileges, so that a permission check holds: where this process runs as
// root (CI runs every suite as root, and root passes every permission check), in a child made by fork
// that first becomes the user nobody; elsewhere (another user, Windows) in this process. Gives what
// `body` gives (0 to 254), or -1 when the child could not become that user or did not exit. `body` reports
// through its result alone: a child's GoogleTest failures never reach this process.
int asUnprivilegedUser(const std::function<int()> &body);
// Whether asUnprivilegedUser runs its body in a child of another user's (root on POSIX), which then
// reaches only what every user may: folders it must write in are opened to all with openToEveryone.
bool dropsPrivileges();
// Runs the current test once more, whole, in a program of its own (this one, filtered to the test) as the
// user nobody, for a test whose every check means a permission check: its exit status, 0 when it passed.
// Only where dropsPrivileges(); -1 when it could not be run.
int rerunAsUnprivilegedUser();
// Gives every user read, write and search permission on `path`, for a body of asUnprivilegedUser.
void openToEveryone(const std::string &path);
// Ends this process on the spot, as a kill from outside does: no exit handlers, no buffers flushed, open
// files left as they are (a real SIGKILL on POSIX, TerminateProcess on Windows).
[[noreturn]] void killSelf();

} // namespace tqtest
