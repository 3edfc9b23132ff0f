// SPDX-License-Identifier: MIT
// What building the configuration tree costs over parsing the same document alone.
//
//   bench_config_load --generate=FILE [--shape=S] [--megabytes=N]
//                                                       writes a large tqconfig.xml of one shape (below;
//                                                       blocks, 20 MB, by default)
//   bench_config_load --load=FILE                       one load and release of FILE, then exit; the
//                                                       script beside this times it against xmlwf
//   bench_config_load [benchmark flags]                 in process: load and release against a bare
//                                                       Expat parse of the same bytes (TQ_BENCH_CONFIG
//                                                       names the file; else one is generated)
#include "config/config_tree.h"
#include "api/module_state.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string g_path;

tq::File *openBenchFile(const char *, const char *mode) {
    return tq::defaultPlatform().openFile(g_path.c_str(), mode);
}

// The shapes of file the load is measured on, each about `megabytes` large:
//   blocks   most of the bytes general parameters, the rest a service-level table of realistic depth,
//            indented one element a line (the file the load was first tuned on)
//   levels   a service-level table alone, written without white space: many bandwidth levels of CPU
//            levels of items, each item with one block of a few parameters, so that nearly every
//            element is a node and the tree's cost per node is most of the load
//   deep     the same, deeper: 8 CPU levels of 4 items a bandwidth level, each item with one block of
//            6 short parameters
//   texts    blocks of parameters whose names and values run far past the lengths the tree keeps

class Writer {
  public:
    Writer(const std::string &path, long megabytes)
        : out_(path, std::ios::binary), target_(megabytes << 20) {}
    void put(const std::string &text) {
        out_ << text;
        written_ += long(text.size());
    }
    bool below(long part, long whole) const { return written_ < target_ * part / whole; }

  private:
    std::ofstream out_;
    long target_, written_ = 0;
};

// A service-level table after `indent` levels of nesting, written until the file has its size: each
// bandwidth level with `cpus` CPU levels, each with the items `items`, each with the blocks `blocks` of
// `parameters` parameters. Names are the prefixes `names` (bandwidth level, CPU level, parameter) and a
// number. With `lines`, one element a line, indented; else all on one line with no white space.
struct Table {
    const char *names[3];
    int cpus;
    std::vector<std::string> items, blocks;
    int parameters;
    bool lines;
};
void serviceLevels(Writer &w, const Table &t, int indent) {
    auto put = [&](int depth, const std::string &element) {
        w.put(t.lines ? std::string(size_t(2 * (indent + depth)), ' ') + element + "\n" : element);
    };
    put(0, "<SERVICE_LEVELS>");
    for (int level = 0; w.below(1, 1); ++level) {
        put(1, std::string("<BANDWIDTH_LEVEL name=\"") + t.names[0] + std::to_string(level) +
                   "\" boundary=\"" + std::to_string(56 * (level + 1)) + "\">");
        for (int cpu = 0; cpu < t.cpus; ++cpu) {
            put(2, std::string("<CPU_LEVEL name=\"") + t.names[1] + std::to_string(cpu) + "\" boundary=\"" +
                       std::to_string(400 * (cpu + 1)) + "\">");
            for (const std::string &item : t.items) {
                put(3, "<SERVICE_LEVEL_ITEM name=\"" + item + "\">");
                for (const std::string &block : t.blocks) {
                    put(4, "<BLOCK name=\"" + block + "\">");
                    for (int p = 0; p < t.parameters; ++p)
                        put(5, std::string("<PARAMETER name=\"") + t.names[2] + std::to_string(p) +
                                   "\" value=\"" + std::to_string(level * 10 + cpu + p) + "\"/>");
                    put(4, "</BLOCK>");
                }
                put(3, "</SERVICE_LEVEL_ITEM>");
            }
            put(2, "</CPU_LEVEL>");
        }
        put(1, "</BANDWIDTH_LEVEL>");
    }
    put(0, "</SERVICE_LEVELS>");
}

void generateBlocks(Writer &w) {
    w.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TQCONFIG>\n  <CONFIGURATION>\n");
    for (int block = 0; w.below(2, 3); ++block) {
        w.put("    <BLOCK name=\"block_" + std::to_string(block) + "\">\n");
        for (int p = 0; p < 16; ++p)
            w.put("      <PARAMETER name=\"parameter_" + std::to_string(p) + "\" value=\"" +
                  std::to_string(block * 16 + p) + "\"/>\n");
        w.put("    </BLOCK>\n");
    }
    w.put("  </CONFIGURATION>\n");
    serviceLevels(w, {{"level_", "cpu_", "setting_"}, 4, {"record", "play"}, {"video", "audio"}, 4, true}, 1);
    w.put("</TQCONFIG>\n");
}

void generateLevels(Writer &w) {
    w.put("<TQCONFIG>");
    serviceLevels(w, {{"b", "c", "p"}, 3, {"i0", "i1", "i2", "i3"}, {"v"}, 3, false}, 0);
    w.put("</TQCONFIG>");
}

