#include "support/process.h"

#include "support/host_fixture.h"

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

} // namespace tqtest
