// SPDX-License-Identifier: MIT
// Each scenario run in a process of its own that is killed at one platform call after another, before
// the call or in the middle of it; then a start-up in another process must find no half-made file or
// folder under a final name and nothing that existed before lost, and, once the folders are used again,
// no temporary entry left behind.
#include "platform/platform.h"
#include "process/children.h"
#include "tqsessionmanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using tq::Platform;

// ---- The child: the scenario, killed at the kth platform call ----

struct Stops {
    int seen = 0;
    int at = -1;         // -1: not counting; 0: counting only
    bool midway = false; // in the middle of the call, where the call has a middle
    std::string control; // where the child says which call it was killed at
    std::vector<const char *> names;
    // The power-cut sweep: the flushes and renames beneath the table count as calls too (after they
    // return), and the power goes before the process dies.
    bool systemCalls = false;
    std::string cutAt;

    bool reached(const char *name) {
        if (at < 0) return false;
        ++seen;
        if (at == 0) names.push_back(name);
        return seen == at;
    }
};
Stops g_stops;

[[noreturn]] void die(const char *name) {
    tqprocess::post(g_stops.control + "/killed-at", name);
    if (!g_stops.cutAt.empty()) tqprocess::cutPower(g_stops.cutAt, true);
    tqtest::killSelf();
}

template <auto Member> struct Stop;

template <typename R, typename... Args, R (*Platform::*Member)(Args...)> struct Stop<Member> {
    static inline R (*real)(Args...) = nullptr;
    static inline const char *name = nullptr;

    static R call(Args... args) {
        if (g_stops.reached(name)) die(name);
        return real(args...);
    }
    static void wrap(const char *serviceName) {
        real = tq::platform().*Member;
        name = serviceName;
        tq::platform().*Member = &Stop::call;
    }
    static void unwrap() { tq::platform().*Member = real; }
};

using Write = Stop<&Platform::writeFile>;
using Copy = Stop<&Platform::copyFile>;

// Killed in the middle of a write: half of its bytes reached the file.
size_t writeThenStop(tq::File *file, const void *data, size_t size) {
    if (g_stops.reached("writeFile")) {
        if (g_stops.midway) {
            Write::real(file, data, size / 2);
            Stop<&Platform::flushFile>::real(file);
        }
        die("writeFile");
    }
    return Write::real(file, data, size);
}

// Killed in the middle of a copy: half of the source stands where the copy service writes it, in the
// copy's temporary file beside `to`, or at `to` itself for a copy in place.
int copyThenStop(const char *from, const char *to, int flags) {
    if (g_stops.reached("copyFile")) {
        if (g_stops.midway) {
            tq::File *in = Stop<&Platform::openFile>::real(from, "rb");
            int64_t size = in ? Stop<&Platform::fileSize>::real(in) : 0;
            std::string half(size_t(size > 0 ? size / 2 : 0), 0);
            bool read = in && Stop<&Platform::readFile>::real(in, half.data(), half.size()) >= 0;
            if (read && (flags & tq::kCopyInPlace)) {
                std::ofstream(to, std::ios::binary).write(half.data(), std::streamsize(half.size()));
            } else if (tq::File *out = read ? Stop<&Platform::openFile>::real(to, "wb") : nullptr) {
                Write::real(out, half.data(), half.size());
                Stop<&Platform::flushFile>::real(out);
            }
        }
        die("copyFile");
    }
    return Copy::real(from, to, flags);
}

void arm(int at, bool midway) {
    g_stops.seen = 0;
    g_stops.at = at;
    g_stops.midway = midway;
    g_stops.names.clear();
#define TQ_SERVICE(result, name, parameters) Stop<&Platform::name>::wrap(#name);
#include "platform/services.def"
    tq::platform().writeFile = writeThenStop;
    tq::platform().copyFile = copyThenStop;
}

