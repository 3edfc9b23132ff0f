// SPDX-License-Identifier: MIT
// Listing and clearing folders beside the system's own calls, in one process so that the ratios compare
// runs of the same machine at the same moment:
//   - a listing of 100,000 plain files through TQGetFirstFileName/TQGetNextFileName against a readdir
//     loop that reports the same entries (plain files, no hidden names) into a caller's buffer;
//   - TQClearOutDirectory on a tree of 100,000 files in 1,000 folders against `rm -rf` of the same
//     tree's contents.
// Each tree is made afresh, and flushed to disk, outside the timed part. The ratios (library / system,
// medians of the repetitions) are printed at the end.
#include "tqsessionmanager.h"

#include "side_by_side.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kListedFiles = 100000;
constexpr int kTreeFolders = 1000, kFilesPerFolder = 100;

std::string g_base;

void touch(const std::string &path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}

const std::string &listedFolder() {
    static const std::string folder = [] {
        std::string f = g_base + "/listed";
        mkdir(f.c_str(), 0777);
        for (int i = 0; i < kListedFiles; ++i)
            touch(f + "/clip" + std::to_string(i) + ".mov");
        sync();
        return f;
    }();
    return folder;
}

std::string makeTree() {
    std::string root = g_base + "/tree";
    mkdir(root.c_str(), 0777);
    for (int d = 0; d < kTreeFolders; ++d) {
        std::string folder = root + "/folder" + std::to_string(d);
        mkdir(folder.c_str(), 0777);
        for (int i = 0; i < kFilesPerFolder; ++i)
            touch(folder + "/clip" + std::to_string(i) + ".mov");
    }
    sync();
    return root;
}

void BM_ListLibrary(benchmark::State &state) {
    const std::string &folder = listedFolder();
    char name[260];
    for (auto _ : state) {
        int n = 0;
        for (int32_t more = TQGetFirstFileName(folder.c_str(), name); more; more = TQGetNextFileName(name))
            ++n;
        if (n != kListedFiles) state.SkipWithError("the listing missed files");
        benchmark::DoNotOptimize(name);
    }
}

void BM_ListReaddir(benchmark::State &state) {
    const std::string &folder = listedFolder();
    char name[260];
    for (auto _ : state) {
        int n = 0;
        DIR *dir = opendir(folder.c_str());
        while (dirent *e = dir ? readdir(dir) : nullptr) {
            if (e->d_type != DT_REG || e->d_name[0] == '.') continue;
            size_t len = std::strlen(e->d_name);
            if (len >= sizeof name) continue;
            std::memcpy(name, e->d_name, len + 1);
            ++n;
        }
        if (dir) closedir(dir);
        if (n != kListedFiles) state.SkipWithError("readdir missed files");
        benchmark::DoNotOptimize(name);
    }
}

bool treeIsEmpty(const std::string &root) {
    std::error_code ec;
    return fs::is_empty(root, ec) && !ec;
}

void BM_ClearLibrary(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string root = makeTree();
        state.ResumeTiming();
        TQClearOutDirectory(root.c_str());
        state.PauseTiming();
        if (!treeIsEmpty(root)) state.SkipWithError("the tree was not emptied");
        state.ResumeTiming();
    }
}

void BM_ClearRmRf(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string root = makeTree();
        std::string command = "rm -rf -- '" + root + "'/*";
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("rm -rf failed");
        state.PauseTiming();
        if (!treeIsEmpty(root)) state.SkipWithError("the tree was not emptied");
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ListLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_ListReaddir)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_ClearLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(5);
BENCHMARK(BM_ClearRmRf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
    g_base = (fs::temp_directory_path() / ("tq-bench-storage-" + std::to_string(getpid()))).string();
    fs::remove_all(g_base);
    fs::create_directories(g_base);
    tqbench::initializeInterleaved(argc, argv);
    tqbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(g_base);

    std::printf("\n");
    reporter.printRatio("listing 100,000 files (readdir loop):", "BM_ListLibrary", "BM_ListReaddir");
    reporter.printRatio("clearing 100,000 files in 1,000 folders (rm -rf):", "BM_ClearLibrary",
                        "BM_ClearRmRf");
    return 0;
}
