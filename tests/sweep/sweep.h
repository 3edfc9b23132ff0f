/* SPDX-License-Identifier: MIT */
// Sweeps over the exports that touch the platform: each scenario is run once to learn what it does when
// nothing fails, then once for each fault an injector can make (a platform call that fails, an
// allocation that fails), and every run is held to the same invariants: the documented success or
// failure, LastError set on failure, no file that is not whole, and nothing that existed before lost.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tqsweep {

// The folders of one run: the library's own install (app, holding lumo/), the documents folder it sees,
// and a folder of the host's own files outside both trees.
struct Env {
    std::string base, app, docs, host;

    std::string myClips(const std::string &user = "ann") const;
    std::string live() const;
    std::string resources() const;
};

// A scenario. `prepare` builds what the run starts from with nothing failing; `run` makes the calls under
// test and gives their result. `run` must not allocate outside the library: the allocation sweep counts
// every allocation it makes.
struct Scenario {
    const char *name;
    std::function<void(Env &)> prepare;
    std::function<int64_t()> run;
    std::vector<int64_t> failures; // the documented failure results
    // Documented results of a run that did less than a clean one and says so (an archive saved with some
    // links left out): its files may differ from a clean run's, but stand under the names a clean run
    // gives, and nothing that was there before is lost.
    std::vector<int64_t> partial = {};
    // The same, for results that depend on the clean run's (a configuration with a node left out).
    std::function<bool(int64_t clean, int64_t result)> partialIf = {};
    // A success result means everything was done: the tree is then exactly the tree of a clean run.
    // False where the result does not speak for the files (session creation ignores the picture).
    bool wholeOnSuccess = true;
    // A failure result leaves LastError non-zero.
    bool lastErrorOnFailure = true;
    // The folders that the run adds are one product each (a saved session): a folder stands under its
    // name with everything a clean run puts in it, or not at all, even when the process is killed.
    bool foldersWhole = false;
    // What the run claims may be claimed by another instance at the same moment (a proposed name, a clip
    // to rename or delete): the one that comes second may give a documented failure instead.
    bool mayLoseARace = false;
};

const std::vector<Scenario> &scenarios();
// The scenario of that name (a test parameter), and every scenario's name, for the sweep programs.
const Scenario &scenarioNamed(const std::string &name);
std::vector<std::string> scenarioNames();

// True while the host's own procedures (dialogs, boxes, events) run: what they allocate is not the
// library's.
bool inHost();

// Makes the faults of one sweep. arm(0) counts calls without failing any; arm(k) fails the kth call.
class Injector {
  public:
    virtual ~Injector() = default;
    virtual void arm(int failAt) = 0;
    // Stops counting; gives the number of calls seen since arm.
    virtual int disarm() = 0;
    // What the kth call of the last counting run was, for messages.
    virtual std::string describe(int k) const = 0;
};

// ---- For the sweeps that run scenarios in processes of their own ----

// The folders of a run in `base`, made afresh (makeEnv), or as another process made them (envAt), with
// the host's files in the folder `host` of base.
void makeEnv(Env &env, const std::string &base);
Env envAt(const std::string &base, const std::string &host = "host");
// The host's files that the scenarios copy, save and link: each variant with contents of its own.
void makeHostFiles(const std::string &folder, int variant);
// The library placed in the run's folders, with the host's procedures and answers reset: what a process
// does before the scenario's `prepare`.
void attachEnv(const Env &env);
// Back to a library that has just been loaded: nothing started, no configuration, no procedures.
void resetLibrary();
// A folder of this process's own for a run of the named scenario.
std::string scratchFolder(const char *name);

// Every entry below env.base by its relative path ('/' between names): a file's content, or kFolder.
using Tree = std::map<std::string, std::string>;
extern const std::string kFolder;
Tree snapshot(const Env &env);
// Whether the path is one of the library's temporaries (what stands beside a file being written until it
// takes its final name, or the folder of an archive being built) or lies inside one.
bool isTemporary(const std::string &path);
// The invariants of a run against the tree before it and the tree of a clean run: every entry holds what
// it held before or what a clean run leaves there (or, `partial`, anything a clean run puts under that
// name), and nothing that existed before is gone unless a clean run removes it too. Empty when they hold;
// otherwise one line per entry at fault.
std::string judgeFiles(const Tree &before, const Tree &clean, const Tree &after, bool partial = false);
bool documentedFailure(const Scenario &scenario, int64_t result);
// The scenario's run, with any exception that leaves an export caught and reported after `fault`.
int64_t guarded(const Scenario &scenario, const std::string &fault);
// Runs the scenario clean, then with each fault, with gtest expectations on every run. Returns the number
// of faulty runs made.
int sweep(const Scenario &scenario, Injector &injector);

} // namespace tqsweep
