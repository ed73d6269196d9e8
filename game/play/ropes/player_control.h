// PlayerControl: a small side-view runner for keyboards and game controllers.
//
// It reads the named axis "Horizontal" and the button "Jump" (engine/input): in each physics step
// it pushes its body along x with up to `moveForce` per unit of input while below `maxSpeed`,
// caps the horizontal speed at `maxSpeed`, faces the way it runs (a mirrored local scale x) and,
// when a jump is due, pushes up once with `jumpForce` and plays one of `jumpClips` at its
// position. A jump becomes due when "Jump" goes down while `grounded`, which is refreshed every
// frame by a line from the object to its child "groundCheck" against the layer "Ground"; other
// code (the rope climber) may set `jump` directly to jump without the ground test.
//
// Needs on its object: a Rigidbody2D, a child "groundCheck" under the feet and an Animator whose
// controller has the float "Speed" and the trigger "Jump". Without a body it does nothing; a
// missing child or animator is reported once. Forces in newtons, speeds in m/s. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace dt {
class Animator;
}

class PlayerControl : public dt::Component {
    DT_COMPONENT(PlayerControl, dt::Component)
public:
    static void describe(dt::TypeBuilder<PlayerControl>& b);

    // Editor fields.
    bool facingRight = true;  // faces +x
    bool jump = false;        // a jump is due at the next physics step
    bool grounded = false;    // standing on ground (refreshed every frame)
    float moveForce = 365;
    float maxSpeed = 5;
    std::vector<std::shared_ptr<dt::AudioClip>> jumpClips;  // one is chosen at random per jump
    float jumpForce = 1000;

    // Faces the other way: toggles facingRight and mirrors the local scale x.
    void Flip();

protected:
    void awake() override;
    void update() override;
    void fixedUpdate() override;

private:
    void playJumpClip();
    dt::Weak<dt::GameObject> groundCheck_;
    dt::Weak<dt::Animator> animator_;
};
