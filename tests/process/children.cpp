// SPDX-License-Identifier: MIT
#include "process/children.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tqprocess {

namespace fs = std::filesystem;

namespace {

// Faults the sweeps find that wait for a fix, as (sweep, scenario, check, reason). A check listed here
// reports its findings as the reason of a skip instead of a failure; its entry goes with the fix.
struct Pending {
    const char *sweep, *scenario, *check, *reason;
};
// Empty: every check of both sweeps holds on every target. An entry reads
// {"instances", "CopyToLiveFolder_CopyToLiveFolder", "together", "why it waits"} (the size grows with it).
const std::array<Pending, 0> kPending = {};

bool matches(const char *pattern, const std::string &name) {
    return std::strcmp(pattern, "*") == 0 || name == pattern;
}

// The reasons that the check waits for, "" when it waits for none.
std::string pendingFor(const std::string &sweep, const std::string &scenario, const std::string &check) {
    std::string reasons;
    for (const Pending &p : kPending)
        if (sweep == p.sweep && matches(p.scenario, scenario) && check == p.check)
            reasons += (reasons.empty() ? "" : "; ") + std::string(p.reason);
    return reasons;
}

// The failures of one check shown in full; the rest are counted.
constexpr int kShown = 3;

} // namespace

std::string controlFolder(const tqsweep::Env &env) { return env.base + ".ctl"; }

tqtest::Started startChild(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {tqtest::ownProgram(), "--tq-child"};
    argv.insert(argv.end(), args.begin(), args.end());
    return tqtest::startProgram(argv);
}

int childMain(int argc, char **argv) {
    std::vector<std::string> args(argv + 3, argv + argc);
    std::string role = argc > 2 ? argv[2] : "";
    if (role == "kill") return killChild(args);
    if (role == "instance") return instanceChild(args);
    std::fprintf(stderr, "no child role %s\n", role.c_str());
    return kUnprepared;
}

void (*cutPower)(const std::string &, bool) = nullptr;
void (*settleDisk)() = nullptr;

namespace {

// The lock file that every running instance holds: empty, the library's own, no product of a run.
bool isLiveLock(const std::string &path) { return fs::path(path).filename() == ".live.lock"; }

bool under(const std::string &path, const std::string &folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string parentOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

} // namespace

bool changesDisk(const std::string &name) {
    for (const char *n : {"createDirectory", "removeDirectory", "deleteFile", "copyFile", "moveFile",
                          "openFile", "writeFile", "flushFile", "closeFile", "discardFile"})
        if (name == n) return true;
    return false;
}

tqsweep::Tree withoutTemporaries(const tqsweep::Tree &tree) {
    tqsweep::Tree out;
    for (const auto &[path, content] : tree)
        if (!tqsweep::isTemporary(path) && !isLiveLock(path)) out[path] = content;
    return out;
}

// Each folder that the run adds as a product stands whole: with all that a clean run puts in it.
std::string judgeFolders(const tqsweep::Tree &before, const tqsweep::Tree &clean,
                         const tqsweep::Tree &after) {
    std::string out;
    for (const auto &[folder, content] : after) {
        if (content != tqsweep::kFolder || before.count(folder) || !clean.count(folder)) continue;
        if (!before.count(parentOf(folder))) continue; // inside a new folder: judged with it
        for (const auto &[path, cleanContent] : clean) {
            if (!under(path, folder)) continue;
            auto a = after.find(path);
            if (a == after.end() || a->second != cleanContent) {
                out += "  " + folder + " stands without " + path.substr(folder.size() + 1) + "\n";
                break;
            }
        }
    }
    return out;
}

void post(const std::string &path, const std::string &text) {
    std::string part = path + ".part";
    std::ofstream(fs::u8path(part), std::ios::binary) << text;
    std::error_code ec;
    fs::rename(fs::u8path(part), fs::u8path(path), ec);
}

std::string received(const std::string &path) {
    std::ifstream f(fs::u8path(path), std::ios::binary);
    if (!f) return "";
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string awaited(const std::string &path, double seconds, bool spin) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Read until it can be read: Wine may refuse a file for a moment after the rename that made it.
    for (std::string text;; std::this_thread::yield()) {
        if (!(text = received(path)).empty()) return text;
        if (std::chrono::steady_clock::now() > end) return "";
        if (!spin) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void Verdict::check(const std::string &check, const std::string &where, const std::string &findings) {
    if (findings.empty()) return;
    bool waits = !pendingFor(sweep_, scenario_, check).empty();
    Kept &kept = (waits ? waiting_ : failed_)[check];
    if (++kept.count > kShown) return;
    if (waits)
        kept.shown += where + ":\n" + findings;
    else
        ADD_FAILURE() << scenario_ << ", " << where << ": " << check << "\n" << findings;
}

std::string Verdict::finish() {
    for (const auto &[check, kept] : failed_)
        if (kept.count > kShown)
            ADD_FAILURE() << scenario_ << ": " << check << " failed in " << kept.count - kShown
                          << " more runs than shown";
    std::string why;
    for (const auto &[check, kept] : waiting_)
        why += pendingFor(sweep_, scenario_, check) + " (" + check + ", " + std::to_string(kept.count) +
               " runs; the first:)\n" + kept.shown;
    return why;
}

} // namespace tqprocess

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--tq-child") == 0) return tqprocess::childMain(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
