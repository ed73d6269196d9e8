// The cost of one scene switch from its file: read, parse, build and wake the objects, tear the
// previous copy down, and draw the new scene's first frame (pictures are rasterised when first
// drawn). No fades, no interstitial: the engine's direct load, then two frames (the switch takes
// effect at the end of the first), for every scene of the game's assets.
//   Cold: the first load of a process that has loaded nothing before. Each sample is timed in a
//         fresh process of its own (dt_cold_load, built beside this benchmark), after the
//         engine's set-up and before anything else; Time is the median wall time of the
//         samples, cpu_ms their median CPU time. The CPU column is this process's own.
//   Warm: the same scene loaded again over itself (its pictures cached).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/headless_game.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/render/texture.h"

namespace {

void dropEngine(std::unique_ptr<dt::Engine>& engine) {
    engine.reset();
    dt::Resources::unloadUnused();
    dt::Textures::unloadUnused();
}

constexpr int kColdSamples = 7;

struct ColdLoad {
    double wallMs = 0, cpuMs = 0;
};

// One cold load of `scene` in a fresh process; nothing when it could not be run or failed.
std::optional<ColdLoad> coldLoadInFreshProcess(const std::string& scene) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string exe = DT_COLD_LOAD_EXE;
    char* argv[] = {exe.data(), const_cast<char*>(scene.c_str()), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buf, sizeof buf)) != 0;) {
        if (n > 0)
            text.append(buf, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ColdLoad r;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    if (std::sscanf(text.c_str(), "%lf %lf", &r.wallMs, &r.cpuMs) != 2) return std::nullopt;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_LoadCold(benchmark::State& state, const std::string& scene) {
    for (auto _ : state) {
        std::vector<double> wall, cpu;
        for (int i = 0; i < kColdSamples; ++i) {
            std::optional<ColdLoad> r = coldLoadInFreshProcess(scene);
            if (!r) {
                state.SkipWithError(("cold load of " + scene + " did not run (" DT_COLD_LOAD_EXE ")").c_str());
                return;
            }
            wall.push_back(r->wallMs);
            cpu.push_back(r->cpuMs);
        }
        state.SetIterationTime(median(wall) / 1e3);
        state.counters["cpu_ms"] = median(cpu);
    }
}

void BM_LoadWarm(benchmark::State& state, const std::string& scene) {
    dt::Log::setTerminalSink(false);
    auto engine = dtbench::makeHeadlessGame();
    engine->scenes().loadScene(scene);
    engine->step(2);
    for (auto _ : state) {
        engine->scenes().loadScene(scene);
        engine->step(2);
    }
    dropEngine(engine);
    dt::Log::setTerminalSink(true);
}

// Every scene file of the game's assets, by name.
std::vector<std::string> sceneNames() {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::path& root : dt::Assets::roots()) {
        if (!fs::is_directory(root / "Scenes", ec)) continue;
        for (auto& f : fs::directory_iterator(root / "Scenes", ec))
            if (f.path().extension() == ".json") names.push_back(f.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

const bool kRegistered = [] {
    for (const std::string& s : sceneNames()) {
        benchmark::RegisterBenchmark(("BM_LoadCold/" + s).c_str(), [s](benchmark::State& st) { BM_LoadCold(st, s); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_LoadWarm/" + s).c_str(), [s](benchmark::State& st) {
            BM_LoadWarm(st, s);
        })->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
