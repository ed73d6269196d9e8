// Runs the registered benchmarks with their repetitions interleaved at random, so that a busy
// machine slows every side of a comparison alike, and keeps the median CPU time of each.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace dtbench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Benchmark name -> CPU time of its median repetition, in the benchmark's own time unit.
    std::map<std::string, double> median;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median[r.run_name.function_name] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Initialises the library from the command line (with interleaving on) and runs every registered
// benchmark through `reporter`. Returns false, having run nothing, on an unknown argument.
inline bool runInterleaved(int argc, char** argv, MedianReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}

}  // namespace dtbench
