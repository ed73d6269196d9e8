// A barrier of stones and planks (the child objects with kinematic bodies) behind a trigger on
// this object. The first Dino in it that is not being dragged breaks it: the parts fall free
// with a crash, tagged "Stone", fade out after a second, and the barrier is gone 2 s later (its
// trigger already after 0.3 s). It breaks once. Main thread only.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace dt {
class Collider2D;
}

class StoneAndWood : public dt::Component {
    DT_COMPONENT(StoneAndWood, dt::Component)
public:
    static constexpr float kTriggerLife = 0.3f;
    static constexpr float kBarrierLife = 2.0f;
    static constexpr float kFadeDelay = 1.0f;
    static constexpr float kFadeSeconds = 1.0f;

    static void describe(dt::TypeBuilder<StoneAndWood>& b);

    bool CanBreak() const { return _CanBreak; }
    void OnTriggerEnter2D(dt::Collider2D* other);
    void OnTriggerStay2D(dt::Collider2D* other);

private:
    bool _CanBreak = true;
};
