// The cost of one scene switch from its file: read, parse, build and wake the objects, tear the
// previous copy down, and draw the new scene's first frame (pictures are rasterised when first
// drawn). No fades, no interstitial: the engine's direct load, then two frames (the switch takes
// effect at the end of the first), for every scene of the game's assets.
//   Cold: the first load in a fresh engine, with no picture of the game in the caches.
//   Warm: the same scene loaded again over itself (its pictures cached).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/render/texture.h"
#include "game/runtime.h"

namespace {

std::unique_ptr<dt::Engine> makeEngine() {
    auto engine = std::make_unique<dt::Engine>();
    RegisterGame();
    RuntimeOptions options;
    options.headless = true;
    InstallModules(*engine, options);
    return engine;
}

void dropEngine(std::unique_ptr<dt::Engine>& engine) {
    engine.reset();
    dt::Resources::unloadUnused();
    dt::Textures::unloadUnused();
}

void BM_LoadCold(benchmark::State& state, const std::string& scene) {
    dt::Log::setTerminalSink(false);
    std::unique_ptr<dt::Engine> engine;
    for (auto _ : state) {
        state.PauseTiming();
        dropEngine(engine);
        engine = makeEngine();
        state.ResumeTiming();
        engine->scenes().loadScene(scene);
        engine->step(2);
    }
    dropEngine(engine);
    dt::Log::setTerminalSink(true);
}

void BM_LoadWarm(benchmark::State& state, const std::string& scene) {
    dt::Log::setTerminalSink(false);
    auto engine = makeEngine();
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
        benchmark::RegisterBenchmark(("BM_LoadCold/" + s).c_str(), [s](benchmark::State& st) {
            BM_LoadCold(st, s);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_LoadWarm/" + s).c_str(), [s](benchmark::State& st) {
            BM_LoadWarm(st, s);
        })->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