void generateDeep(Writer &w) {
    w.put("<TQCONFIG>");
    serviceLevels(w, {{"b", "c", "p"}, 8, {"i0", "i1", "i2", "i3"}, {"v"}, 6, false}, 0);
    w.put("</TQCONFIG>");
}

void generateTexts(Writer &w) {
    const std::string filler(180, 'x');
    w.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TQCONFIG>\n<CONFIGURATION>\n");
    for (int block = 0; w.below(1, 1); ++block) {
        w.put("<BLOCK name=\"block_" + std::to_string(block) + "_" + filler + "\">\n");
        for (int p = 0; p < 8; ++p)
            w.put("<PARAMETER name=\"parameter_" + std::to_string(p) + "_" + filler + "\" value=\"" + filler +
                  std::to_string(block * 8 + p) + filler + "\"/>\n");
        w.put("</BLOCK>\n");
    }
    w.put("</CONFIGURATION>\n</TQCONFIG>\n");
}

bool generate(const std::string &path, const std::string &shape, long megabytes) {
    Writer w(path, megabytes);
    if (shape == "blocks")
        generateBlocks(w);
    else if (shape == "levels")
        generateLevels(w);
    else if (shape == "deep")
        generateDeep(w);
    else if (shape == "texts")
        generateTexts(w);
    else
        return false;
    return true;
}

// One load and release; the time of each phase in milliseconds when asked.
bool loadOnce(double *loadMs = nullptr, double *releaseMs = nullptr) {
    using Clock = std::chrono::steady_clock;
    tq::platform().openFile = openBenchFile;
    tq::state().config = {};
    const auto start = Clock::now();
    const bool loaded = InitializeXmlConfigModule() == 1 && tq::state().config.root;
    const auto built = Clock::now();
    ReleaseXmlConfigResources();
    const auto released = Clock::now();
    if (loadMs) *loadMs = std::chrono::duration<double, std::milli>(built - start).count();
    if (releaseMs) *releaseMs = std::chrono::duration<double, std::milli>(released - built).count();
    return loaded;
}

const std::string &benchFile() {
    static const std::string path = [] {
        if (const char *given = std::getenv("TQ_BENCH_CONFIG")) return std::string(given);
        std::string generated = (std::filesystem::temp_directory_path() / "tq-bench-tqconfig.xml").string();
        generate(generated, "blocks", 20);
        return generated;
    }();
    return path;
}

void BM_LoadTreeAndRelease(benchmark::State &state) {
    g_path = benchFile();
    for (auto _ : state)
        if (!loadOnce()) state.SkipWithError("the file did not load");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(g_path)));
}
BENCHMARK(BM_LoadTreeAndRelease)->Unit(benchmark::kMillisecond);

// The parse alone: the same bytes read whole the way the loader reads them (one fread into one buffer)
// and parsed in one call, with no handlers.
void BM_ReadAndParseOnly(benchmark::State &state) {
    g_path = benchFile();
    for (auto _ : state) {
        FILE *in = std::fopen(g_path.c_str(), "rb");
        if (!in) {
            state.SkipWithError("the file cannot be opened");
            break;
        }
        std::fseek(in, 0, SEEK_END);
        const long size = std::ftell(in);
        std::fseek(in, 0, SEEK_SET);
        std::string document(size_t(size > 0 ? size : 0), '\0');
        const size_t read = std::fread(document.data(), 1, document.size(), in);
        std::fclose(in);
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (read != document.size() ||
            XML_Parse(parser, document.data(), int(document.size()), XML_TRUE) != XML_STATUS_OK)
            state.SkipWithError("the file is not well-formed");
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(g_path)));
}
BENCHMARK(BM_ReadAndParseOnly)->Unit(benchmark::kMillisecond);

const char *option(const char *arg, const char *name) {
    size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 ? arg + n : nullptr;
}

} // namespace

int main(int argc, char **argv) {
    std::string generateTo, shape = "blocks";
    long megabytes = 20;
    for (int i = 1; i < argc; ++i) {
        if (const char *v = option(argv[i], "--generate=")) generateTo = v;
        if (const char *v = option(argv[i], "--megabytes=")) megabytes = std::atol(v);
        if (const char *v = option(argv[i], "--shape=")) shape = v;
        if (const char *v = option(argv[i], "--load=")) {
            g_path = v;
            double loadMs = 0, releaseMs = 0;
            const bool loaded = loadOnce(&loadMs, &releaseMs);
            std::printf("load %.1f ms, release %.1f ms\n", loadMs, releaseMs);
            return loaded ? 0 : 1;
        }
    }
    if (!generateTo.empty()) {
        if (generate(generateTo, shape, megabytes)) return 0;
        std::fprintf(stderr, "bench_config_load: no shape %s (blocks, levels, deep, texts)\n", shape.c_str());
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
