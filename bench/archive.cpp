// SPDX-License-Identifier: MIT
// Saving a whole conversation beside the system's own copy, in one process so that the ratios compare
// runs of the same machine at the same moment:
//   - TQSaveWholeSession of a 10 MB transcript with 1,000 links to clips totalling 1 GB (1,000 clips of
//     1 MiB) against `cp -r` of the same clips followed by `sync -f` (the save is durable when it
//     returns);
//   - TQSaveFileToMyClips of a 100 KB clip against `cp` and `sync` of the copy (both durable when
//     they end), the save's dialog proposing a fresh name each time;
//   - the transcript's expansion alone (conversion, link search, host questions, copies, the page
//     written out) at 1 MB and at 100 MB, one link every 10 KB to 100 small clips, as time per byte.
// Clips and transcripts are made once, outside the timed part; each save goes to a fresh folder, and
// the folders are removed outside the timed part, where the system also writes out what is waiting, so
// that no run pays for the one before it. The ratios (medians of the repetitions) are printed at the
// end.
#include "archive/copy_table.h"
#include "archive/page_output.h"
#include "api/module_state.h"
#include "archive/transcript.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include "side_by_side.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kSavedClips = 1000;
constexpr size_t kClipSize = 1 << 20;
constexpr size_t kSavedTranscript = 10 * 1000 * 1000;
constexpr int kSmallClips = 100;
constexpr size_t kLinkSpacing = 10 * 1000;

fs::path g_base;
std::string g_module, g_archive;
std::vector<std::string> g_bigClips, g_smallClips;
const std::vector<std::string> *g_clips = &g_bigClips; // clip i, as the host resolves "c?lumo=<i>"
int g_saves = 0;

int moduleFilePath(void *, char *out, int size) {
    if (int(g_module.size()) >= size) return 0;
    std::memcpy(out, g_module.c_str(), g_module.size() + 1);
    return int(g_module.size());
}

int32_t hostEvent(HostEvent *e) {
    if (e->eventCode != kTQEventResolveLink) return 0;
    const char *link = static_cast<const char *>(TQ_EVENT_LINK_TEXT(e));
    const char *n = std::strstr(link, "?lumo=");
    size_t i = n ? std::strtoul(n + 6, nullptr, 10) : g_clips->size();
    if (i >= g_clips->size()) return 0;
    TQ_EVENT_RESOLVED_PATH(e) = const_cast<char *>((*g_clips)[i].c_str());
    e->word12 = i % 2 ? 1 : 2;
    TQ_EVENT_WORD(e, 16) = 1;
    return 0;
}

int32_t dialog(void *, TQFileDialog *d) {
    std::memcpy(d->file, g_archive.c_str(), g_archive.size() + 1);
    return 1;
}

// A transcript of `size` bytes: paragraphs of conversation with a link every `spacing` bytes to clip
// (link number modulo `clips`).
std::string transcript(size_t size, size_t spacing, int clips) {
    std::string text = "<HTML><BODY>\n";
    const std::string line = "<P><B>ann:</B> and here is what we talked about on the phone, again</P>\n";
    size_t next = spacing;
    for (int link = 0; text.size() < size;) {
        if (text.size() >= next) {
            text += "<P><A HREF=\"c?lumo=" + std::to_string(link % clips) + "\">clip " +
                    std::to_string(link) + "</A></P>\n";
            ++link;
            next += spacing;
        } else {
            text += line;
        }
    }
    return text + "</BODY></HTML>\n";
}

const std::string &savedTranscript() {
    static const std::string text = transcript(kSavedTranscript, kSavedTranscript / kSavedClips, kSavedClips);
    return text;
}

void makeClips(const fs::path &folder, int count, size_t size, std::vector<std::string> &paths) {
    fs::create_directories(folder);
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = char(i * 2654435761u >> 13);
    for (int i = 0; i < count; ++i) {
        fs::path clip = folder / ("clip" + std::to_string(i) + (i % 2 ? ".mov" : ".jpg"));
        std::ofstream(clip, std::ios::binary) << body;
        paths.push_back(clip.string());
    }
}

void BM_SaveLibrary(benchmark::State &state) {
    const std::string &text = savedTranscript();
    for (auto _ : state) {
        state.PauseTiming();
        g_archive = (g_base / "saves" / ("save" + std::to_string(g_saves++) + ".TQsession")).string();
        sync();
        state.ResumeTiming();
        if (TQSaveWholeSession(1, text.c_str(), int32_t(text.size())) != 1) state.SkipWithError("not saved");
        state.PauseTiming();
        fs::remove_all(g_archive);
        state.ResumeTiming();
    }
}

void BM_SaveCpR(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string to = (g_base / "saves" / ("copy" + std::to_string(g_saves++))).string();
        // What the save makes durable, the copy makes durable too: the whole file system flushed once.
        std::string command =
            "cp -r -- '" + (g_base / "clips").string() + "' '" + to + "' && sync -f '" + to + "'";
        sync();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp -r failed");
        state.PauseTiming();
        fs::remove_all(to);
        state.ResumeTiming();
    }
}

// A small clip saved to My Clips, durable when the call returns, against `cp` and `sync` of the copy.
constexpr size_t kSmallClip = 100 * 1024;

