/*
 * Opens two hinged leaves by widening their joint limits while the Dino moves slowly in the
 * trigger, and shuts them by setting the limits to zero. The trigger relay wired in start feeds
 * OnDoorStay, which also raises the Dino's gravity scale and schedules Reset. Each qualifying stay
 * schedules another close, and openings_ lets only the latest one act.
 */
#include "game/play/double_door.h"

#include <cmath>

#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "game/play/collider2d_event.h"
#include "game/play/dino.h"
#include "game/play/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(DoubleDoor)

namespace {
void setLimits(HingeJoint2D* hinge, float min, float max) {
    if (!hinge) return;
    hinge->setUseLimits(true);
    hinge->setLimits({min, max});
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
    for (auto& ignored : _Ignores) {
        GameObject* g = ignored.get();
        Collider2D* mine = g ? g->getComponent<Collider2D>() : nullptr;
        if (!mine) continue;
        for (HingeJoint2D* hinge : {_LeftHinge.get(), _RightHinge.get()})
            if (hinge)
                if (Collider2D* door = hinge->getComponent<Collider2D>()) Physics2D::ignoreCollision(mine, door);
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
    // The sign is dropped, so either direction counts; at kSlowSpeed or above nothing opens and no
    // pending close is postponed.
    if (!rb || std::fabs(rb->velocity().x) >= kSlowSpeed) return;
    mech::PlayAudio("open_container_plastic");  // a playing one goes on, not restarted
    setLimits(_LeftHinge.get(), 0, kOpenAngle);
    setLimits(_RightHinge.get(), 0, -kOpenAngle);
    setDinoGravity(kOpenGravity);
    open_ = true;
    // If stays 7 and 8 each schedule a close, the first finds openings_ at 8 and does nothing; the
    // second runs Reset.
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
    // Gravity goes back to a fixed 1, not to the scale the Dino had before the doors opened.
    setDinoGravity(1);
    open_ = false;
}
