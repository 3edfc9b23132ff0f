// SPDX-License-Identifier: MIT
#include "support/process.h"

#include "support/host_fixture.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts other programs and forked children, waits for them and turns the way they ended into a
// plain integer. runProgram goes through the shell, with input and output held in files, while
// startProgram and ChildProcess spawn directly and leave the waiting to waitProgram or
// ChildProcess::wait. asUnprivilegedUser forks a child that gives up root before it runs the body;
// rerunAsUnprivilegedUser builds on it by having that child replace itself with a fresh run of the
// test program.
extern char **environ;

namespace tqtest {

namespace {

// Between single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string &s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

ProgramRun runProgram(const std::vector<std::string> &argv, const std::string &input) {
    // The process id keeps test programs running at once apart; two calls within one process share
    // these names, so they must not overlap.
    std::string base = (fs::temp_directory_path() / ("tq-run-" + std::to_string(getpid()))).string();
    std::string out = base + ".out";
    std::string in = base + ".in";
    writeFile(in, input);
    std::string command;
    for (const std::string &a : argv)
        command += shellQuoted(a) + " ";
    // The order matters: 2>&1 copies standard output as it stands, so it must follow the
    // redirection to the file.
    command += "<" + shellQuoted(in) + " >" + shellQuoted(out) + " 2>&1";
    ProgramRun run;
    int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.output = readFile(out);
    std::remove(out.c_str());
    std::remove(in.c_str());
    return run;
}

const int kProcessesPerSweep = 80;

Started startProgram(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (argv.empty() || posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return kNotStarted;
    return Started(pid);
}

int waitProgram(Started program) {
    int status;
    while (waitpid(pid_t(program), &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return kKilledStatus;
    return -1;
}

std::string ownProgram() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

bool dropsPrivileges() { return geteuid() == 0; }

void openToEveryone(const std::string &path) { chmod(path.c_str(), 0777); }

int asUnprivilegedUser(const std::function<int()> &body) {
    if (!dropsPrivileges()) return body();
    const passwd *nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    // Output still buffered here would be copied into the child by fork and printed a second time
    // when the child flushes.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The user id changes last, because without root the two group calls would be refused.
        // Status 255 is kept for a failure here, which is why a body's result of 300 or -3 is
        // reported as 254.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0) _exit(255);
        int result = body();
        std::fflush(nullptr);
        _exit(result < 0 || result > 254 ? 254 : result);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

int rerunAsUnprivilegedUser() {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info || !dropsPrivileges()) return -1;
    std::string program = ownProgram();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    return asUnprivilegedUser([&] {
        char *argv[] = {program.data(), filter.data(), nullptr};
        execv(program.c_str(), argv);
        return 254;
    });
}

void killSelf() {
    kill(getpid(), SIGKILL);
    _exit(137); // not reached
}

} // namespace tqtest

namespace tqtest {

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::start(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    id_ = pid;
    return true;
}

void ChildProcess::kill() {
    if (id_ < 0) return;
    ::kill(pid_t(id_), SIGKILL);
    wait();
}

int ChildProcess::wait() {
    if (id_ < 0) return -1;
    int status = 0;
    pid_t pid = pid_t(id_);
    // Cleared before the wait, so that a later wait or the destructor's kill does nothing instead
    // of reaching a process id the system may have given to another process.
    id_ = -1;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tqtest
