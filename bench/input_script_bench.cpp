// The scripted input source: one input stage of a long replay. A script of N lines queues
// N taps (2N events) over 2N frames; each stage takes the few events due in it.
#include <benchmark/benchmark.h>

#include "engine/input/input.h"

namespace {

void BM_ScriptedInputTakeFrame(benchmark::State& state) {
    const int taps = static_cast<int>(state.range(0));
    dt::ScriptedInput script;
    for (int i = 0; i < taps; ++i) script.tap({100, 100}, 0, 2 * i);
    size_t taken = 0;
    for (auto _ : state) {
        auto events = script.takeFrame();
        taken += events.size();
        benchmark::DoNotOptimize(events);
        if (script.idle()) {
            state.PauseTiming();
            for (int i = 0; i < taps; ++i) script.tap({100, 100}, 0, 2 * i);
            state.ResumeTiming();
        }
    }
    state.counters["events/frame"] =
        benchmark::Counter(static_cast<double>(taken) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ScriptedInputTakeFrame)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
