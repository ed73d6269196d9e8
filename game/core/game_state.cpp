/*
 * Looks up the running engine's game-state module, once as a nullable pointer, once as an asserted
 * reference.
 */
#include "game/core/game_state.h"

#include <cassert>

GameState* GameState::get() { return dt::Engine::exists() ? dt::Engine::current().module<GameState>() : nullptr; }

GameState& GameState::current() {
    GameState* s = get();
    assert(s && "GameState: the running engine has no game state (InstallGameState adds it)");
    return *s;
}
