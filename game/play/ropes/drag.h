// Drag: pulls bodies tagged "tack" or "candy" after the pointer with a spring, and moves
// body-less tacks straight with the pointer.
//
// Sits on a camera's object; the pointer is the first touch (forTouchScreen) or the mouse with
// its right button held. While pressed, `dragger` follows the pointer at z -1 and a point query
// against `layerMask` finds the collider under it. The first collider under the pointer since
// the press is remembered. When nothing is grabbed or moved yet, a hit object tagged "tack" or
// "candy" with a Rigidbody2D is hooked to the dragger's spring at the hit point and made
// dynamic; otherwise a remembered first hit tagged "tack" (having no body) is moved to the
// pointer for the rest of the press. On release the spring lets go: a candy keeps falling
// freely, a tack's body becomes kinematic again. One body at most per press.
//
// `dragger` is an object carrying a SpringJoint2D (its stiffness, damping and the dragger's body
// are the scene's to set); without one a "dragger" object with a kinematic body and a spring
// is made on the first frame. The spring is switched on only while it holds a body. Main thread
// only.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {
class Rigidbody2D;
class SpringJoint2D;
}  // namespace dt

class Drag : public dt::Component {
    DT_COMPONENT(Drag, dt::Component)
public:
    static void describe(dt::TypeBuilder<Drag>& b);

    // Editor fields.
    bool forTouchScreen = false;       // first touch; otherwise the right mouse button
    dt::Weak<dt::GameObject> dragger;  // carries the spring; made when not set
    uint32_t layerMask = 0xFFFFFFFFu;  // layers the pointer query sees

    bool grabbing() const { return grabbing_; }
    bool movingTack() const { return movingTack_; }
    dt::Rigidbody2D* draggedBody() const { return dragged_.get(); }

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    void release();

    dt::Weak<dt::SpringJoint2D> spring_;
    dt::Weak<dt::Rigidbody2D> dragged_;
    bool grabbing_ = false;
    dt::Weak<dt::GameObject> firstHit_;
    bool movingTack_ = false;
};
