// The cost of one scene switch from its file: read, parse, build and wake the objects, and tear
// the previous copy down. No fades, no interstitial: the engine's direct load, one frame each.
// The scene is "e_1" when it exists, else the largest scene file of the game's assets.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "game/runtime.h"

namespace {

std::string benchScene(dt::Engine& e) {
    if (e.scenes().sceneExists("e_1")) return "e_1";
    namespace fs = std::filesystem;
    std::string best;
    uintmax_t bestSize = 0;
    std::error_code ec;
    for (const fs::path& root : dt::Assets::roots()) {
        if (!fs::is_directory(root / "Scenes", ec)) continue;
        for (auto& f : fs::directory_iterator(root / "Scenes"))
            if (f.path().extension() == ".json" && f.file_size(ec) > bestSize) {
                bestSize = f.file_size(ec);
                best = f.path().stem().string();
            }
    }
    return best;
}

// One frame with a switch to the scene (reload=true) or without (the frame's own cost, to
// tell the load apart from rendering the running scene).
void runFrames(benchmark::State& state, bool reload) {
    dt::Log::setTerminalSink(false);
    auto engine = std::make_unique<dt::Engine>();
    RegisterGame();
    RuntimeOptions options;
    options.headless = true;
    InstallModules(*engine, options);
    const std::string scene = benchScene(*engine);
    if (scene.empty()) {
        state.SkipWithError("no scene files found");
        return;
    }
    state.SetLabel(scene);
    engine->scenes().loadScene(scene);
    engine->step(1);
    for (auto _ : state) {
        if (reload) engine->scenes().loadScene(scene);
        engine->step(1);
    }
    engine.reset();
    dt::Log::setTerminalSink(true);
}

void BM_LoadSceneFromFile(benchmark::State& state) { runFrames(state, true); }
void BM_FrameWithoutLoad(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(BM_LoadSceneFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutLoad)->Unit(benchmark::kMillisecond);

}  // namespace
