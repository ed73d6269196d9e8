/*
 * Turns a held pointer into a pull on a physics body or a direct move of a tack. Each frame
 * update() either calls release(), when nothing is pressed, or moves the dragger to the pointer,
 * queries the collider there and then hooks a body or moves the remembered tack. firstHit_,
 * grabbing_ and movingTack_ describe one press; they exclude a second grab until release() clears
 * them.
 */
#include "game/play/ropes/drag.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

using namespace dt;

DT_DEFINE_COMPONENT(Drag)

void Drag::describe(TypeBuilder<Drag>& b) {
    b.field("forTouchScreen", &Drag::forTouchScreen)
        .field("dragger", &Drag::dragger)
        .field("layerMask", &Drag::layerMask);
}

void Drag::awake() {
    // The spring is on only while it holds a body: tied to the world from a kinematic dragger
    // it has nothing to pull. Off before the first physics step.
    if (GameObject* g = dragger.get())
        if (auto* s = g->getComponent<SpringJoint2D>()) s->setEnabled(false);
}

void Drag::start() {
    if (!dragger) {
        GameObject* g = GameObject::create("dragger");
        // A dynamic dragger would fall away from the pointer.
        g->addComponent<Rigidbody2D>()->setBodyType(RigidbodyType2D::Kinematic);
        g->addComponent<SpringJoint2D>();
        dragger = g;
    }
    // Looked up for a dragger set in the editor as well as for one just made; without a spring the
    // hook in update() is skipped.
    spring_ = dragger->getComponent<SpringJoint2D>();
    if (SpringJoint2D* s = spring_.get())
        s->setEnabled(false);
    else
        Log::error("Drag on \"" + name() + "\": its dragger \"" + dragger->name() +
                   "\" has no SpringJoint2D; nothing is pulled");
    if (!getComponent<Camera>())
        Log::error("Drag on \"" + name() + "\": no Camera on its object; it follows no pointer");
}

void Drag::release() {
    if (SpringJoint2D* s = spring_.get()) {
        s->setConnectedBody(nullptr);
        s->setEnabled(false);
    }
    // A candy skips this and stays dynamic with the speed the pull gave it.
    if (Rigidbody2D* b = dragged_.get())
        if (!b->gameObject()->compareTag("candy")) {
            // Fixed again where it was let go, not drifting on with the pull's last speed.
            b->setBodyType(RigidbodyType2D::Kinematic);
            b->setVelocity({0, 0});
            b->setAngularVelocity(0);
        }
    dragged_.reset();
    grabbing_ = false;
    movingTack_ = false;
    firstHit_.reset();
}

void Drag::update() {
    const bool pressed = forTouchScreen ? Input::touchCount() > 0 : Input::mouseButton(1);
    if (!pressed) {
        // Runs in every unpressed frame, not just on the release itself; with nothing held the
        // handles are empty and it changes nothing.
        release();
        return;
    }
    auto* cam = getComponent<Camera>();
    GameObject* drag = dragger.get();
    if (!cam || !drag) return;
    const Vec2 screen = forTouchScreen ? Input::touch(0).position : Input::mousePosition();
    const Vec3 w = cam->screenToWorld({screen.x, screen.y, 0});
    const Vec3 at{w.x, w.y, -1};
    drag->transform().setPosition(at);

    Collider2D* hit = Physics2D::overlapPoint({w.x, w.y}, layerMask);
    GameObject* hitObject = hit ? hit->gameObject() : nullptr;
    // Stays empty while the press is over bare space, so the first collider the pointer slides
    // onto counts too.
    if (!firstHit_) firstHit_ = hitObject;
    if (grabbing_) return;

    Rigidbody2D* body = hitObject ? hitObject->getComponent<Rigidbody2D>() : nullptr;
    SpringJoint2D* spring = spring_.get();
    if (!movingTack_ && body && spring && (hitObject->compareTag("tack") || hitObject->compareTag("candy"))) {
        // Both anchors are the same world point in each object's own space, so the body is pulled
        // where it was gripped and not by its centre.
        spring->setAnchor(drag->transform().inverseTransformPoint(at).xy());
        spring->setConnectedAnchor(hitObject->transform().inverseTransformPoint(at).xy());
        spring->setConnectedBody(body);
        spring->setEnabled(true);
        if (auto* own = drag->getComponent<Rigidbody2D>()) {  // clears what a world-tied spring left
            own->setVelocity({0, 0});
            own->setAngularVelocity(0);
        }
        dragged_ = body;
        body->setBodyType(RigidbodyType2D::Dynamic);
        grabbing_ = true;
        return;
    }
    // Goes by the remembered object, not the current hit, so a fast pointer that leaves the tack's
    // collider does not lose it.
    if (GameObject* first = firstHit_.get(); first && first->compareTag("tack")) {
        first->transform().setPosition(at);
        movingTack_ = true;
    }
}
