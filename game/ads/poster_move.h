// The endless poster strip of the more-apps view. PosterMove slides every poster by MoveDis,
// by itself every _AutoTime seconds of game time or when a poster is dragged sideways, and
// after each slide moves the poster that left at one end beyond the other end. Direction +1
// slides to the left (x decreases), -1 to the right.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/ui/curve.h"
#include "game/ads/ad_config.h"

namespace dt {
class UITexture;
}

class PosterMove : public dt::Component {
    DT_COMPONENT(PosterMove, dt::Component)
public:
    static void describe(dt::TypeBuilder<PosterMove>& b);

    dt::UICurve _AniCurve;
    std::vector<dt::Weak<dt::GameObject>> _PosterLists;
    int MoveDis = 532;
    float MoveTime = 1;  // seconds of one slide
    std::vector<dt::Vec3> _Targets;
    bool isMove = false;
    float _AutoTime = 5;  // seconds without a request before a slide of its own
    float _AutoTimer = 0;

    // A slide request from a drag: restarts the automatic timer, slides when none runs.
    void Move(int direction);
    dt::Routine Slide(int direction);
    void WrapEndPoster(int direction);

protected:
    void update() override;

private:
    // The posters that still exist, in list order.
    std::vector<dt::GameObject*> posters() const;
};

class AdPoster : public dt::Component {
    DT_COMPONENT(AdPoster, dt::Component)
public:
    static void describe(dt::TypeBuilder<AdPoster>& b);

    dt::Weak<dt::GameObject> _Empty;
    dt::Weak<dt::GameObject> _Loading;
    std::optional<AdItemMessage> _AdMessage;
    dt::Weak<PosterMove> _Carousel;
    int _RetryCount = 0;

    void OnPosterDrag(dt::GameObject* go, dt::Vec2 movement);
    void LoadTexture(const AdItemMessage& entry);
    // Requests the poster at most 4 times; on success shows it at 556 x 268.
    dt::Routine IE_LoadTexture(AdItemMessage entry);
    void OnIconClick();

    dt::UITexture* posterTexture() const;

protected:
    void start() override;
};
