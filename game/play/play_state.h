// The play layer's part of the game's run-wide state (GameState): what the play layer's classes
// share for the whole game, one per engine. Made on first use; the hooks that come from
// elsewhere (the tortoise's rider calls, the level script's Dino) are installed on each engine by
// InstallPlay and InstallMenus.
#pragma once

#include "engine/core/object.h"
#include "game/core/game_state.h"
#include "game/play/dino/dino.h"
#include "game/play/level/camera_follow.h"
#include "game/play/water/tortoise.h"

namespace dt {
class AudioSource;
class GameObject;
}  // namespace dt

struct PlayState : GameState::Part {
    // The part of the running engine's game (asserted: the engine has a game state).
    static PlayState& current();

    // Dino::Level(): the level's Dino once found, and where it looks for one first.
    dt::Weak<Dino> level;
    Dino::LevelDinoQuery levelDinoQuery = nullptr;
    // What the tortoise asks of its rider.
    Tortoise::RiderCalls rider;
    // CameraFollow: whether the followed Dino is held or falling; set by the Dino as it wakes.
    CameraFollow::HeldQuery heldQuery = nullptr;
    // UseLineRenderer: set once a renderer made "Broken Chains Holder" in this game.
    bool brokenChainsHolderCreated = false;
    // Breakable: the one sound source of every break; made by the first link created in a scene.
    dt::Weak<dt::AudioSource> audioSrc;
    // VisibleRange: the scene's "Visible Root" (made by the first VisibleRange that finds none).
    dt::Weak<dt::GameObject> VisibleRoot;
};
