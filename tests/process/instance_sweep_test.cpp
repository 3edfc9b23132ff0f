// SPDX-License-Identifier: MIT
// Each scenario run in one process while another process runs the same one, or one that conflicts with
// it, on the same documents folder (and the same install, as two clients of one user). Both are prepared
// one after the other, wait on a barrier, and start together at a varied offset. The outcome must be one
// that the two runs could give one after the other, nothing of either may be lost, and each result must
// be true of the disk afterwards.
#include "process/children.h"

#include <gtest/gtest.h>

#include <cctype>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

void spinFor(std::chrono::microseconds delay) {
    auto end = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
}

} // namespace

// Arguments: the scenario, the run's folder, the instance's tag ("a" or "b"; b has host files of its own).
int tqprocess::instanceChild(const std::vector<std::string> &args) {
    if (args.size() != 3) return kUnprepared;
    const tqsweep::Scenario &s = tqsweep::scenarioNamed(args[0]);
    const std::string &tag = args[2];
    tqsweep::Env env = tqsweep::envAt(args[1], "host-" + tag);
    const std::string control = controlFolder(env) + "/" + tag;
    tqsweep::attachEnv(env);
    s.prepare(env);
    if (::testing::Test::HasFailure()) {
        post(control + ".ready", "unprepared");
        return kUnprepared;
    }
    post(control + ".ready", "ready");
    std::string go = awaited(control + ".go", 60, true);
    if (go.empty() || go == "skip") return 0;
    spinFor(std::chrono::microseconds(std::atoi(go.c_str())));
    int64_t result = tqsweep::guarded(s, "");
    post(control + ".result", std::to_string(result));
    return 0;
}

namespace {

using tqsweep::Tree;

struct Pair {
    const char *a, *b;
};

// Every scenario beside itself, and these beside each other: a shut-down beside another's work in the
// live folder, saves and imports into one My Clips, renames and deletes of one clip, two theme writers,
// a listing of a folder that another fills.
std::vector<Pair> pairs() {
    std::vector<Pair> list;
    for (const tqsweep::Scenario &s : tqsweep::scenarios())
        list.push_back({s.name, s.name});
    const Pair conflicts[] = {
        {"ShutDown", "CopyToLiveFolder"}, {"ShutDown", "NewClipName"},
        {"StartUp", "CreateSession"},     {"SaveToMyClips", "ImportToMyClips"},
        {"SaveArchive", "SaveToMyClips"}, {"RenameInMyClips", "DeleteInMyClips"},
        {"CreateTheme", "SetTheme"},      {"Listings", "SaveToMyClips"},
        {"ClearOut", "ShutDown"},
    };
    list.insert(list.end(), std::begin(conflicts), std::end(conflicts));
    return list;
}

std::string pairName(const Pair &p) { return std::string(p.a) + "_" + p.b; }
void PrintTo(const Pair &p, std::ostream *out) { *out << pairName(p); }

// The offsets, in microseconds, by which b starts after a (before it, when negative).
const int kOffsets[] = {0, 300, -300, 2000, -2000};

enum class Plan { AThenB, BThenA, OnlyA, OnlyB, Together };

struct Outcome {
    std::string a, b; // the results, "" for a run that did not happen
    Tree tree;
};

class InstanceSweep : public ::testing::TestWithParam<Pair> {
  protected:
    void SetUp() override {
        a_ = &tqsweep::scenarioNamed(GetParam().a);
        b_ = &tqsweep::scenarioNamed(GetParam().b);
        base_ = tqsweep::scratchFolder(("two-" + pairName(GetParam())).c_str());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(fs::u8path(base_), ec);
        fs::remove_all(fs::u8path(base_ + ".ctl"), ec);
    }

