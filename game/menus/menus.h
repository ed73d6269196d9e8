// The menus layer's registration and its part in a running game.
#pragma once

class GameState;

// The component types of the scene scripts, the parents' page, the number lock, the privacy and
// rating pop-ups, for scene files. Idempotent.
void RegisterMenus();

// The menus layer's part in one engine's game: the level script's Dino as what Dino::Level()
// falls back on.
void InstallMenus(GameState& state);
