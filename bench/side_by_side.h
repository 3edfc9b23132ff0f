/* SPDX-License-Identifier: MIT */
// What the benchmarks that set the library beside the system's own tools share: both sides' repetitions
// take turns, so that a change in the machine's load meets them alike, and the medians are kept so that
// each ratio comes from one run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tqbench {

// Keeps the median real time of each benchmark, by name and arguments ("BM_Expand/100"), or its
// ns_per_byte counter where it has one, while the console shows every run.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                auto perByte = r.counters.find("ns_per_byte");
                std::string name = r.run_name.function_name;
                if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
                medians[name] =
                    perByte != r.counters.end() ? double(perByte->second) : r.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints `what` and the ratio of two medians, with its goal when there is one (goal 0: none).
    void printRatio(const char *what, const char *numerator, const char *denominator, double goal = 0) const {
        auto a = medians.find(numerator), b = medians.find(denominator);
        if (a == medians.end() || b == medians.end() || b->second <= 0) return;
        if (goal > 0)
            std::printf("%-58s %.2f (goal at most %g)\n", what, a->second / b->second, goal);
        else
            std::printf("%-48s library / system = %.2f\n", what, a->second / b->second);
    }
};

// Google Benchmark's start with the repetitions interleaved.
inline void initializeInterleaved(int argc, char **argv) {
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
}

} // namespace tqbench