    // Prepares both instances, one after the other, and lets them run as the plan says.
    Outcome play(Plan plan, int offset = 0) {
        tqsweep::Env env;
        tqsweep::makeEnv(env, base_);
        tqsweep::makeHostFiles(tqsweep::envAt(base_, "host-a").host, 0);
        tqsweep::makeHostFiles(tqsweep::envAt(base_, "host-b").host, 1);
        const std::string control = tqprocess::controlFolder(env);
        std::error_code ec;
        fs::remove_all(fs::u8path(control), ec);
        fs::create_directories(fs::u8path(control));
        tqtest::Started a = start(a_, "a", control), b = start(b_, "b", control);
        Outcome out;
        if (a == tqtest::kNotStarted || b == tqtest::kNotStarted) return out;
        const Tree before = tqsweep::snapshot(env);
        if (before_.empty()) before_ = before;
        EXPECT_EQ(before, before_) << "the two instances do not start alike twice";
        auto go = [&](const char *tag, int delay) {
            tqprocess::post(control + "/" + tag + ".go", std::to_string(delay));
        };
        auto skip = [&](const char *tag) { tqprocess::post(control + "/" + tag + ".go", "skip"); };
        // One run to its end, then the other; or the second never starts its run.
        auto oneThenOther = [&](const char *first, tqtest::Started firstChild, const char *second,
                                tqtest::Started secondChild, bool runSecond) {
            go(first, 0);
            EXPECT_EQ(tqtest::waitProgram(firstChild), 0);
            if (runSecond)
                go(second, 0);
            else
                skip(second);
            EXPECT_EQ(tqtest::waitProgram(secondChild), 0);
        };
        if (plan == Plan::AThenB || plan == Plan::OnlyA) oneThenOther("a", a, "b", b, plan == Plan::AThenB);
        if (plan == Plan::BThenA || plan == Plan::OnlyB) oneThenOther("b", b, "a", a, plan == Plan::BThenA);
        if (plan == Plan::Together) {
            go("a", offset < 0 ? -offset : 0);
            go("b", offset > 0 ? offset : 0);
            EXPECT_EQ(tqtest::waitProgram(a), 0);
            EXPECT_EQ(tqtest::waitProgram(b), 0);
        }
        out.a = tqprocess::received(control + "/a.result");
        out.b = tqprocess::received(control + "/b.result");
        out.tree = tqsweep::snapshot(env);
        return out;
    }

    // Nothing of either lost, and each result true of the disk: the judge of an outcome against what
    // each instance does alone.
    std::string judge(const Outcome &o, const Outcome &onlyA, const Outcome &onlyB) const;

    const tqsweep::Scenario *a_ = nullptr, *b_ = nullptr;
    std::string base_;
    Tree before_;

