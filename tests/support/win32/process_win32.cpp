// SPDX-License-Identifier: MIT
#include "support/process.h"

#include "support/host_fixture.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <process.h>

namespace tqtest {

namespace {

std::string cmdQuoted(const std::string &s) { return "\"" + s + "\""; }

} // namespace

ProgramRun runProgram(const std::vector<std::string> &argv, const std::string &input) {
    // Files of their own for each run: a file that the last program still holds (Wine lets go of one late)
    // can then neither refuse this run's output nor be read as it.
    static int runs = 0;
    std::string base =
        (fs::temp_directory_path() / ("tq-run-" + std::to_string(_getpid()) + "-" + std::to_string(++runs)))
            .string();
    std::string out = base + ".out";
    std::string in = base + ".in";
    writeFile(in, input);
    std::string command;
    for (const std::string &a : argv)
        command += cmdQuoted(a) + " ";
    command += "<" + cmdQuoted(in) + " >" + cmdQuoted(out) + " 2>&1";
    ProgramRun run;
    // cmd.exe takes the first and the last quote of its line away: one more pair keeps the line whole.
    run.status = std::system(("\"" + command + "\"").c_str());
    run.output = readFile(out);
    std::remove(out.c_str());
    std::remove(in.c_str());
    return run;
}

namespace {

// The exit code that killSelf gives its process, to tell a kill from an exit.
constexpr UINT kKilledCode = 0x7409;

// Quoted as the runtime's parser of a command line reads it back.
std::string argumentQuoted(const std::string &s) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : s) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

} // namespace

// Wine starts a process in a few tenths of a second.
const int kProcessesPerSweep = 24;

Started startProgram(const std::vector<std::string> &argv) {
    if (argv.empty()) return kNotStarted;
    std::string line;
    for (const std::string &a : argv)
        line += (line.empty() ? "" : " ") + argumentQuoted(a);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &info))
        return kNotStarted;
    CloseHandle(info.hThread);
    return Started(info.hProcess);
}

int waitProgram(Started program) {
    HANDLE process = HANDLE(program);
    DWORD code = DWORD(-1);
    bool ended =
        WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (!ended) return -1;
    return code == kKilledCode ? kKilledStatus : int(code);
}

std::string ownProgram() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

// Windows has no user whose permissions a test could take here: a read-only file is kept out by its
// attribute, for every user alike.
bool dropsPrivileges() { return false; }

void openToEveryone(const std::string &) {}

int asUnprivilegedUser(const std::function<int()> &body) { return body(); }

int rerunAsUnprivilegedUser() { return -1; }

void killSelf() {
    TerminateProcess(GetCurrentProcess(), kKilledCode);
    ExitProcess(kKilledCode); // not reached
}

} // namespace tqtest

namespace tqtest {

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::start(const std::vector<std::string> &argv) {
    std::string line;
    for (const std::string &a : argv)
        line += cmdQuoted(a) + " ";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return false;
    CloseHandle(info.hThread);
    id_ = reinterpret_cast<intptr_t>(info.hProcess);
    return true;
}

void ChildProcess::kill() {
    if (id_ < 0) return;
    TerminateProcess(reinterpret_cast<HANDLE>(intptr_t(id_)), 137);
    wait();
}

int ChildProcess::wait() {
    if (id_ < 0) return -1;
    HANDLE process = reinterpret_cast<HANDLE>(intptr_t(id_));
    id_ = -1;
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    bool exited = GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return exited && code != 137 ? int(code) : -1;
}

} // namespace tqtest
