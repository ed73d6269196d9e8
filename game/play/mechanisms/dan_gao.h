// The cake machine: one button `_Play`. A press makes a random cake (a Food of type Cake,
// child of the machine) at the outlet `_FoodRoot`; a second press while that cake still waits
// there, and the Dino is free, sends the Dino to eat it. The child may drag the cake away
// instead: the button then makes the next cake on the next press. At most 8 machine cakes lie
// about: dropping a ninth makes the oldest shrink away.
//
// The button's press handler is swapped between making and feeding; while the machine waits
// (the cake's first second, a feed walk) the button has none. 3 s after a cake is eaten the
// button makes again, unless a newer cake waits at the outlet by then (that cake keeps it). Cakes report back by
// messages: "OnCakeDropped" and "RemoveCake" (argument: the cake's object) and "OnCakeEaten". Waits are delayed calls
// in game time bound to the machine. Main thread only.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {
class UITweenScale;
}
class Food;

class DanGao : public dt::Component {
    DT_COMPONENT(DanGao, dt::Component)
public:
    static constexpr size_t kMaxCakes = 8;
    static constexpr float kReadySeconds = 1, kRearmAfterEaten = 3;
    static void describe(dt::TypeBuilder<DanGao>& b);

    // Editor fields.
    std::vector<dt::TemplateRef> _FoodPrefabs;  // cakes: sprite, collider, rigid body
    dt::Weak<dt::GameObject> _Play;             // the button: collider, scale tween (its pulse)
    dt::Weak<dt::GameObject> _FoodRoot;         // the outlet

    void MakeCake(dt::GameObject* button, bool pressed);
    void FeedCake(dt::GameObject* button, bool pressed);
    void OnCakeDropped(dt::GameObject* cake);
    void RemoveCake(dt::GameObject* cake);
    void OnCakeEaten();

    // The cake waiting at the outlet, or null.
    Food* WaitingCake() const;
    // The live cakes made here, oldest first.
    std::vector<Food*> Cakes() const;

protected:
    void start() override;

private:
    void installMake();
    void installFeed();
    void rearm();
    void cakeReady();

    std::vector<dt::Weak<Food>> m_Cakes;
    dt::Weak<Food> m_Food;
    dt::Weak<dt::UITweenScale> m_PlayPulse;
};
