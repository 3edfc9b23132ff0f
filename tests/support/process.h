// Runs a program to its end, as a user at a prompt would, with what it prints captured.
#pragma once

#include <string>
#include <vector>

namespace tqtest {

struct ProgramRun {
    int status = -1;    // the exit status, -1 when the program could not be run or did not exit
    std::string output; // standard output and standard error, interleaved as written
};

// argv[0] is the program's path; `input`, when not empty, is given to it as standard input.
ProgramRun runProgram(const std::vector<std::string> &argv, const std::string &input = std::string());

} // namespace tqtest
