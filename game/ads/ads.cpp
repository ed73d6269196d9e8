/*
 * Plugs the ads layer into the game through the table of functions that InstallAds puts in
 * GameState::ads. initManagers fills the two manager slots of AdsState, and start and the two
 * getters read them back, so initManagers has to run first.
 */
#include "game/ads/ads.h"

#include "engine/core/component_type.h"
#include "engine/core/log.h"
#include "game/ads/ad_button.h"
#include "game/ads/ad_view.h"
#include "game/ads/ads_state.h"
#include "game/ads/ai_ad_panel.h"
#include "game/ads/mgr_activities.h"
#include "game/ads/mgr_data.h"
#include "game/ads/poster_move.h"
#include "game/core/app.h"
#include "game/core/game_state.h"

namespace {
void initManagers(App& app) {
    AdsState& state = AdsState::current();
    dt::GameObject* self = app.gameObject();
    // Without this child the data slot is not filled, and start() then skips both refreshes.
    if (dt::Transform* d = self->transform().find("MgrData"))
        state.data = d->gameObject().getComponent<MgrData>();
    else
        dt::Log::error("App: the template has no child \"MgrData\"");
    state.activities = App::GetOrCreateManager<MgrActivities>(self);
}

void start(App& app) {
    if (app._ExportType == ExportType::GoogleFree || app._ExportType == ExportType::AmazonFree) {
        if (MgrData* d = AdsState::current().data.get()) {
            d->StartCacheAd();
            d->StartCacheAiAd();
        }
    }
}
}  // namespace

void RegisterAds() {
    dt::ComponentRegistry::addTypes<MgrData, MgrActivities, AdButton, AdView, AdItem, FixAdView, PosterMove, AdPoster,
                                    AiAdPanel, AiAdIcon>();
}

void InstallAds(GameState& state) {
    // The getters look the state up on each call, so they answer for the engine that is current
    // then.
    state.ads = {.initManagers = &initManagers,
                 .start = &start,
                 .data = [] { return AdsState::current().data.get(); },
                 .activities = [] { return AdsState::current().activities.get(); }};
}
