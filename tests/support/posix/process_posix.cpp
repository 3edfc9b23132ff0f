#include "support/process.h"

#include "support/host_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace tqtest {

namespace {

std::string shellQuoted(const std::string &s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

ProgramRun runProgram(const std::vector<std::string> &argv, const std::string &input) {
    std::string base = (fs::temp_directory_path() / ("tq-run-" + std::to_string(getpid()))).string();
    std::string out = base + ".out";
    std::string in = base + ".in";
    writeFile(in, input);
    std::string command;
    for (const std::string &a : argv)
        command += shellQuoted(a) + " ";
    command += "<" + shellQuoted(in) + " >" + shellQuoted(out) + " 2>&1";
    ProgramRun run;
    int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.output = readFile(out);
    std::remove(out.c_str());
    std::remove(in.c_str());
    return run;
}

} // namespace tqtest
