// RopeControl: lets the PlayerControl runner on the same object catch a chain link, hang on it,
// climb the rope link by link, swing it, and let go or jump off.
//
// Catching: when the character's body collides, in the air (PlayerControl not `grounded`), with
// an object tagged "rope2D" whose hinge joint is enabled, the runner is switched off, every
// collider of the character and its children is disabled and the character becomes a child of
// that link. The rope is the link's parent's direct children in hierarchy order, taken at the
// catch.
// Hanging, each frame: the character sits on the current link, turned 90 degrees towards the
// side it hangs on; "Vertical" (raw) up climbs one link per `climbUpInterval` up to the link at
// index 1, down one per `climbDownInterval` and lets go at the last link or above a cut link;
// a link above whose hinge is disabled (a cut) stops the climb. "Jump" lets go and makes the
// runner jump in its next physics step without the ground test. "Horizontal" pushes the held
// link with `swingForce` per unit and turns the character to face that way.
// Letting go (a routine on this component): the body stops, the character returns to the top
// level of the scene standing upright, the runner is switched on, and the colliders come back
// `delayBeforeSecondHang` seconds of game time later, so the same rope is not caught at once.
// The rope carries the character: while it hangs, the link it holds weighs the character's mass
// more (given back to the link it leaves, on a climb, a let-go or the character's end), and the
// catch shares the character's momentum with that link, so a rope caught at a run swings under
// its weight instead of being flung round its top by a light link's bounce.
//
// Needs PlayerControl and a Rigidbody2D on the same object. Times in seconds, forces in
// newtons. Main thread only.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {
class Animator;
class Collider2D;
class Rigidbody2D;
struct Collision2D;
}  // namespace dt
class PlayerControl;

class RopeControl : public dt::Component {
    DT_COMPONENT(RopeControl, dt::Component)
public:
    static void describe(dt::TypeBuilder<RopeControl>& b);

    // Editor fields.
    float climbUpInterval = 0.05f;
    float climbDownInterval = 0.04f;
    float swingForce = 10;
    float delayBeforeSecondHang = 0.4f;

    void ClimbUp();
    void ClimbDown();
    // Starts the let-go routine.
    void LetGo();

    bool hanging() const { return hanging_; }
    int linkIndex() const { return index_; }
    dt::GameObject* currentLink() const { return current_.get(); }
    // The links of the rope held (or held last), in hierarchy order as of the catch.
    const std::vector<dt::Weak<dt::GameObject>>& links() const { return links_; }

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void OnCollisionEnter2D(const dt::Collision2D& c);
    void catchLink(dt::GameObject* link);
    void moveTo(int index);
    void setColliders(bool on);
    // Puts the character's weight on the link (none: on no link), taking it off the one before.
    void carry(dt::GameObject* link);
    dt::Routine letGoRoutine();

    std::vector<dt::Weak<dt::GameObject>> links_;
    dt::Weak<dt::GameObject> current_;
    int index_ = 0;
    std::vector<dt::Weak<dt::Collider2D>> colliders_;
    dt::Weak<PlayerControl> player_;
    dt::Weak<dt::Animator> animator_;
    bool hanging_ = false;
    float climbTimer_ = 0;
    float side_ = 1;  // +1 or -1
    dt::RoutineHandle letGo_;
    dt::Weak<dt::Rigidbody2D> carrier_;  // the link body weighed down now
    float carrierMass_ = 0;              // its own mass, kg
};