int disarm() {
#define TQ_SERVICE(result, name, parameters) Stop<&Platform::name>::unwrap();
#include "platform/services.def"
    g_stops.at = -1;
    return g_stops.seen;
}

} // namespace

void tqprocess::systemCallMade(const char *name) {
    if (g_stops.systemCalls && g_stops.reached(name)) die(name);
}

std::vector<const char *> tqprocess::countCalls(const tqsweep::Scenario &s, bool systemCalls) {
    g_stops.systemCalls = systemCalls;
    arm(0, false);
    tqsweep::guarded(s, std::string(s.name) + ", clean run: ");
    disarm();
    g_stops.systemCalls = false;
    return g_stops.names;
}

// Arguments: the scenario, the run's folder, k, and "before" or "midway"; or, for the power-cut sweep,
// "cut", the mount point whose power goes and the control folder (k 0: once the run has returned).
int tqprocess::killChild(const std::vector<std::string> &args) {
    const bool cut = args.size() == 6 && args[3] == "cut";
    if (args.size() != 4 && !cut) return kUnprepared;
    const tqsweep::Scenario &s = tqsweep::scenarioNamed(args[0]);
    tqsweep::Env env = tqsweep::envAt(args[1]);
    g_stops.control = cut ? args[5] : controlFolder(env);
    tqsweep::attachEnv(env);
    s.prepare(env);
    if (::testing::Test::HasFailure()) return kUnprepared;
    const int at = std::atoi(args[2].c_str());
    if (cut) {
        if (!tqprocess::cutPower || !tqprocess::settleDisk) return kUnprepared;
        // What the run starts from is on the disk; what the run makes is judged.
        tqprocess::settleDisk();
        g_stops.systemCalls = true;
        g_stops.cutAt = args[4];
        if (at == 0) {
            tqsweep::guarded(s, "");
            tqprocess::post(g_stops.control + "/killed-at", "the end");
            tqprocess::cutPower(g_stops.cutAt, false);
            tqtest::killSelf();
        }
    }
    arm(at, args[3] == "midway");
    tqsweep::guarded(s, "");
    disarm();
    return 0; // not killed: the run made fewer calls than the sweep counted
}

namespace {

// The calls with a middle (a write, a copy) are killed in it too.
bool hasMiddle(const std::string &name) { return name == "writeFile" || name == "copyFile"; }

// At most this many kills per scenario (each is a process): a scenario with more is thinned out.
const size_t kMostKills = size_t(tqtest::kProcessesPerSweep);

struct Kill {
    int at;
    bool midway;
    std::string what;
};

std::vector<Kill> chooseKills(const std::vector<const char *> &names) {
    std::vector<Kill> all;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!tqprocess::changesDisk(names[i])) continue;
        all.push_back({int(i + 1), false, std::string("before ") + names[i]});
        if (hasMiddle(names[i]))
            all.push_back({int(i + 1), true, std::string("in the middle of ") + names[i]});
    }
    // A run that only reads is killed at each of its calls all the same: nothing may come of it.
    const bool readsOnly = all.empty();
    for (size_t i = 0; readsOnly && i < names.size(); ++i)
        all.push_back({int(i + 1), false, std::string("before ") + names[i]});
    return tqprocess::evenlySpaced(all, kMostKills);
}

std::string temporariesIn(const tqsweep::Tree &tree) {
    std::string out;
    for (const auto &[path, content] : tree)
        if (tqsweep::isTemporary(path)) out += "  " + path + " is left\n";
    return out;
}

class KillSweep : public ::testing::TestWithParam<std::string> {};

