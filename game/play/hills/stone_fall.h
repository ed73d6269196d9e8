// Things that hang until touched.
//
// RollStone: a stone that cannot turn until the Dino bumps it, then rolls (and splashes when it
// reaches a "Water" trigger). Colliders of `_Ignores` never touch it.
//
// BoneFall: a bone held in the air by a kinematic body with a trigger collider. The first body
// that touches it faster than 2 units per second sets it falling; half a second later it moves
// to the layer "Ignore" and is switched off and on again so that its contacts are rebuilt there.
// The wait is a delayed call bound to the bone. Main thread only.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace dt {
class Collider2D;
struct Collision2D;
}  // namespace dt

class RollStone : public dt::Component {
    DT_COMPONENT(RollStone, dt::Component)
public:
    static void describe(dt::TypeBuilder<RollStone>& b);

    std::vector<dt::Weak<dt::Collider2D>> _Ignores;

    void OnCollisionEnter2D(const dt::Collision2D& c);
    void OnTriggerEnter2D(dt::Collider2D* other);

protected:
    void start() override;
};

class BoneFall : public dt::Component {
    DT_COMPONENT(BoneFall, dt::Component)
public:
    static constexpr float kTouchSpeed = 2.0f;
    static constexpr float kRelayerDelay = 0.5f;

    static void describe(dt::TypeBuilder<BoneFall>& b);

    bool Falling() const { return falling_; }
    void OnTriggerEnter2D(dt::Collider2D* other);

private:
    bool falling_ = false;
};
