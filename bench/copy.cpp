// SPDX-License-Identifier: MIT
// One large clip copied by the library's copy beside `cp` and `sync` of the copy (both durable when they
// end) copying the same file, side by side in one
// run: the rounds alternate which goes first, each copy goes to a fresh name and is removed untimed,
// and the medians give the ratio. `cp` is timed as a whole process (its start-up is a millisecond of a
// copy that takes hundreds), the library's copy as the call.
//
// Then, as root where the kernel has XFS and mkfs.xfs is installed, the same on a small XFS image on a
// loop device, whose files share extents: a 1 GB copy against a 16 MB one shows whether the copy is a
// clone (the same time, whatever the size) as `cp --reflink=auto` makes. It says so when it cannot.
//
// Usage: bench_copy [folder] [megabytes] [rounds]   (default: the current folder, 512 MB, 9 rounds)
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs a command without a shell; its exit status, -1 when it could not start.
int run(std::vector<std::string> argv, bool quiet = true) {
    std::vector<char *> args;
    for (auto &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid;
    int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool makeFile(const std::string &path, long long megabytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::vector<char> block(1 << 20);
    uint32_t x = 2463534242u;
    bool ok = true;
    for (long long m = 0; ok && m < megabytes; ++m) {
        for (size_t i = 0; i < block.size(); i += 4) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            std::memcpy(&block[i], &x, 4);
        }
        ok = write(fd, block.data(), block.size()) == ssize_t(block.size());
    }
    fsync(fd);
    return close(fd) == 0 && ok;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Flushes what the last copy left dirty, so that no round pays for the one before it.
void settle(const std::string &folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        syncfs(fd);
        close(fd);
    }
}

struct Figures {
    double library, cp;
};

Figures sideBySide(const std::string &folder, const std::string &source, int rounds,
                   const char *cpReflink = nullptr) {
    std::vector<double> library, cp;
    const std::string a = folder + "/copy-library.mov", b = folder + "/copy-cp.mov";
    for (int r = 0; r < rounds; ++r) {
        for (int side = 0; side < 2; ++side) {
            settle(folder);
            if ((side == 0) == (r % 2 == 0)) {
                auto start = Clock::now();
                int ok = tq::platform().copyFile(source.c_str(), a.c_str(), 0);
                library.push_back(msSince(start));
                if (!ok) std::fprintf(stderr, "the library's copy failed\n");
                unlink(a.c_str());
            } else {
                std::vector<std::string> argv{"cp"};
                if (cpReflink) argv.push_back(cpReflink);
                argv.push_back(source);
                argv.push_back(b);
                auto start = Clock::now();
                // The library's copy is on the disk when it returns: so is cp's, with sync of its file.
                int status = run(argv);
                if (status == 0) status = run({"sync", b});
                cp.push_back(msSince(start));
                if (status != 0) std::fprintf(stderr, "cp failed\n");
                unlink(b.c_str());
            }
        }
    }
    return {median(library), median(cp)};
}

// The clone half: an XFS image on a loop device, mounted under `folder`. Returns what stood in the way.
std::string cloneOnXfs(const std::string &folder, int rounds) {
    if (geteuid() != 0) return "not root: no loop device can be set up";
    if (run({"mkfs.xfs", "-V"}) != 0) return "mkfs.xfs is not installed (Debian: xfsprogs)";
    const std::string image = folder + "/xfs.img", mountPoint = folder + "/xfs";
    std::string reason;
    if (run({"truncate", "-s", "3G", image}) != 0) return "cannot make the image file";
    if (run({"mkfs.xfs", "-q", "-f", "-m", "reflink=1", image}) != 0) {
        unlink(image.c_str());
        return "mkfs.xfs failed";
    }
    mkdir(mountPoint.c_str(), 0755);
    if (run({"mount", "-o", "loop", image, mountPoint}) != 0) {
        rmdir(mountPoint.c_str());
        unlink(image.c_str());
        return "cannot mount a loop device here";
    }
    const std::string big = mountPoint + "/clip-1g.mov", small = mountPoint + "/clip-16m.mov";
    if (!makeFile(big, 1024) || !makeFile(small, 16)) {
        reason = "cannot write the clips on the image";
    } else {
        Figures large = sideBySide(mountPoint, big, rounds, "--reflink=auto");
        Figures little = sideBySide(mountPoint, small, rounds, "--reflink=auto");
        std::printf("XFS image (reflink=1), medians of %d rounds:\n", rounds);
        std::printf("  1 GB:  library %8.2f ms   cp --reflink=auto %8.2f ms   ratio %.2f\n", large.library,
                    large.cp, large.library / large.cp);
        std::printf("  16 MB: library %8.2f ms   cp --reflink=auto %8.2f ms   ratio %.2f\n", little.library,
                    little.cp, little.library / little.cp);
        std::printf("  library 1 GB / 16 MB: %.2f (a clone: about 1; a copy of the bytes: about 64)\n",
                    large.library / little.library);
    }
    run({"umount", mountPoint});
    rmdir(mountPoint.c_str());
    unlink(image.c_str());
    return reason;
}

} // namespace

int main(int argc, char **argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    long long megabytes = argc > 2 ? std::atoll(argv[2]) : 512;
    int rounds = argc > 3 ? std::atoi(argv[3]) : 9;
    if (megabytes <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_copy [folder] [megabytes] [rounds]\n");
        return 2;
    }
    const std::string source = folder + "/clip-source.mov";
    if (!makeFile(source, megabytes)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }
    Figures same = sideBySide(folder, source, rounds);
    unlink(source.c_str());
    std::printf("one %lld MB clip on the same file system, medians of %d rounds:\n", megabytes, rounds);
    std::printf("  library %8.2f ms   cp and sync %8.2f ms   ratio %.2f (goal: at most 1.05)\n", same.library,
                same.cp, same.library / same.cp);
    std::string reason = cloneOnXfs(folder, rounds);
    if (!reason.empty()) std::printf("clone on XFS: not measured: %s\n", reason.c_str());
    return 0;
}
