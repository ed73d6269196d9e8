// The game's engine as the benchmarks set it up: every module, headless, with the component
// registry of the running game. Shared so that a cold load in a fresh process, the loads timed in
// bench_game and the plays of the frame and allocation benchmarks start from the same set-up.
#pragma once

#include <memory>

#include "engine/core/engine.h"
#include "game/runtime.h"

namespace dtbench {

// Drawing at w x h (the game's own size unless given).
inline std::unique_ptr<dt::Engine> makeHeadlessGame(int w = RuntimeOptions{}.windowWidth,
                                                    int h = RuntimeOptions{}.windowHeight) {
    auto engine = std::make_unique<dt::Engine>();
    RegisterGame();
    RuntimeOptions options;
    options.headless = true;
    options.windowWidth = w;
    options.windowHeight = h;
    InstallModules(*engine, options);
    return engine;
}

}  // namespace dtbench
