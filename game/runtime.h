// Setting up a running game: the engine's backend modules and the component registry. The
// executable and the scenario tests use the same two calls, so a test runs the real game.
#pragma once

#include <string>

#include "game/core/app.h"

namespace dt {
class Engine;
}
class GameState;

struct RuntimeOptions {
    bool headless = true;    // off-screen rendering, null audio, scripted input only
    int windowWidth = 1280;  // pixels; also the off-screen size
    int windowHeight = 720;
    std::string inputScript;                          // file of scripted input, empty for none
    bool keepLastFrame = false;                       // windowed: keep each finished frame readable (for --screenshot)
    bool draw = true;                                 // false: nothing is drawn (runs that never look at the picture)
    App::Platform platform = App::Platform::Desktop;  // phones and tablets take touches only
};

// Adds the game's run-wide state (GameState) to the engine, with each layer's part installed in
// it, unless the engine has it already; returns it. The engine then runs a fresh game: no
// application object until App::CheckInstance (a scene script's creation step) makes one.
GameState& InstallGameState(dt::Engine& engine, const RuntimeOptions& options = {});

// Adds the game's run-wide state (InstallGameState) and the backend modules (rendering, input,
// audio, web, physics...) to the engine.
void InstallModules(dt::Engine& engine, const RuntimeOptions& options);

// Registers every engine and game component type and the game's layer names. Idempotent.
void RegisterGame();
