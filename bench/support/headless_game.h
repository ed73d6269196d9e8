// The game's engine as the scene-load benchmarks set it up: every module, headless, with the
// component registry of the running game. Shared so that a cold load in a fresh process and the
// loads timed in bench_game start from the same set-up.
#pragma once

#include <memory>

#include "engine/core/engine.h"
#include "game/runtime.h"

namespace dtbench {

inline std::unique_ptr<dt::Engine> makeHeadlessGame() {
    auto engine = std::make_unique<dt::Engine>();
    RegisterGame();
    RuntimeOptions options;
    options.headless = true;
    InstallModules(*engine, options);
    return engine;
}

}  // namespace dtbench
