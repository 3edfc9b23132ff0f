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

// Runs the scenario clean, then with each fault, with gtest expectations on every run. Returns the number
// of faulty runs made.
int sweep(const Scenario &scenario, Injector &injector);

} // namespace tqsweep
