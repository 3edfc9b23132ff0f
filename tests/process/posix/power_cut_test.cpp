// SPDX-License-Identifier: MIT
// Each scenario that publishes a file, run on a file system of its own that loses its power at one step
// after another: before each platform call that changes the disk, after each flush and rename beneath
// them, and once the run has returned. The file system is an XFS image, stopped at once as a power cut
// stops it (what was never written back is gone), then mounted again. What stands under a final name is
// then the old state or the whole new file, never an empty, short or mixed one, and a saved session
// stands whole or not at all; once the run has returned, all that it reported stays.
//
// Loop devices, mounts and the stop need root and xfsprogs; without them the sweep says so and skips.
// The mounts live in a mount namespace of the test's own, so they go with it however it ends.
#include "platform/platform.h"
#include "process/children.h"
#include "tqsessionmanager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// ---- The flushes and renames of the file system, seen as they return ----

namespace {

template <typename F> F real(const char *name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

} // namespace

extern "C" {

int fsync(int fd) {
    static auto call = real<int (*)(int)>("fsync");
    int r = call(fd);
    tqprocess::systemCallMade("fsync");
    return r;
}

int fdatasync(int fd) {
    static auto call = real<int (*)(int)>("fdatasync");
    int r = call(fd);
    tqprocess::systemCallMade("fdatasync");
    return r;
}

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
    static auto call = real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    int r = call(fd, offset, count, flags);
    tqprocess::systemCallMade("sync_file_range");
    return r;
}

int rename(const char *from, const char *to) noexcept {
    static auto call = real<int (*)(const char *, const char *)>("rename");
    int r = call(from, to);
    tqprocess::systemCallMade("rename");
    return r;
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags) noexcept {
    static auto call = real<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    int r = call(fromFolder, from, toFolder, to, flags);
    tqprocess::systemCallMade("renameat2");
    return r;
}

int link(const char *from, const char *to) noexcept {
    static auto call = real<int (*)(const char *, const char *)>("link");
    int r = call(from, to);
    tqprocess::systemCallMade("link");
    return r;
}

} // extern "C"

