// The ads layer's part of the game's run-wide state (GameState): the slots of its two managers
// and the class-wide state of its views, one per engine. Made on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/ads/ad_config.h"
#include "game/core/game_state.h"

class MgrData;
class MgrActivities;

struct AdsState : GameState::Part {
    // The part of the running engine's game (asserted: the engine has a game state).
    static AdsState& current();

    // The registered application object's two ads managers.
    dt::Weak<MgrData> data;
    dt::Weak<MgrActivities> activities;

    // AdView's more-apps state: written by the title ad button (AdButton), read by the view and
    // its posters; it outlives every button and view.
    // Base address of the AD feed, set before each configuration request.
    std::string AdUrlRoot;
    // The last configuration read; null until the first successful request. Replaced, never
    // changed in place by the button, so a view that is still placing its cells keeps reading
    // the record it started with.
    std::shared_ptr<AdMessage> Message;
    int32_t _PosterMaxNum = 0;  // random mode: PosterNum of the configuration
    int32_t _MaxNum = 0;        // random mode: most icons of the build's channel group
    std::vector<int32_t> RandomPosterList;
    std::vector<int32_t> RandomList;

    // AiAdPanel: base address of the AIAD feed; set before the request, read by the icons.
    std::string AdUrl;
};
