/*
 * Two bodies are held in different ways and let go by a contact. RollStone is simulated from its
 * start but cannot turn until a collision with the Dino lifts the freeze. BoneFall waits as a
 * trigger until a fast enough body makes it solid and dynamic, and a delayed call then changes its
 * layer.
 */
#include "game/play/hills/stone_fall.h"

#include "engine/core/layers.h"
#include "engine/physics/physics.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(RollStone)
DT_DEFINE_COMPONENT(BoneFall)

void RollStone::describe(TypeBuilder<RollStone>& b) {
    b.field("_Ignores", &RollStone::_Ignores)
        .message("OnCollisionEnter2D", &RollStone::OnCollisionEnter2D)
        .message("OnTriggerEnter2D", &RollStone::OnTriggerEnter2D);
}

void RollStone::start() {
    if (Rigidbody2D* rb = getComponent<Rigidbody2D>()) {
        rb->setFreezeRotation(true);
        rb->setKinematic(false);
    }
    Collider2D* mine = getComponent<Collider2D>();
    if (!mine) return;
    for (auto& c : _Ignores)
        if (Collider2D* other = c.get()) Physics2D::ignoreCollision(other, mine);
}

void RollStone::OnCollisionEnter2D(const Collision2D& c) {
    if (!c.gameObject || !c.gameObject->compareTag("Dino")) return;
    if (Rigidbody2D* rb = getComponent<Rigidbody2D>()) rb->setFreezeRotation(false);
    mech::PlayAudio("stone_hit");
}

void RollStone::OnTriggerEnter2D(Collider2D* other) {
    if (mech::HasTag(other, "Water")) mech::PlayAudio("stone_into_water");
}

void BoneFall::describe(TypeBuilder<BoneFall>& b) { b.message("OnTriggerEnter2D", &BoneFall::OnTriggerEnter2D); }

void BoneFall::OnTriggerEnter2D(Collider2D* other) {
    Rigidbody2D* body = other ? other->attachedRigidbody() : nullptr;
    // A speed of exactly 2 does not count; velocity (1.5, 1.5) has length 2.12 and does.
    if (!body || body->velocity().length() <= kTouchSpeed) return;
    mech::OneShot("bone_touch");
    // Solid as well as dynamic: left a trigger, the bone would fall through the ground.
    if (Collider2D* own = getComponent<Collider2D>()) own->setTrigger(false);
    if (Rigidbody2D* rb = getComponent<Rigidbody2D>()) rb->setKinematic(false);
    falling_ = true;
    Weak<GameObject> bone(gameObject());
    mech::DelayCall(this, kRelayerDelay, [bone] {
        GameObject* g = bone.get();
        if (!g) return;
        // Without such a layer the bone keeps its own but is still switched off and on.
        const int layer = Layers::index("Ignore");
        if (layer >= 0) g->setLayer(layer);
        g->setActive(false);
        g->setActive(true);
    });
}
