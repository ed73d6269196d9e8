#include "game/ads/ads.h"

#include "engine/core/component_type.h"
#include "game/ads/ad_button.h"
#include "game/ads/ad_view.h"
#include "game/ads/ai_ad_panel.h"
#include "game/ads/poster_move.h"

void RegisterAds() {
    for (const dt::ComponentType* t :
         {&AdButton::staticType(), &AdView::staticType(), &AdItem::staticType(), &FixAdView::staticType(),
          &PosterMove::staticType(), &AdPoster::staticType(), &AiAdPanel::staticType(), &AiAdIcon::staticType()})
        dt::ComponentRegistry::add(*t);
}
