// SPDX-License-Identifier: MIT
// A flush that the disk refuses (EIO, ENOSPC on a thin volume) fails the publish it belongs to: the
// caller hears that nothing was saved, what stood under the name stays as it was, and no temporary file
// is left. The program stands in for the flushes of the C library, which fail while `g_refused` is set.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

int g_refused = 0; // the errno of a refused flush; 0 while flushes work

template <typename F> F real(const char *name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

} // namespace

extern "C" {

int fdatasync(int fd) {
    static auto call = real<int (*)(int)>("fdatasync");
    if (g_refused) return errno = g_refused, -1;
    return call(fd);
}

int fsync(int fd) {
    static auto call = real<int (*)(int)>("fsync");
    if (g_refused) return errno = g_refused, -1;
    return call(fd);
}

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
    static auto call = real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    if (g_refused) return errno = g_refused, -1;
    return call(fd, offset, count, flags);
}

} // extern "C"

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RefusedFlush, FailsThePublishAndKeepsWhatStoodThere) {
    std::random_device random;
    const fs::path dir = fs::temp_directory_path() / ("tq-flush-" + std::to_string(random()));
    const std::string clip = (dir / "clip.mov").string(), saved = (dir / "saved.mov").string();
    const std::string theme = (dir / "themes.cfg").string(), folder = (dir / "folder").string();
    struct Case {
        const char *what;
        std::function<int()> publish;
        std::string name;     // where it publishes
        std::string previous; // what stands there before, or empty for nothing
    };
    const Case cases[] = {
        {"a copy to a new name", [&] { return tq::platform().copyFile(clip.c_str(), saved.c_str(), 1); },
         saved, ""},
        {"a replace the user confirmed",
         [&] { return tq::platform().copyFile(clip.c_str(), saved.c_str(), 0); }, saved, "the older clip"},
        {"a file written whole", [&] { return tq::writeWholeFile(theme.c_str(), "red\nsky\n", 8, "wt"); },
         theme, "blue\nwaves\n"},
        {"a folder moved", [&] { return tq::platform().moveFile(folder.c_str(), saved.c_str()); }, saved, ""},
    };
    for (int error : {EIO, ENOSPC}) {
        for (const Case &c : cases) {
            fs::remove_all(dir);
            fs::create_directories(dir / "folder");
            std::ofstream(clip, std::ios::binary) << "the new clip";
            std::ofstream(dir / "folder" / "inside.mov", std::ios::binary) << "inside";
            if (!c.previous.empty()) std::ofstream(c.name, std::ios::binary) << c.previous;
            const auto entries = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
            g_refused = error;
            const int published = c.publish();
            g_refused = 0;
            EXPECT_EQ(published, 0) << c.what << ", errno " << error << ": reported as saved";
            if (c.previous.empty())
                EXPECT_FALSE(fs::exists(c.name)) << c.what << ": published";
            else
                EXPECT_EQ(contentOf(c.name), c.previous) << c.what << ": the old file is lost";
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), entries)
                << c.what << ": an entry is left that was not there";
        }
    }
    fs::remove_all(dir);
}

} // namespace
