#include "game/play/hills/double_door.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "game/play/dino/dino.h"
#include "game/play/level/collider2d_event.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(DoubleDoor)

namespace {
void setLimits(HingeJoint2D* hinge, float min, float max) {
    if (!hinge) return;
    hinge->setUseLimits(true);
    hinge->setLimits({min, max});
}
// Lets a leaf swing from shut to `open` degrees; a leaf still turned the other way (the Dino
// turned round in the doorway) is let swing back from where it is instead of being snapped shut.
void openLeaf(HingeJoint2D* hinge, float open) {
    if (!hinge) return;
    const float at = hinge->jointAngle();
    setLimits(hinge, open > 0 ? std::min(0.0f, at) : std::max(0.0f, at), open);
}
// The leaf a hinge turns: the hinge's own body, or, for a hinge on a fixed post, the body it
// holds.
Collider2D* doorCollider(HingeJoint2D* hinge) {
    if (!hinge) return nullptr;
    Rigidbody2D* own = hinge->body();
    Rigidbody2D* leaf = own && own->bodyType() == RigidbodyType2D::Static ? hinge->connectedBody() : own;
    return leaf ? leaf->getComponent<Collider2D>() : nullptr;
}
void setDinoGravity(float scale) {
    if (Dino* d = Dino::Level())
        if (Rigidbody2D* rb = d->getComponent<Rigidbody2D>()) rb->setGravityScale(scale);
}
}  // namespace

void DoubleDoor::describe(TypeBuilder<DoubleDoor>& b) {
    b.field("_LeftHinge", &DoubleDoor::_LeftHinge)
        .field("_RightHinge", &DoubleDoor::_RightHinge)
        .field("_Ignores", &DoubleDoor::_Ignores)
        .message("Reset", &DoubleDoor::Reset);
}

void DoubleDoor::start() {
    Collider2D* left = doorCollider(_LeftHinge.get());
    Collider2D* right = doorCollider(_RightHinge.get());
    // The leaves swing past each other.
    if (left && right) Physics2D::ignoreCollision(left, right);
    for (auto& ignored : _Ignores) {
        GameObject* g = ignored.get();
        Collider2D* mine = g ? g->getComponent<Collider2D>() : nullptr;
        if (!mine) continue;
        for (Collider2D* door : {left, right})
            if (door) Physics2D::ignoreCollision(mine, door);
    }
    Weak<DoubleDoor> self(this);
    if (Collider2DEvent* relay = Collider2DEvent::Get(gameObject()))
        relay->Event_TriggerStay2D.add(this, [self](GameObject* g, Collider2D* other) {
            if (DoubleDoor* d = self.get()) d->OnDoorStay(g, other);
        });
}

void DoubleDoor::OnDoorStay(GameObject*, Collider2D* other) {
    if (!mech::IsDinoCollider(other)) return;
    Rigidbody2D* rb = Dino::Level()->getComponent<Rigidbody2D>();
    if (!rb || std::fabs(rb->velocity().x) >= kSlowSpeed) return;
    mech::PlayAudio("open_container_plastic");  // a playing one goes on, not restarted
    // The leaves swing ahead of the Dino: a Dino that walks back through the doors is not walled
    // in by leaves that open only the other way.
    const float ahead = Dino::Level()->GetDirection().x < 0 ? -kOpenAngle : kOpenAngle;
    openLeaf(_LeftHinge.get(), ahead);
    openLeaf(_RightHinge.get(), -ahead);
    setDinoGravity(kOpenGravity);
    open_ = true;
    const uint64_t opening = ++openings_;
    Weak<DoubleDoor> self(this);
    mech::DelayCall(this, kCloseDelay, [self, opening] {
        DoubleDoor* d = self.get();
        if (d && d->openings_ == opening) d->Reset();
    });
}

void DoubleDoor::Reset() {
    mech::PlayAudio("open_container_plastic");
    setLimits(_LeftHinge.get(), 0, 0);
    setLimits(_RightHinge.get(), 0, 0);
    setDinoGravity(1);
    open_ = false;
}
