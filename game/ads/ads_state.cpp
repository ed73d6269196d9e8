/*
 * Looks up the ads part in the current game's state.
 */
#include "game/ads/ads_state.h"

AdsState& AdsState::current() { return GameState::current().part<AdsState>(); }
