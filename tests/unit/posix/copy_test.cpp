// SPDX-License-Identifier: MIT
// A copy with the kernel's fast ways refused, as a seccomp sandbox refuses them, a copy of a file with
// holes, and a publish that must not replace on a file system without the no-replace rename (or without
// links): all on real files, each sandbox in a child process of its own.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <cstdio>
#include <linux/seccomp.h>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_I386;
#else
constexpr uint32_t kAuditArch = 0;
#endif

// A system call that the filter refuses, with the error it answers.
struct Refusal {
    uint32_t number;
    int error;
};

// From now on this process's calls of `refused` fail, as in a sandbox that forbids them; with `clone`
// also ioctl(_, FICLONE, _) with EPERM. False when the system takes no such filter.
bool refuseCalls(const std::vector<Refusal> &refused, bool clone) {
    if (kAuditArch == 0) return false;
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const Refusal &r : refused) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, r.number, 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | uint32_t(r.error)));
    }
    if (clone) {
        // The request is the low word of the second argument.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioctl, 0, 3));
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])));
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FICLONE, 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// copy_file_range, sendfile and FICLONE refused with EPERM.
bool refuseFastCopies() {
    return refuseCalls(
        {
            {__NR_copy_file_range, EPERM}, {__NR_sendfile, EPERM},
#if defined(__NR_sendfile64)
                {__NR_sendfile64, EPERM},
#endif
        },
        true);
}

enum : int { kCopied = 0, kFailed = 1, kNoSandbox = 77, kSandboxLeaks = 78 };

// Runs `copy` in a child process whose fast copies are refused; what it answered, or kNoSandbox.
int inSandbox(const std::function<bool()> &copy, const std::string &probe) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int code = kNoSandbox;
        if (refuseFastCopies()) {
            // The filter holds: the kernel's own copy is refused here.
            int in = open(probe.c_str(), O_RDONLY), out = open(probe.c_str(), O_WRONLY);
            off_t offset = 0;
            bool refused = copy_file_range(in, nullptr, out, nullptr, 1, 0) < 0 && errno == EPERM &&
                           sendfile(out, in, &offset, 1) < 0 && errno == EPERM;
            close(in);
            close(out);
            code = !refused ? kSandboxLeaks : copy() ? kCopied : kFailed;
        }
        _exit(code);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kFailed;
    return WEXITSTATUS(status);
}

class Copy : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        dir = fs::temp_directory_path() / ("tq-copy-" + std::to_string(random()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string at(const std::string &name) const { return (dir / name).string(); }

    // A file of `size` bytes with `data` written at each offset of `at`, holes elsewhere.
    static void makeFile(const std::string &path, off_t size,
                         const std::vector<std::pair<off_t, std::string>> &data) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        for (const auto &[offset, bytes] : data)
            ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), ssize_t(bytes.size()));
        close(fd);
    }
    static bool copy(const std::string &from, const std::string &to) {
        return tq::platform().copyFile(from.c_str(), to.c_str(), 1) != 0;
    }
    static struct stat statOf(const std::string &path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st;
    }
    // Whether two files hold the same bytes, read a piece at a time.
    static bool sameBytes(const std::string &a, const std::string &b) {
        int fa = open(a.c_str(), O_RDONLY), fb = open(b.c_str(), O_RDONLY);
        std::vector<char> x(1 << 20), y(1 << 20);
        bool same = fa >= 0 && fb >= 0;
        while (same) {
            ssize_t n = read(fa, x.data(), x.size()), m = read(fb, y.data(), y.size());
            same = n == m && n >= 0 && std::memcmp(x.data(), y.data(), size_t(n)) == 0;
            if (n <= 0) break;
        }
        close(fa);
        close(fb);
        return same;
    }

    fs::path dir;
};

std::string pattern(size_t size) {
    std::string s(size, 0);
    for (size_t i = 0; i < size; ++i)
        s[i] = char(i * 131 + i / 4099);
    return s;
}