namespace {

// The stop of XFS (XFS_IOC_GOINGDOWN), declared here so that no header of xfsprogs is needed to build.
constexpr unsigned long kGoingDown = _IOR('X', 125, uint32_t);
constexpr uint32_t kLogFlush = 1, kNoLogFlush = 2;

void cutPowerOf(const std::string &mount, bool flushLog) {
    int fd = open(mount.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    uint32_t how = flushLog ? kLogFlush : kNoLogFlush;
    if (fd < 0 || ioctl(fd, kGoingDown, &how) != 0) {
        std::fprintf(stderr, "the power cut of %s failed: %s\n", mount.c_str(), std::strerror(errno));
        std::_Exit(tqprocess::kUnprepared);
    }
    close(fd);
}

void settleAll() { sync(); }

[[maybe_unused]] const bool g_installed =
    (tqprocess::cutPower = cutPowerOf, tqprocess::settleDisk = settleAll, true);

bool quietly(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// An XFS image of its own, mounted in a mount namespace of this process's own.
class Image {
  public:
    // "" when it is mounted; otherwise why it cannot be.
    std::string make(const std::string &folder) {
        if (geteuid() != 0) return "needs root for loop devices and mounts";
        if (!quietly("command -v mkfs.xfs")) return "needs mkfs.xfs (Debian's xfsprogs)";
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make a mount namespace: ") + std::strerror(errno);
        dropOthersImages();
        std::error_code ec;
        fs::remove_all(folder, ec);
        folder_ = folder;
        fs::create_directories(folder + "/mnt");
        file_ = folder + "/xfs.img";
        mount_ = folder + "/mnt";
        // The smallest XFS that mkfs makes; sparse, so it takes what is written. Without shared extents,
        // so that a copy writes its bytes (a clone would share blocks that are on the disk already).
        if (!quietly("truncate -s 320M " + file_) || !quietly("mkfs.xfs -q -f -m reflink=0 " + file_))
            return "mkfs.xfs cannot make the image";
        if (!mountIt()) return "cannot mount the image on a loop device";
        return "";
    }
    // After a power cut: the log is replayed as at the next boot.
    bool remount() { return umount2(mount_.c_str(), 0) == 0 && release() && mountIt(); }
    const std::string &mountPoint() const { return mount_; }
    // The image and its mount point go with the test, however it ends.
    ~Image() {
        if (!mount_.empty()) umount2(mount_.c_str(), MNT_DETACH);
        release();
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }

  private:
    // Each mount on a loop device of its own, and without XFS's check that no mounted file system has the
    // same identity: a stopped file system that another namespace still holds (one made while this image
    // was mounted) would otherwise come back on the next mount of the same device, stopped.
    bool mountIt() {
        FILE *out = popen(("losetup -f --show " + file_).c_str(), "r");
        char line[64] = {};
        bool attached = out && std::fgets(line, sizeof line, out);
        if (out) pclose(out);
        device_ = attached ? std::string(line, std::strcspn(line, "\n")) : "";
        return !device_.empty() && quietly("mount -o nouuid " + device_ + " " + mount_);
    }
    bool release() {
        if (!device_.empty()) quietly("losetup -d " + device_);
        device_.clear();
        return true;
    }
    std::string device_, folder_;
    // The namespace starts with a copy of every mount, other tests' images among them. Held here, such an
    // image would outlive its own test's unmount, and that test's next mount of it would find the old,
    // stopped file system again: every mount of a loop device is let go in this namespace.
    static void dropOthersImages() {
        std::ifstream table("/proc/self/mountinfo");
        std::vector<std::string> points;
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string id, parent, device, root, point, word;
            fields >> id >> parent >> device >> root >> point;
            while (fields >> word && word != "-") {
            }
            std::string type, source;
            if (fields >> type >> source && source.rfind("/dev/loop", 0) == 0) points.push_back(point);
        }
        for (auto p = points.rbegin(); p != points.rend(); ++p)
            umount2(p->c_str(), MNT_DETACH);
    }
    std::string file_, mount_;
};

// The scenarios that publish files: a clip saved, replaced, renamed, copied and imported, a theme, the
// default picture and a saved session.
const std::vector<std::string> kPublishing = {
    "CreateSession", "CopyToLiveFolder", "ImportToLiveFolder", "ImportToMyClips", "SaveToMyClips",
    "SaveOverAClip", "RenameInMyClips",  "CreateTheme",        "ReplaceTheme",    "SaveArchive"};

bool isSystemCall(const std::string &name) {
    for (const char *n : {"fsync", "fdatasync", "sync_file_range", "rename", "renameat2", "link"})
        if (name == n) return true;
    return false;
}

struct Cut {
    int at; // 0: once the run has returned
    std::string what;
};

// Each process of a cut costs a mount as well: fewer than the kill sweep's, evenly spaced.
constexpr size_t kMostCuts = 40;

std::vector<Cut> chooseCuts(const std::vector<const char *> &names) {
    std::vector<Cut> all;
    for (size_t i = 0; i < names.size(); ++i) {
        if (tqprocess::changesDisk(names[i]))
            all.push_back({int(i + 1), std::string("before ") + names[i]});
        else if (isSystemCall(names[i]))
            all.push_back({int(i + 1), std::string("after ") + names[i]});
    }
    std::vector<Cut> chosen = tqprocess::evenlySpaced(all, kMostCuts);
    chosen.push_back({0, "once the run has returned"});
    return chosen;
}

// Once the run has returned, every entry that it left stands as it left it.
std::string lostSince(const tqsweep::Tree &clean, const tqsweep::Tree &after) {
    std::string out;
    for (const auto &[path, content] : clean) {
        auto a = after.find(path);
        if (a == after.end())
            out += "  " + path + " is gone\n";
        else if (a->second != content)
            out += "  " + path + " holds " + std::to_string(a->second.size()) + " bytes, not the " +
                   std::to_string(content.size()) + " it was left with\n";
    }
    return out;
}

class PowerCut : public ::testing::TestWithParam<std::string> {};

TEST_P(PowerCut, ACutAtEachStepLeavesTheOldStateOrTheWholeNewFile) {
    const tqsweep::Scenario &s = tqsweep::scenarioNamed(GetParam());
    Image image;
    const std::string folder = tqsweep::scratchFolder((std::string("power-") + s.name).c_str());
    if (std::string why = image.make(folder); !why.empty()) GTEST_SKIP() << "the power-cut sweep " << why;
    const std::string base = image.mountPoint() + "/run", control = folder + "/control";

    tqsweep::Env env;
    tqsweep::resetLibrary();
    tqsweep::makeEnv(env, base);
    ASSERT_FALSE(HasFatalFailure());
    tqsweep::attachEnv(env);
    s.prepare(env);
    ASSERT_FALSE(HasFatalFailure());
    const tqsweep::Tree before = tqprocess::withoutTemporaries(tqsweep::snapshot(env));
    const std::vector<const char *> names = tqprocess::countCalls(s, true);
    const tqsweep::Tree clean = tqprocess::withoutTemporaries(tqsweep::snapshot(env));
    tqsweep::resetLibrary();

    tqprocess::Verdict verdict("power", s.name);
    std::error_code ec;
    for (const Cut &cut : chooseCuts(names)) {
        tqsweep::makeEnv(env, base);
        ASSERT_FALSE(HasFatalFailure());
        fs::remove_all(control, ec);
        fs::create_directories(control);
        const std::string where =
            "the power cut " + cut.what +
            (cut.at ? " (step " + std::to_string(cut.at) + " of " + std::to_string(names.size()) + ")" : "");
        tqtest::Started child = tqprocess::startChild(
            {"kill", s.name, base, std::to_string(cut.at), "cut", image.mountPoint(), control});
        ASSERT_NE(child, tqtest::kNotStarted) << "cannot start a child";
        int status = tqtest::waitProgram(child);
        const std::string at = tqprocess::received(control + "/killed-at");
        ASSERT_EQ(status, tqtest::kKilledStatus)
            << where << ": the child was not cut (status " << status << ")";
        ASSERT_EQ(at, cut.at ? names[size_t(cut.at - 1)] : "the end")
            << where << ": other steps than counted";
        ASSERT_TRUE(image.remount()) << where << ": the image cannot be mounted again";

        const tqsweep::Tree after = tqprocess::withoutTemporaries(tqsweep::snapshot(env));
        verdict.check("whole files", where, tqsweep::judgeFiles(before, clean, after));
        if (s.foldersWhole)
            verdict.check("whole folders", where, tqprocess::judgeFolders(before, clean, after));
        if (cut.at == 0) verdict.check("durable once returned", where, lostSince(clean, after));
    }
    tqsweep::resetLibrary();
    tq::restoreDefaultPlatform();
    if (std::string why = verdict.finish(); !why.empty()) GTEST_SKIP() << why;
}

INSTANTIATE_TEST_SUITE_P(Exports, PowerCut, ::testing::ValuesIn(kPublishing),
                         [](const auto &info) { return info.param; });

} // namespace
