// SPDX-License-Identifier: MIT
// The instance lock on documents/lumo/.live.lock: a start-up takes it shared and waits while a shut-down
// holds it to empty the live folder; only the shut-down that holds it alone, on the file that the name
// still opens, empties the folder; a helper that the host forks neither holds it nor acts for the
// instance; and a lock file that this user may only read still serves.
#include "support/host_fixture.h"
#include "support/process.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tqtest;

namespace {

// A lock of the test's own on the lock file, as another instance's shut-down takes it.
class OtherLock {
  public:
    explicit OtherLock(const std::string &path) {
#ifdef _WIN32
        handle_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
#else
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    }
    ~OtherLock() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
        if (fd_ >= 0) close(fd_);
#endif
    }
    // Takes it exclusively without waiting; false when any instance holds it.
    bool takeExclusive() {
#ifdef _WIN32
        OVERLAPPED region{};
        return handle_ != INVALID_HANDLE_VALUE &&
               LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &region);
#else
        return fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
    }
    void release() {
#ifdef _WIN32
        OVERLAPPED region{};
        UnlockFileEx(handle_, 0, 1, 0, &region);
#else
        flock(fd_, LOCK_UN);
#endif
    }

  private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

// Whether nothing holds the lock file: a later start-up would not wait, a later shut-down is alone.
bool unheld(const std::string &path) {
    OtherLock other(path);
    return other.takeExclusive();
}

