// The swimming tortoise that ferries the Dino across water.
//
// The Dino boards it (walking into its ferry trigger, the tortoise's first child, or dropped
// onto it) and then calls Boarded() on the tortoise it sits on; from then on a finger held down
// on the screen makes it swim toward the finger's side at 2 units per second (a finger already
// held when the Dino sits down counts at once), and lifting finger 0 lets it drift. Bumping into
// an object tagged "Land" at least kLandingDelay seconds after the ride began puts the Dino
// ashore (a finger still held walks it on) and leaves the tortoise Idle. Picking the Dino up by
// a drag makes it Idle too. Colliders in _Colliders (the river's floating logs) are passed
// through, so that only a bank ends the ride.
//
// The object carries an Animator with the states "Idle", "Swim" and "SwimIdle", a Rigidbody2D
// and its own collider (the first Collider2D of the object); it is tagged "Tortoise" and lies on
// the layer "Tortoise". Gesture subscriptions are bound to this component and end with it. Main
// thread only.
//
// The rider's type (the Dino) knows the tortoise; the tortoise knows its rider only as a
// component, and what it asks of it goes through the calls of SetRiderCalls.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace dt {
class Animator;
class Collider2D;
class Rigidbody2D;
struct Collision2D;
struct Finger;
}  // namespace dt

class Tortoise : public dt::Component {
    DT_COMPONENT(Tortoise, dt::Component)
public:
    enum class TortoiseState { Idle = 0, Walk = 1, WalkIdle = 2 };
    static constexpr float kSwimSpeed = 2;       // units per second
    static constexpr float kLandingDelay = 1;    // seconds of ride before land unloads the Dino
    static constexpr float kWalkOnDelay = 0.1f;  // seconds from the unloading to a held finger's walk
    static constexpr const char* kSwimLoop = "turtle_water_splash_loop";

    static void describe(dt::TypeBuilder<Tortoise>& b);

    // What the tortoise asks of its rider, installed once by the play layer's registration; a
    // call not installed does nothing (finds no rider).
    struct RiderCalls {
        dt::Component* (*find)() = nullptr;             // the level's rider, or null
        void (*stand)(dt::Component& rider) = nullptr;  // put ashore: it stands
        // A finger held through the ride, 0.1 s after the unloading: it walks the rider on,
        // when the rider still stands.
        void (*walkOn)(dt::Component& rider, const dt::Finger& finger) = nullptr;
    };
    static void SetRiderCalls(const RiderCalls& calls);

    // Editor field: colliders the tortoise's own collider passes through.
    std::vector<dt::Weak<dt::Collider2D>> _Colliders;

    TortoiseState State() const { return m_State; }
    // Performs the entry actions of s (animation, swim sound, ride timer); nothing when s is
    // the current state.
    void SetState(TortoiseState s);
    // The Dino sits on it: WalkIdle, then a first finger already held steers as a finger down.
    void Boarded();
    dt::Vec3 Facing() const { return m_Facing; }
    // Stores a new +x or -x facing and mirrors the object by its local x scale (y and z 1).
    void SetFacing(dt::Vec3 d);
    float RideTime() const { return m_RideTimer; }
    dt::Vec3 SwimVelocity() const { return m_SwimVelocity; }

    void OnFingerDown(const dt::Finger& finger);
    void OnFingerUp(const dt::Finger& finger);
    void OnCollisionEnter2D(const dt::Collision2D& c);

protected:
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;

private:
    void playSwimLoop();
    void stopSwimLoop();
    void landDino();

    TortoiseState m_State = TortoiseState::Idle;
    dt::Vec3 m_Facing{1, 0, 0};
    dt::Vec3 m_SwimVelocity;
    float m_RideTimer = 0;
    dt::Weak<dt::Component> m_Dino;  // the rider, found on the first frame
    dt::Weak<dt::Animator> m_Animator;
    dt::Weak<dt::Rigidbody2D> m_Body;
    uint64_t m_FingerDown = 0, m_FingerUp = 0;
};

DT_ENUM_NAMES(Tortoise::TortoiseState, {{"Idle", Tortoise::TortoiseState::Idle},
                                        {"Walk", Tortoise::TortoiseState::Walk},
                                        {"WalkIdle", Tortoise::TortoiseState::WalkIdle}})
