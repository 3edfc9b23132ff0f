/* SPDX-License-Identifier: MIT */
// What the sweeps that run a scenario in processes of their own share: the child processes (this same
// program, started with --tq-child), the folder through which they and the sweep talk, and the checks
// that wait for fixes not merged yet.
#pragma once

#include "support/process.h"
#include "sweep/sweep.h"

#include <map>
#include <string>
#include <vector>

namespace tqprocess {

// The folder of a run's messages between the sweep and its children, beside the run's folders and outside
// the tree that is judged.
std::string controlFolder(const tqsweep::Env &env);

// Starts this program in the role of a child: `args` follow --tq-child.
tqtest::Started startChild(const std::vector<std::string> &args);

// The child's side: runs the role named by argv[2] (argv[1] is --tq-child) and gives the exit status.
int childMain(int argc, char **argv);
// The roles, each given the arguments after its name.
int killChild(const std::vector<std::string> &args);
int instanceChild(const std::vector<std::string> &args);
// The kill sweep's counting run of the scenario: the name of each platform call it makes, in order, and
// with `systemCalls` also of each flush and rename of the file system beneath them.
std::vector<const char *> countCalls(const tqsweep::Scenario &s, bool systemCalls);
// Called by the interposed flushes and renames once they return: a stop of the power-cut sweep.
void systemCallMade(const char *name);
// The power cut, where the platform has one (posix/power_cut_test.cpp): the file system mounted at
// `mount` stops at once and keeps of what it held in memory only its log, with `flushLog`, or nothing;
// settleDisk puts everything written so far on the disk. Null elsewhere.
extern void (*cutPower)(const std::string &mount, bool flushLog);
extern void (*settleDisk)();

// The platform calls that change what is on the disk. A kill or a cut anywhere between two of them
// leaves the disk as one just before the second does, so these are the calls the sweeps stop at.
bool changesDisk(const std::string &name);

// At most `most` of `all` (most >= 2), evenly spaced, the first and the last among them.
template <typename T> std::vector<T> evenlySpaced(const std::vector<T> &all, size_t most) {
    if (all.size() <= most) return all;
    std::vector<T> chosen;
    for (size_t i = 0; i < most; ++i)
        chosen.push_back(all[i * (all.size() - 1) / (most - 1)]);
    return chosen;
}

// What the kill and power-cut sweeps judge: the tree without the library's temporaries and its lock
// file, and each folder that the run adds as a product, which must stand whole.
tqsweep::Tree withoutTemporaries(const tqsweep::Tree &tree);
std::string judgeFolders(const tqsweep::Tree &before, const tqsweep::Tree &clean, const tqsweep::Tree &after);

// The exit status of a child whose scenario could not be prepared.
inline constexpr int kUnprepared = 2;

// Writes a message file whole (a reader never sees half of it) and reads one; "" while it is missing.
void post(const std::string &path, const std::string &text);
std::string received(const std::string &path);
// Waits until the message file (never empty) can be read and gives it, "" after `seconds`; `spin` waits
// without sleeping, so that two waiters leave within microseconds of each other.
std::string awaited(const std::string &path, double seconds, bool spin = false);

// The checks of one test. A check that fails reports a failure, unless the pair (sweep, scenario, check)
// is on the list of what waits for a fix: then its findings are kept, and `pending()`
// gives the reason and the first findings, for a GTEST_SKIP at the end of the test.
class Verdict {
  public:
    Verdict(std::string sweep, std::string scenario)
        : sweep_(std::move(sweep)), scenario_(std::move(scenario)) {}
    // Empty `findings` pass. `where` says which run of the test they come from.
    void check(const std::string &check, const std::string &where, const std::string &findings);
    // Reports how many more failures each check had than it showed; gives the reasons of the checks that
    // wait, with their first findings, or "" when none found anything.
    std::string finish();

  private:
    struct Kept {
        int count = 0;
        std::string shown;
    };
    std::string sweep_, scenario_;
    std::map<std::string, Kept> failed_, waiting_;
};

} // namespace tqprocess
