/*
 * Looks up the play layer's part in the running engine's game.
 */
#include "game/play/play_state.h"

PlayState& PlayState::current() { return GameState::current().part<PlayState>(); }