class InstanceLock : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        if (HasFatalFailure()) return;
        clip = join({root, "clip.mov"});
        writeFile(clip, "hello bytes");
        library = join({appDir, TQ_LIBRARY_FILE});
        lockFile = join({documentsLumo(), kLiveLock});
        live = join({documentsLumo(), "live"});
    }
    void TearDown() override {
        if (tq.CloseSessionManager) tq.CloseSessionManager();
        HostTest::TearDown();
    }

    // Starts this instance with a session and a clip of its own in the live folder.
    std::string startWithAClip() {
        EXPECT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
        EXPECT_EQ(tq.TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
        char copied[260] = {};
        EXPECT_EQ(tq.TQCopyFileToLiveDir(1, clip.c_str(), copied, "mov"), 1);
        return copied;
    }

    // Another client that starts, makes two files in the live folder and runs on until it is let go.
    struct Later {
        ChildProcess process;
        std::string control;
        std::vector<std::string> made;
    };
    void startLater(Later &later, const char *name) {
        later.control = join({root, name});
        fs::create_directories(fs::u8path(later.control));
        ASSERT_TRUE(later.process.start({TQ_SECOND_INSTANCE, library, clip, "hold:" + later.control, "bob"}));
    }
    void awaitMade(Later &later) {
        ASSERT_TRUE(waitForFile(join({later.control, "made"}))) << "the later instance never started";
        // Wine may refuse a file for a moment after the rename that made it: read until it can be read.
        std::string text;
        for (int i = 0; i < 1000 && (text = readFile(join({later.control, "made"}))).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (size_t at = 0; (at = text.find(' ', at)) != std::string::npos;) {
            size_t end = text.find('\n', at);
            later.made.push_back(text.substr(at + 1, end - at - 1));
            at = end;
        }
        ASSERT_EQ(later.made.size(), 2u) << text;
    }
    void letGo(Later &later) {
        writeFile(join({later.control, "go"}), "");
        EXPECT_EQ(later.process.wait(), 0);
        EXPECT_TRUE(exists(join({later.control, "closed"})));
    }

    std::string clip, library, lockFile, live;
};

// The first instance's shut-down sees the later one, which runs on: what that one made stays.
TEST_F(InstanceLock, TheFirstShutDownKeepsWhatALaterInstanceStillRunningMade) {
    const std::string own = startWithAClip();
    Later later;
    startLater(later, "later");
    awaitMade(later);
    tq.CloseSessionManager();
    EXPECT_FALSE(exists(own)) << "its own clip goes";
    for (const std::string &path : later.made)
        EXPECT_TRUE(exists(path)) << path << ": the later instance runs on";
    EXPECT_FALSE(unheld(lockFile)) << "the later instance still holds its lock";
    letGo(later);
    EXPECT_TRUE(entries(live).empty()) << "the last one empties the live folder";
    EXPECT_TRUE(unheld(lockFile));
}

// A start-up while another's shut-down holds the lock waits for it, and goes on when it is let go.
TEST_F(InstanceLock, AStartUpWaitsWhileAShutDownHoldsTheLock) {
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    tq.CloseSessionManager();
    OtherLock shutDown(lockFile);
    ASSERT_TRUE(shutDown.takeExclusive());
    Later later;
    startLater(later, "later");
    EXPECT_FALSE(waitForFile(join({later.control, "made"}), 2)) << "it started while the lock was held";
    shutDown.release();
    awaitMade(later);
    letGo(later);
}

// Deleted while this instance runs, the lock file is made anew by the next one: neither shut-down may
// take the lock on its own file for the last one's.
TEST_F(InstanceLock, ALockFileDeletedMeanwhileEmptiesNothing) {
    const std::string own = startWithAClip();
    std::error_code ec;
    if (!fs::remove(fs::u8path(lockFile), ec))
        GTEST_SKIP() << "the system keeps an open lock file from being deleted (Windows)";
    // A client that runs and shuts down meanwhile, on the new file.
    ProgramRun run = runProgram({TQ_SECOND_INSTANCE, library, clip, "close", "bob"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(own), "hello bytes") << "the client on the new file is not the last one";
    Later later;
    startLater(later, "later");
    awaitMade(later);
    tq.CloseSessionManager();
    for (const std::string &path : later.made)
        EXPECT_TRUE(exists(path)) << path << ": this instance's lock file is no longer the one locked";
    EXPECT_FALSE(exists(own)) << "its own clip goes all the same";
    letGo(later);
}

// A lock file that another user made, which this user may only read, serves for a shared lock.
TEST_F(InstanceLock, ALockFileThisUserMayOnlyReadServes) {
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
    tq.CloseSessionManager();
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(fs::u8path(lockFile), writable, fs::perm_options::remove);
    const int result = asUnprivilegedUser([&] {
        if (tq.InitSessionManager() != kTQErrorSuccess) return 1;
        // This one's lock counts: no one else takes it exclusively meanwhile.
        int held = unheld(lockFile) ? 2 : 0;
        tq.CloseSessionManager();
        return held;
    });
    fs::permissions(fs::u8path(lockFile), writable, fs::perm_options::add);
    EXPECT_EQ(result, 0) << (result == 1 ? "start-up failed" : result == 2 ? "no lock was held" : "");
    EXPECT_TRUE(unheld(lockFile));
}

#ifndef _WIN32

// How the host makes its helper: with fork(), whose handlers run, or with the bare system call, as a
// runtime of its own may.
enum class Fork { library, system };

pid_t forkAs(Fork how) {
    std::fflush(nullptr);
    return how == Fork::library ? fork() : pid_t(syscall(SYS_fork));
}

// A helper made by fork after start-up: its shut-down (an exit handler, a destructor) leaves the
// parent's files, folders and lock alone, and once the parent has shut down it holds nothing.
TEST_F(InstanceLock, AHelperMadeByForkNeitherActsForTheInstanceNorKeepsItsLock) {
    for (Fork how : {Fork::library, Fork::system})
        for (bool helperShutsDown : {true, false}) {
            SCOPED_TRACE(how == Fork::library ? "fork()" : "the fork system call");
            SCOPED_TRACE(helperShutsDown ? "the helper shuts down" : "the helper runs on");
            const std::string own = startWithAClip();
            const std::vector<std::string> folders = entries(live);
            int done[2], hold[2];
            ASSERT_EQ(pipe(done), 0);
            ASSERT_EQ(pipe(hold), 0);
            pid_t helper = forkAs(how);
            ASSERT_GE(helper, 0);
            if (helper == 0) {
                close(done[0]);
                close(hold[1]);
                if (helperShutsDown) tq.CloseSessionManager();
                char c = 1;
                if (write(done[1], &c, 1) != 1) _exit(1);
                // Runs on until the test lets it go, with every descriptor it inherited.
                while (read(hold[0], &c, 1) > 0) {
                }
                _exit(0);
            }
            close(done[1]);
            close(hold[0]);
            char c = 0;
            EXPECT_EQ(read(done[0], &c, 1), 1);
            EXPECT_EQ(readFile(own), "hello bytes") << "the helper's shut-down removed the parent's clip";
            EXPECT_EQ(entries(live), folders) << "the helper's shut-down changed the parent's live folder";
            EXPECT_FALSE(unheld(lockFile)) << "the parent's lock went with the helper's shut-down";
            tq.CloseSessionManager();
            EXPECT_TRUE(entries(live).empty()) << "the parent is the last one";
            EXPECT_TRUE(unheld(lockFile))
                << "the helper keeps the parent's lock: a later start-up would wait";
            close(hold[1]);
            close(done[0]);
            int status = -1;
            EXPECT_EQ(waitpid(helper, &status, 0), helper);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
}

// The instance's process is killed while a helper that it forked runs on: the helper holds no lock, so
// the next shut-down is the last one.
TEST_F(InstanceLock, AHelperOfAKilledInstanceHoldsNoLock) {
    int hold[2], ready[2];
    ASSERT_EQ(pipe(hold), 0);
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    pid_t instance = fork();
    ASSERT_GE(instance, 0);
    if (instance == 0) {
        close(hold[1]);
        if (tq.InitSessionManager() != kTQErrorSuccess) _exit(1);
        pid_t helper = fork();
        if (helper == 0) {
            // Running, past what the fork does in the child: the instance may go.
            char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(1);
            while (read(hold[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        char c = 0;
        if (helper < 0 || read(ready[0], &c, 1) != 1) _exit(1);
        raise(SIGKILL);
    }
    close(hold[0]);
    int status = 0;
    EXPECT_EQ(waitpid(instance, &status, 0), instance);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the instance did not start";
    EXPECT_TRUE(unheld(lockFile)) << "the helper holds the killed instance's lock";
    close(hold[1]);
    close(ready[0]);
    close(ready[1]);
}

#endif

} // namespace
