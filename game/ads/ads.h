// The ads layer's registration and its part in a running game.
#pragma once

class GameState;

// The component types of the ad views and of the two ads managers, for scene files. Idempotent.
void RegisterAds();

// The ads layer's part in the application object of one engine's game (GameState::ads): it
// finds the template's child "MgrData", creates MgrActivities and, in the GoogleFree and
// AmazonFree builds, starts both ad cache refreshes when the application object starts.
void InstallAds(GameState& state);