// A sandbox (or a network mount) that refuses the kernel's copy leaves reads and writes, which copy
// whole: files of every size around the read buffer, an empty one among them.
TEST_F(Copy, AFastCopyRefusedFallsBackToReadsAndWrites) {
    const size_t sizes[] = {0, 1, 65536, 65537, 3 * 1048576 + 17};
    for (size_t size : sizes)
        makeFile(at("clip" + std::to_string(size)), off_t(size), {{0, pattern(size)}});
    int answer = inSandbox(
        [&] {
            for (size_t size : sizes)
                if (!copy(at("clip" + std::to_string(size)), at("copy" + std::to_string(size)))) return false;
            return true;
        },
        at("clip1"));
    if (answer == kNoSandbox) GTEST_SKIP() << "no seccomp filter can be installed here";
    ASSERT_NE(answer, kSandboxLeaks) << "the filter did not refuse the kernel's copy";
    ASSERT_EQ(answer, kCopied);
    for (size_t size : sizes) {
        const std::string copied = at("copy" + std::to_string(size));
        EXPECT_EQ(statOf(copied).st_size, off_t(size));
        EXPECT_TRUE(sameBytes(at("clip" + std::to_string(size)), copied)) << size;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              2 * std::ptrdiff_t(std::size(sizes)))
        << "no temporary file is left";
}

// A clip of a few hundred megabytes holding a few kilobytes copies as what it is: the same size, the
// same bytes, and the holes left holes, whichever way the bytes move (here, and with the fast ways
// refused).
TEST_F(Copy, AFileWithHolesKeepsItsHoles) {
    constexpr off_t kSize = off_t(256) << 20;
    const std::string clip = at("sparse.mov");
    makeFile(clip, kSize,
             {{0, pattern(4096)}, {(off_t(100) << 20) + 123, pattern(5000)}, {kSize - 3000, pattern(3000)}});
    const struct stat source = statOf(clip);
    if (off_t(source.st_blocks) * 512 > (off_t(1) << 20))
        GTEST_SKIP() << "the temporary folder holds no holes";

    ASSERT_TRUE(copy(clip, at("here.mov")));
    int answer = inSandbox([&] { return copy(clip, at("sandboxed.mov")); }, clip);
    for (const char *name : {"here.mov", "sandboxed.mov"}) {
        if (std::strcmp(name, "sandboxed.mov") == 0 && answer == kNoSandbox) continue;
        const struct stat st = statOf(at(name));
        EXPECT_EQ(st.st_size, kSize) << name;
        EXPECT_LE(off_t(st.st_blocks) * 512, off_t(1) << 20) << name << ": the holes were filled";
        EXPECT_TRUE(sameBytes(clip, at(name))) << name;
    }
    EXPECT_NE(answer, kSandboxLeaks);
    EXPECT_TRUE(answer == kCopied || answer == kNoSandbox) << answer;
}

// A file system without the no-replace rename (renameat2 answers EINVAL), and one without links as well
// (link answers EPERM): a publish that must not replace falls back on a new link, then on a look before
// the move, and still never replaces what stands at its name.
TEST_F(Copy, ANoReplacePublishWithoutTheNoReplaceRenameNeverReplaces) {
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "with links" : "without links");
        std::error_code ec;
        for (const char *name : {"a.mov", "b.mov", "taken.mov", "free.mov"})
            fs::remove(dir / name, ec);
        makeFile(at("a.mov"), 0, {{0, "new a"}});
        makeFile(at("b.mov"), 0, {{0, "new b"}});
        makeFile(at("taken.mov"), 0, {{0, "old"}});
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            std::vector<Refusal> refused = {{__NR_renameat2, EINVAL}};
            if (!links) refused.insert(refused.end(), {{__NR_link, EPERM}, {__NR_linkat, EPERM}});
            if (!refuseCalls(refused, false)) _exit(kNoSandbox);
            // The filter holds: the no-replace rename (and the link) are refused here.
            const std::string probe = at("probe"), moved = at("probe.moved");
            bool holds = renameat2(AT_FDCWD, probe.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) < 0 &&
                         errno == EINVAL &&
                         (links || (link(probe.c_str(), moved.c_str()) < 0 && errno == EPERM));
            if (!holds) _exit(kSandboxLeaks);
            int code = 0;
            if (tq::platform().moveFile(at("a.mov").c_str(), at("taken.mov").c_str())) code |= 1;
            if (!tq::platform().moveFile(at("b.mov").c_str(), at("free.mov").c_str())) code |= 2;
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kNoSandbox) GTEST_SKIP() << "no seccomp filter can be installed here";
        ASSERT_NE(WEXITSTATUS(status), kSandboxLeaks) << "the filter did not refuse the calls";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the move replaced a file, 2: the move to a free name failed";
        std::ifstream taken(at("taken.mov")), moved(at("free.mov"));
        std::string old, fresh;
        std::getline(taken, old);
        std::getline(moved, fresh);
        EXPECT_EQ(old, "old");
        EXPECT_EQ(fresh, "new b");
        EXPECT_TRUE(fs::exists(dir / "a.mov")) << "what was refused stays where it was";
        EXPECT_FALSE(fs::exists(dir / "b.mov"));
    }
}

} // namespace