  private:
    tqtest::Started start(const tqsweep::Scenario *s, const char *tag, const std::string &control) {
        tqtest::Started child = tqprocess::startChild({"instance", s->name, base_, tag});
        EXPECT_NE(child, tqtest::kNotStarted) << "cannot start instance " << tag;
        std::string ready =
            child == tqtest::kNotStarted ? "" : tqprocess::awaited(control + "/" + tag + ".ready", 60);
        EXPECT_EQ(ready, "ready") << "instance " << tag << " (" << s->name << ") could not be prepared";
        return child;
    }
};

std::string shownContent(const std::string &content) {
    return content == tqsweep::kFolder ? "a folder" : std::to_string(content.size()) + " bytes";
}

// What a run alone changes: the entries it adds or rewrites, and the entries it removes.
struct Effects {
    Tree written;
    std::vector<std::string> removed;
};

Effects effectsOf(const Tree &before, const Tree &after) {
    Effects e;
    for (const auto &[path, content] : after) {
        auto b = before.find(path);
        if (b == before.end() || b->second != content) e.written[path] = content;
    }
    for (const auto &[path, content] : before) {
        auto a = after.find(path);
        if (a == after.end() || a->second != content) e.removed.push_back(path);
    }
    return e;
}

bool touches(const Effects &e, const std::string &path) {
    if (e.written.count(path)) return true;
    for (const std::string &r : e.removed)
        if (r == path) return true;
    return false;
}

// A name as a saved page's content policy writes it in the address of its folder: every byte but
// letters, digits and "-._~" percent-encoded.
std::string percentEncoded(const std::string &name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A file's content with the names of the new folders it stands in taken out: a saved page names its own
// folder (in its title and in its content policy), which the second of two saves numbers on.
std::string canonical(const Tree &before, const std::string &path, std::string content) {
    if (content == tqsweep::kFolder) return content;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (before.count(folder)) continue;
        std::string stem = folder.substr(folder.rfind('/') + 1);
        stem = stem.substr(0, stem.rfind('.'));
        if (stem.size() < 3) continue;
        for (const std::string &form : {stem, percentEncoded(stem)})
            for (size_t at = content.find(form); at != std::string::npos; at = content.find(form, at + 1))
                content.replace(at, form.size(), "\x02");
    }
    return content;
}

std::string InstanceSweep::judge(const Outcome &o, const Outcome &onlyA, const Outcome &onlyB) const {
    std::ostringstream out;
    const Effects ea = effectsOf(before_, onlyA.tree), eb = effectsOf(before_, onlyB.tree);
    std::multiset<std::string> contents;
    for (const auto &[path, content] : o.tree)
        contents.insert(canonical(before_, path, content));
    // Whole: each entry holds what it held before or what one of the two writes when alone.
    std::set<std::string> written;
    for (const Effects *e : {&ea, &eb})
        for (const auto &[path, content] : e->written)
            written.insert(canonical(before_, path, content));
    for (const auto &[path, content] : o.tree) {
        auto b = before_.find(path);
        if ((b != before_.end() && b->second == content) || written.count(canonical(before_, path, content)))
            continue;
        out << "  " << path << " holds " << shownContent(content)
            << ", which neither instance writes alone\n";
    }
    // Nothing lost: what stood there before is gone only where one of the two removes it alone. A folder
    // is lost with what it held, if anything: where one instance's open listing keeps a folder from going
    // (on Windows), the other's shut-down may remove it only later, and no solo run shows that.
    for (const auto &[path, content] : before_) {
        if (content == tqsweep::kFolder) continue;
        auto now = o.tree.find(path);
        if (now != o.tree.end() && now->second == content) continue;
        if (touches(ea, path) || touches(eb, path)) continue;
        out << "  " << path << " (" << shownContent(content) << ") is lost\n";
    }
    // True: the files that an instance which succeeded writes alone stand somewhere, one for each instance;
    // where both write the same under one name, one file is both. A file that stood there before may be
    // rewritten by both, as a user who agreed to replace it wants.
    std::multiset<std::string> claimed;
    auto claim = [&](const Effects &mine, const Effects &other, bool succeeded, bool second,
                     const char *who) {
        if (!succeeded) return;
        for (const auto &[path, content] : mine.written) {
            if (content == tqsweep::kFolder) continue;
            if (before_.count(path) && touches(other, path)) continue;
            auto same = other.written.find(path);
            if (second && same != other.written.end() && same->second == content) continue;
            const std::string c = canonical(before_, path, content);
            claimed.insert(c);
            if (contents.count(c) < claimed.count(c))
                out << "  " << who << " reports success, but what it writes alone in " << path << " ("
                    << shownContent(content) << ") stands nowhere\n";
        }
    };
    const bool aSucceeded = !o.a.empty() && o.a == onlyA.a, bSucceeded = !o.b.empty() && o.b == onlyB.b;
    claim(ea, eb, aSucceeded, false, "a");
    claim(eb, ea, bSucceeded, aSucceeded, "b");
    return out.str();
}

std::string shownResults(const Outcome &o) { return "a gives " + o.a + ", b gives " + o.b; }

TEST_P(InstanceSweep, TwoInstancesOnOneDocumentsFolderLoseNothingAndReportTheTruth) {
    tqprocess::Verdict verdict("instances", pairName(GetParam()));
    const Outcome onlyA = play(Plan::OnlyA), onlyB = play(Plan::OnlyB);
    const Outcome serial[] = {play(Plan::AThenB), play(Plan::BThenA)};
    ASSERT_FALSE(HasFailure());
    verdict.check("one after the other", "a, then b", judge(serial[0], onlyA, onlyB));
    verdict.check("one after the other", "b, then a", judge(serial[1], onlyA, onlyB));
    for (int offset : kOffsets) {
        const Outcome o = play(Plan::Together, offset);
        const std::string where = "together, b " + std::to_string(offset) + " us after a";
        // The results are those of the two runs in one order or the other, or, where both claim one name,
        // the one that comes second gives its documented failure.
        bool ordered = false;
        for (const Outcome &s : serial)
            ordered = ordered || (o.a == s.a && o.b == s.b);
        auto lost = [](const tqsweep::Scenario *s, const std::string &r) {
            return s->mayLoseARace && !r.empty() && tqsweep::documentedFailure(*s, std::atoll(r.c_str()));
        };
        ordered = ordered || (lost(a_, o.a) && o.b == onlyB.b) || (lost(b_, o.b) && o.a == onlyA.a);
        // Or each did all it does alone, which the disk must then show (under Wine two renames of one clip
        // to one name may both succeed: the second moves the file that the first has already moved).
        ordered = ordered || (o.a == onlyA.a && o.b == onlyB.b);
        verdict.check("together", where,
                      ordered ? ""
                              : "  " + shownResults(o) + "; one after the other they give " +
                                    shownResults(serial[0]) + " or " + shownResults(serial[1]) + "\n");
        verdict.check("together", where, judge(o, onlyA, onlyB));
    }
    if (std::string why = verdict.finish(); !why.empty()) GTEST_SKIP() << why;
}

INSTANTIATE_TEST_SUITE_P(Exports, InstanceSweep, ::testing::ValuesIn(pairs()),
                         [](const auto &info) { return pairName(info.param); });

} // namespace
