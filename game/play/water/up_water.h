// A water fountain in a level. The Dino walking into its trigger arms a spout m_Delay seconds
// later (game time): the Dino is thrown up (its UpWater state) while the fountain's animation
// "Begin" plays; the animation's end event AE_End lets the Dino fall (if it is still up there)
// and leaves the fountain spent until the Dino has left the trigger, after which it re-arms
// one second later.
//
// The object carries the trigger collider and an Animator whose state "Begin" calls AE_End at
// its end; the animator is switched off except while spouting. The delayed steps are bound to
// this component and end with it. Main thread only.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {
class Animator;
class Collider2D;
}  // namespace dt
class Dino;

class UpWater : public dt::Component {
    DT_COMPONENT(UpWater, dt::Component)
public:
    // Anim: spouting or about to; Wait: armed; Disable: spent until the Dino leaves.
    enum class FountainState { Anim = 0, Wait = 1, Disable = 2 };
    static constexpr float kRearmSeconds = 1;
    static constexpr const char* kSpoutSound = "short_fireworks_fountain";

    static void describe(dt::TypeBuilder<UpWater>& b);

    float m_Delay = 0.4f;  // seconds from the Dino's entry to the spout

    FountainState State() const { return m_State; }

    void Spout();
    void Rearm();
    void AE_End();
    void OnTriggerEnter2D(dt::Collider2D* other);
    void OnTriggerExit2D(dt::Collider2D* other);

protected:
    void start() override;

private:
    FountainState m_State = FountainState::Wait;
    dt::Weak<dt::Animator> m_Animator;
    dt::Weak<Dino> m_Dino;
};

DT_ENUM_NAMES(UpWater::FountainState, {{"Anim", UpWater::FountainState::Anim},
                                       {"Wait", UpWater::FountainState::Wait},
                                       {"Disable", UpWater::FountainState::Disable}})
