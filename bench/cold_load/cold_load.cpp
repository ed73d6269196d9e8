// One cold scene load, in a process that has loaded nothing before: the game's engine is set up
// as bench_game's loads set it up (outside the timed part), then loading the scene named on the
// command line and drawing its first two frames is timed. bench_game starts this program once
// for every cold sample, so no font, picture, file or parsed template of an earlier load helps.
//
//   dt_cold_load SCENE     prints "<wall ms> <cpu ms>" of the load; exit 1 when it failed
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/support/headless_game.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace {
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCENE\n", argv[0]);
        return 2;
    }
    const std::string scene = argv[1];
    dt::Log::setTerminalSink(false);
    auto engine = dtbench::makeHeadlessGame();

    auto wall0 = std::chrono::steady_clock::now();
    double cpu0 = cpuMs();
    auto op = engine->scenes().loadScene(scene);
    engine->step(2);
    double cpu = cpuMs() - cpu0;
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();

    if (!op || !op->isDone() || op->failed()) {
        std::fprintf(stderr, "%s: scene \"%s\" did not load\n", argv[0], scene.c_str());
        return 1;
    }
    std::printf("%.4f %.4f\n", wall, cpu);
    return 0;
}
