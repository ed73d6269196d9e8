#include "game/ads/ads.h"

#include "engine/core/component_type.h"
#include "engine/core/log.h"
#include "game/ads/ad_button.h"
#include "game/ads/ad_view.h"
#include "game/ads/ai_ad_panel.h"
#include "game/ads/mgr_activities.h"
#include "game/ads/mgr_data.h"
#include "game/ads/poster_move.h"
#include "game/core/app.h"

namespace {
// Class-wide slots of the registered application object's ads managers. Handles: a destroyed
// manager reads as missing.
dt::Weak<MgrData> s_data;
dt::Weak<MgrActivities> s_activities;

void initManagers(App& app) {
    dt::GameObject* self = app.gameObject();
    if (dt::Transform* d = self->transform().find("MgrData"))
        s_data = d->gameObject().getComponent<MgrData>();
    else
        dt::Log::error("App: the template has no child \"MgrData\"");
    s_activities = App::GetOrCreateManager<MgrActivities>(self);
}

void start(App& app) {
    if (app._ExportType == ExportType::GoogleFree || app._ExportType == ExportType::AmazonFree) {
        if (MgrData* d = s_data.get()) {
            d->StartCacheAd();
            d->StartCacheAiAd();
        }
    }
}
}  // namespace

void RegisterAds() {
    dt::ComponentRegistry::addTypes<MgrData, MgrActivities, AdButton, AdView, AdItem, FixAdView, PosterMove, AdPoster,
                                    AiAdPanel, AiAdIcon>();
    App::InstallAdsLayer({.initManagers = &initManagers,
                          .start = &start,
                          .data = [] { return s_data.get(); },
                          .activities = [] { return s_activities.get(); }});
}