TEST_P(KillSweep, AProcessKilledAtEachCallLeavesOnlyWholeFilesAndNothingLost) {
    const tqsweep::Scenario &s = tqsweep::scenarioNamed(GetParam());
    tqsweep::Env env;
    const std::string base = tqsweep::scratchFolder((std::string("kill-") + s.name).c_str());
    tqsweep::resetLibrary();
    tqsweep::makeEnv(env, base);
    ASSERT_FALSE(HasFatalFailure());
    tqsweep::attachEnv(env);
    s.prepare(env);
    ASSERT_FALSE(HasFatalFailure());
    const tqsweep::Tree before = tqsweep::snapshot(env);
    const std::vector<const char *> names = tqprocess::countCalls(s, false);
    tqsweep::Tree clean = tqsweep::snapshot(env);
    tqsweep::resetLibrary();
    // The next start-up makes its folders whatever the run did: they count as what a clean run leaves.
    tqsweep::makeEnv(env, base);
    tqsweep::attachEnv(env);
    InitSessionManager();
    for (const auto &[path, content] : tqsweep::snapshot(env))
        if (content == tqsweep::kFolder) clean.emplace(path, content);
    tqsweep::resetLibrary();

    const std::vector<Kill> kills = chooseKills(names);
    tqprocess::Verdict verdict("kill", s.name);
    std::error_code ec;
    for (const Kill &kill : kills) {
        tqsweep::makeEnv(env, base);
        ASSERT_FALSE(HasFatalFailure());
        const std::string control = tqprocess::controlFolder(env);
        std::filesystem::remove_all(std::filesystem::u8path(control), ec);
        std::filesystem::create_directories(std::filesystem::u8path(control));
        const std::string where = "killed " + kill.what + " (call " + std::to_string(kill.at) + " of " +
                                  std::to_string(names.size()) + ")";
        tqtest::Started child = tqprocess::startChild(
            {"kill", s.name, base, std::to_string(kill.at), kill.midway ? "midway" : "before"});
        ASSERT_NE(child, tqtest::kNotStarted) << "cannot start a child";
        int status = tqtest::waitProgram(child);
        const std::string at = tqprocess::received(control + "/killed-at");
        EXPECT_EQ(status, tqtest::kKilledStatus)
            << where << ": the child was not killed (status " << status
            << (status == 0 ? ": it made fewer calls than counted" : "") << ")";
        EXPECT_EQ(at, names[size_t(kill.at - 1)]) << where << ": the child made other calls than counted";

        // The next start-up, in this process: a process that is not the one killed.
        tqsweep::attachEnv(env);
        int32_t startUp = InitSessionManager();
        const tqsweep::Tree after = tqsweep::snapshot(env);
        verdict.check(
            "start-up", where,
            startUp == kTQErrorSuccess ? "" : "  the next start-up fails: " + std::to_string(startUp) + "\n");
        verdict.check("whole files", where,
                      tqsweep::judgeFiles(tqprocess::withoutTemporaries(before),
                                          tqprocess::withoutTemporaries(clean),
                                          tqprocess::withoutTemporaries(after)));
        if (s.foldersWhole)
            verdict.check("whole folders", where,
                          tqprocess::judgeFolders(before, clean, tqprocess::withoutTemporaries(after)));
        // The folders used again: the session's My Clips and live folders, its theme.
        TQCreateSession(1, 0, 0, "ann", "bob");
        TQCreateNewFileName(1, "mov");
        char movie[tq::kMaxPath], picture[tq::kMaxPath];
        TQGetDefaultMovieTheme(1, movie, picture);
        verdict.check("temporaries", where, temporariesIn(tqsweep::snapshot(env)));
        tqsweep::resetLibrary();
        std::filesystem::remove_all(std::filesystem::u8path(control), ec);
    }
    tqsweep::resetLibrary();
    tq::restoreDefaultPlatform();
    std::filesystem::remove_all(std::filesystem::u8path(base), ec);
    EXPECT_FALSE(kills.empty()) << s.name << " makes no platform call";
    if (std::string why = verdict.finish(); !why.empty()) GTEST_SKIP() << why;
}

INSTANTIATE_TEST_SUITE_P(Exports, KillSweep, ::testing::ValuesIn(tqsweep::scenarioNames()),
                         [](const auto &info) { return info.param; });

} // namespace
