// The play layer's registration and its part in a running game.
#pragma once

class GameState;

// The component types of the Dino, the level items and mechanisms, ropes, water, the level
// camera, the level end and the visibility relays, for scene files. Idempotent.
void RegisterPlay();

// The play layer's part in one engine's game: the calls through which the tortoise reaches its
// rider, the Dino.
void InstallPlay(GameState& state);
