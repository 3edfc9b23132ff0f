// What building the configuration tree costs over parsing the same document alone.
//
//   bench_config_load --generate=FILE [--megabytes=N]   writes a large plausible tqconfig.xml (20 MB)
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

namespace {

std::string g_path;

tq::File *openBenchFile(const char *, const char *mode) {
    return tq::defaultPlatform().openFile(g_path.c_str(), mode);
}

// Most of the bytes are general parameters; the rest a service-level table of realistic depth.
void generate(const std::string &path, long megabytes) {
    std::ofstream out(path, std::ios::binary);
    const long target = megabytes * 1024 * 1024;
    long written = 0;
    auto put = [&](const std::string &text) {
        out << text;
        written += long(text.size());
    };
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TQCONFIG>\n  <CONFIGURATION>\n");
    for (int block = 0; written < target * 2 / 3; ++block) {
        put("    <BLOCK name=\"block_" + std::to_string(block) + "\">\n");
        for (int p = 0; p < 16; ++p)
            put("      <PARAMETER name=\"parameter_" + std::to_string(p) + "\" value=\"" +
                std::to_string(block * 16 + p) + "\"/>\n");
        put("    </BLOCK>\n");
    }
    put("  </CONFIGURATION>\n  <SERVICE_LEVELS>\n");
    for (int level = 0; written < target; ++level) {
        put("    <BANDWIDTH_LEVEL name=\"level_" + std::to_string(level) + "\" boundary=\"" +
            std::to_string(56 * (level + 1)) + "\">\n");
        for (int cpu = 0; cpu < 4; ++cpu) {
            put("      <CPU_LEVEL name=\"cpu_" + std::to_string(cpu) + "\" boundary=\"" +
                std::to_string(400 * (cpu + 1)) + "\">\n");
            for (const char *item : {"record", "play"}) {
                put(std::string("        <SERVICE_LEVEL_ITEM name=\"") + item + "\">\n");
                for (const char *block : {"video", "audio"}) {
                    put(std::string("          <BLOCK name=\"") + block + "\">\n");
                    for (int p = 0; p < 4; ++p)
                        put("            <PARAMETER name=\"setting_" + std::to_string(p) + "\" value=\"" +
                            std::to_string(level * 10 + cpu + p) + "\"/>\n");
                    put("          </BLOCK>\n");
                }
                put("        </SERVICE_LEVEL_ITEM>\n");
            }
            put("      </CPU_LEVEL>\n");
        }
        put("    </BANDWIDTH_LEVEL>\n");
    }
    put("  </SERVICE_LEVELS>\n</TQCONFIG>\n");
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
        generate(generated, 20);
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
    std::string generateTo;
    long megabytes = 20;
    for (int i = 1; i < argc; ++i) {
        if (const char *v = option(argv[i], "--generate=")) generateTo = v;
        if (const char *v = option(argv[i], "--megabytes=")) megabytes = std::atol(v);
        if (const char *v = option(argv[i], "--load=")) {
            g_path = v;
            double loadMs = 0, releaseMs = 0;
            const bool loaded = loadOnce(&loadMs, &releaseMs);
            std::printf("load %.1f ms, release %.1f ms\n", loadMs, releaseMs);
            return loaded ? 0 : 1;
        }
    }
    if (!generateTo.empty()) {
        generate(generateTo, megabytes);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
