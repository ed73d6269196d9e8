// The spring bridge: a deck on springs above a base. A Dino that runs onto it (x speed above
// 3) makes the deck light, and half a second later heavy again with a "boing", which throws the
// Dino forward by `_AddForce` 0.1 s after that. With `_DownTri` a Dino falling onto it (faster
// than 3 downwards) bounces the deck too, without the throw. A slow Dino only makes the deck
// a little lighter (mass 15).
//
// The spring pictures are laid out each physics step between deck and base while the deck is
// on screen; off screen every body of the bridge sleeps. The waits are delayed calls bound to
// this component. Units: world units, seconds, kg. Main thread only.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace dt {
class Collider2D;
class Rigidbody2D;
class SpriteRenderer;
struct Collision2D;
}  // namespace dt

class SpringBridge : public dt::Component {
    DT_COMPONENT(SpringBridge, dt::Component)
public:
    static constexpr float kFastSpeed = 3.0f;  // x speed (and falling speed) that sets off the bounce
    static constexpr float kLightMass = 5.0f;  // deck mass while it springs up
    static constexpr float kSlowMass = 15.0f;  // deck mass under a slow Dino
    static constexpr float kBounceDelay = 0.5f;
    static constexpr float kThrowDelay = 0.1f;

    static void describe(dt::TypeBuilder<SpringBridge>& b);

    // Editor fields.
    dt::Weak<dt::GameObject> _Bridge;            // the deck, with a body and a collider
    dt::Weak<dt::SpriteRenderer> _BridgeSprite;  // its visibility switches the bridge on and off
    dt::Weak<dt::GameObject> _Bottom;            // the base below the deck
    // Spring pictures, in pairs (2k, 2k+1) counted from the deck down; both of one even length.
    std::vector<dt::Weak<dt::GameObject>> _LeftSprings, _RightSprings;
    dt::Weak<dt::GameObject> _EnterTri;  // where the Dino steps onto the bridge
    float _UpMass = 200;
    dt::Vec2 _AddForce;  // impulse of the throw, N s
    bool _DownTri = false;

    // Places the spring pairs evenly between deck and base.
    void LayoutSprings();

    void OnBridgeHit(dt::GameObject* deck, const dt::Collision2D& c);
    void OnBridgeVisible();
    void OnBridgeInvisible();
    void OnEnterTriEnter(dt::GameObject* zone, dt::Collider2D* other);

protected:
    void start() override;
    void fixedUpdate() override;

private:
    dt::Rigidbody2D* deckBody() const;
    void setDeckMass(dt::Rigidbody2D* deck, float mass);
    void setAwake(bool awake);

    float _LeftX = 0, _RightX = 0;
    std::vector<dt::Weak<dt::Rigidbody2D>> _Bodies;
};