void BM_SaveClipLibrary(benchmark::State &state) {
    const std::string &clip = g_smallClips[0];
    for (auto _ : state) {
        state.PauseTiming();
        g_archive = (g_base / "saves" / ("clip" + std::to_string(g_saves++) + ".mov")).string();
        sync();
        state.ResumeTiming();
        TQSaveFileToMyClips(1, clip.c_str(), 0);
        if (tq::lastError() != kTQErrorSuccess) state.SkipWithError("not saved");
        state.PauseTiming();
        fs::remove(g_archive);
        state.ResumeTiming();
    }
}

void BM_SaveClipCp(benchmark::State &state) {
    const std::string &clip = g_smallClips[0];
    for (auto _ : state) {
        state.PauseTiming();
        std::string to = (g_base / "saves" / ("clip" + std::to_string(g_saves++) + ".mov")).string();
        std::string command = "cp -- '" + clip + "' '" + to + "' && sync '" + to + "'";
        sync();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
        state.PauseTiming();
        fs::remove(to);
        state.ResumeTiming();
    }
}

// The expansion of a transcript of state.range(0) megabytes, in nanoseconds per byte.
void BM_Expand(benchmark::State &state) {
    static std::map<int64_t, std::string> texts;
    std::string &text = texts[state.range(0)];
    if (text.empty()) text = transcript(size_t(state.range(0)) * 1000 * 1000, kLinkSpacing, kSmallClips);
    fs::path sides = g_base / "expand";
    std::string local = (sides / "ann").string() + "/", remote = (sides / "bob").string() + "/";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(sides);
        fs::create_directories(sides / "ann");
        fs::create_directories(sides / "bob");
        tq::File *out = tq::platform().openFile((sides / "readme.html").string().c_str(), "wb");
        state.ResumeTiming();
        {
            tq::CopyTable copies;
            tq::PageOutput page(out);
            tq::ArchiveSides s{local.c_str(), remote.c_str(), "ann", "bob", &copies};
            tq::Expansion result;
            if (tq::expandTranscript(result, page, s, text.c_str(), int32_t(text.size())) !=
                    kTQErrorSuccess ||
                result != tq::kExpansionWhole || !page.ok() || !tq::platform().flushFile(out))
                state.SkipWithError("not expanded");
        }
        state.PauseTiming();
        tq::platform().discardFile(out);
        state.ResumeTiming();
    }
    state.counters["ns_per_byte"] =
        benchmark::Counter(double(text.size()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9);
BENCHMARK(BM_SaveCpR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9);
BENCHMARK(BM_SaveClipLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(31);
BENCHMARK(BM_SaveClipCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(31);
BENCHMARK(BM_Expand)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
    // On a disk: what a flush costs is measured, which a folder in memory would not show.
    const char *disk = std::getenv("TQ_BENCH_DISK");
    g_base = (disk ? fs::path(disk) : fs::temp_directory_path()) /
             ("tq-bench-archive-" + std::to_string(getpid()));
    fs::remove_all(g_base);
    fs::create_directories(g_base / "app" / "lumo" / "resources");
    fs::create_directories(g_base / "saves");
    fs::copy(fs::path(TQ_SOURCE_DIR) / "resources" / "lumo-resources", g_base / "app" / "lumo" / "resources",
             fs::copy_options::recursive);
    g_module = (g_base / "app" / "library").string();
    fs::path home = g_base / "home";
    fs::create_directories(home / "Documents");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
    makeClips(g_base / "clips", kSavedClips, kClipSize, g_bigClips);
    makeClips(g_base / "small", kSmallClips, 1024, g_smallClips);
    std::vector<std::string> smallClip;
    makeClips(g_base / "clip", 1, kSmallClip, smallClip);
    sync();

    tq::platform().moduleFilePath = &moduleFilePath;
    if (InitSessionManager() != kTQErrorSuccess ||
        TQCreateSession(1, 0, 0, "ann", "bob") != kTQErrorSuccess) {
        std::fprintf(stderr, "bench_archive: the library did not start\n");
        return 1;
    }
    TQInstallEventProc(&hostEvent);
    TQHostOps ops{};
    ops.size = sizeof ops;
    ops.fileDialog = &dialog;
    TQHostSetOps(&ops);

    tqbench::initializeInterleaved(argc, argv);
    tqbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, "BM_Save");
    // The expansion resolves its links to the small clips.
    g_clips = &g_smallClips;
    benchmark::RunSpecifiedBenchmarks(&reporter, "BM_Expand");
    g_smallClips = smallClip;
    benchmark::RunSpecifiedBenchmarks(&reporter, "BM_SaveClip");
    benchmark::Shutdown();
    CloseSessionManager();
    fs::remove_all(g_base);

    std::printf("\n");
    reporter.printRatio("save, 10 MB transcript, 1,000 clips of 1 GB / cp -r and sync -f:", "BM_SaveLibrary",
                        "BM_SaveCpR", 1.1);
    reporter.printRatio("My Clips save of a 100 KB clip / cp and sync:", "BM_SaveClipLibrary",
                        "BM_SaveClipCp", 1.1);
    reporter.printRatio("expansion time per byte, 100 MB / 1 MB:", "BM_Expand/100", "BM_Expand/1", 1.2);
    return 0;
}
