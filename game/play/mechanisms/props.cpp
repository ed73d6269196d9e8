/*
 * Implements small level props that react to taps, triggers, collisions, animation events or the
 * frame update. Several react only once and remember it in whatever state fits: a flag, an enabled
 * animator, a disabled collider or a disabled hinge. The balloon is the most involved: a repeater
 * and a visibility event feed its drift, while a tap and a trigger relay both lead to one pop.
 * Some sounds and movements are skipped while the prop's sprite is off screen.
 */
#include "game/play/mechanisms/props.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "engine/ui/tweens.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/play/level/collider2d_event.h"
#include "game/play/level/visible_event.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(Balloon)
DT_DEFINE_COMPONENT(Firework)
DT_DEFINE_COMPONENT(Flower)
DT_DEFINE_COMPONENT(Fruit)
DT_DEFINE_COMPONENT(Ball)
DT_DEFINE_COMPONENT(CloudMove)
DT_DEFINE_COMPONENT(E_1_Bone)
DT_DEFINE_COMPONENT(E_2_DinoHead)
DT_DEFINE_COMPONENT(E_2_Tree)

namespace {
// A prop without a SpriteRenderer counts as not visible.
bool spriteVisible(const Component* c) {
    SpriteRenderer* r = c->getComponent<SpriteRenderer>();
    return r && r->isVisible();
}
bool fromDino(const Collision2D& c) { return c.gameObject && c.gameObject->compareTag("Dino"); }
}  // namespace

// ---- Balloon ----

void Balloon::describe(TypeBuilder<Balloon>& b) {
    b.field("_Tri", &Balloon::_Tri).field("_Tail", &Balloon::_Tail).field("_ClickAnim", &Balloon::_ClickAnim);
    b.message("OnClick", &Balloon::OnClick);
}

void Balloon::start() {
    // Drift targets are measured from this stored point, not from the current position, so random
    // steps do not add up and carry the balloon away.
    _StartLocal = transform().localPosition();
    Weak<Balloon> self(this);
    // Equal bounds turn the random repeater into a fixed 3 s beat, the same length as one drift
    // tween.
    mech::RandomRepeat(
        gameObject(),
        [self] {
            if (Balloon* b = self.get()) b->Drift();
        },
        kDriftSeconds, kDriftSeconds);
    if (Collider2DEvent* relay = Collider2DEvent::Get(_Tri.get()))
        relay->Event_TriggerEnter2D.add(this, [self](GameObject*, Collider2D* other) {
            if (Balloon* b = self.get()) b->OnTriEnter(other);
        });
    VisibleEvent::Get(gameObject())->Event_BecameVisible.add(this, [self] {
        if (Balloon* b = self.get()) b->OnVisible();
    });
}

void Balloon::Drift() {
    if (spriteVisible(this)) driftNow();
}

// The event itself tells that the balloon is on screen, so the renderer is not asked; the drift
// starts without waiting for the next beat.
void Balloon::OnVisible() { driftNow(); }

// The repeater lives as long as the object, so it can still fire in the second after a pop; the
// flag keeps it from starting a new tween. With a start of (4, 2) and offsets 0.5 and -1 the
// target is (4.5, 1, 0).
void Balloon::driftNow() {
    if (m_Popped) return;
    const float r1 = Random::range(-kDriftRadius, kDriftRadius), r2 = Random::range(-kDriftRadius, kDriftRadius);
    UITweenPosition::Begin(gameObject(), kDriftSeconds, {_StartLocal.x + r1, _StartLocal.y + r2, 0});
}

void Balloon::OnClick() { pop(); }

void Balloon::pop() {
    // A popped balloon is only waiting to go: neither a tap nor the Dino pops it again.
    if (m_Popped) return;
    m_Popped = true;
    mech::OneShot("ballon_break");
    // The running drift is removed at once so that the popped balloon stops where it is. The
    // object itself lives on for 1 s, with its own sprite and collider off.
    if (UITweenPosition* t = getComponent<UITweenPosition>()) destroyImmediate(t);
    if (Collider2D* c = getComponent<Collider2D>()) c->setEnabled(false);
    if (SpriteRenderer* r = getComponent<SpriteRenderer>()) r->setEnabled(false);
    if (GameObject* tail = _Tail.get()) tail->setActive(false);
    if (GameObject* anim = _ClickAnim.get()) anim->setActive(true);
    destroy(gameObject(), 1.0f);
}

void Balloon::OnTriEnter(Collider2D* other) {
    if (!mech::HasTag(other, "Dino")) return;
    pop();
    // Clearing the relay's event ends trigger reports after the Dino's pop; after a tap they still
    // arrive, and m_Popped makes pop() ignore them.
    if (GameObject* tri = _Tri.get())
        if (auto* relay = tri->getComponent<Collider2DEvent>()) relay->Event_TriggerEnter2D.clear();
}

// ---- Firework, Flower, Fruit ----

void Firework::describe(TypeBuilder<Firework>& b) { b.message("OnTriggerEnter2D", &Firework::OnTriggerEnter2D); }

void Firework::OnTriggerEnter2D(Collider2D* other) {
    Animator* a = getComponent<Animator>();
    // The enabled animator doubles as the mark that the firework has gone off, so it must start
    // out disabled or the Dino never sets it off.
    if (!mech::HasTag(other, "Dino") || !a || a->enabled()) return;
    a->setEnabled(true);
    mech::OneShot("magic_cartoon");
}

void Flower::describe(TypeBuilder<Flower>& b) { b.message("OnClick", &Flower::OnClick); }

void Flower::OnClick() {
    if (Animator* a = getComponent<Animator>()) a->play("Idle");
    if (Collider2D* c = getComponent<Collider2D>()) c->setEnabled(false);
    mech::OneShot("coin_magic");
}

void Fruit::describe(TypeBuilder<Fruit>& b) {
    b.message("OnClick", &Fruit::OnClick).message("OnTriggerEnter2D", &Fruit::OnTriggerEnter2D);
}

void Fruit::OnClick() {
    HingeJoint2D* h = getComponent<HingeJoint2D>();
    // The hinge's enabled state is the only record of the fall; a fruit without a hinge ignores
    // taps.
    if (!h || !h->enabled()) return;  // already fallen
    h->setEnabled(false);
    mech::OneShot("take_it");
}

void Fruit::OnTriggerEnter2D(Collider2D* other) {
    if (mech::HasTag(other, "Water")) mech::OneShotFrom("water_down", 0.5f);
}

// ---- Ball ----

void Ball::describe(TypeBuilder<Ball>& b) { b.message("OnCollisionEnter2D", &Ball::OnCollisionEnter2D); }

float Ball::BumpVolume(float speed) { return std::clamp(speed / 10.0f, 0.0f, 1.0f); }

void Ball::OnCollisionEnter2D(const Collision2D& c) {
    if (!c.gameObject || !(c.gameObject->compareTag("Dino") || c.gameObject->compareTag("Land"))) return;
    if (!spriteVisible(this)) return;
    const float v = BumpVolume(c.relativeVelocity.length());
    // At 5 m/s the volume is 0.5 and at 15 m/s it is capped at 1; at 0.5 m/s it would be 0.05, so
    // nothing plays.
    if (v >= 0.1f) mech::PlayAudio("rubber_ball", false, v);
}

// ---- CloudMove ----

void CloudMove::describe(TypeBuilder<CloudMove>& b) {
    b.field("_MoveWidth", &CloudMove::_MoveWidth)
        .field("_MinSpeed", &CloudMove::_MinSpeed)
        .field("_MaxSpeed", &CloudMove::_MaxSpeed);
}

void CloudMove::start() { _Speed = Random::range(_MinSpeed, _MaxSpeed); }

void CloudMove::update() {
    Transform& t = transform();
    // The step is turned by the cloud's local rotation, so a tilted cloud moves along its own
    // axis, while the wrap below tests x in the parent's space.
    Vec3 p = t.localPosition() + t.localRotation().rotate({_Speed * Time::deltaTime(), 0, 0});
    // The cast comes before the division so that an odd width keeps its half: 5 gives 2.5, not 2.
    const float half = static_cast<float>(_MoveWidth) / 2;
    // Only the right edge wraps. With the default width a cloud passing 2048 restarts at exactly
    // -2048, keeping its height; the overshoot is dropped.
    if (p.x > half) {
        p = {-half, p.y, 0};
        _Speed = Random::range(_MinSpeed, _MaxSpeed);
    }
    t.setLocalPosition(p);
}

// ---- The props of particular levels ----

void E_1_Bone::describe(TypeBuilder<E_1_Bone>& b) { b.message("OnCollisionEnter2D", &E_1_Bone::OnCollisionEnter2D); }

void E_1_Bone::OnCollisionEnter2D(const Collision2D& c) {
    if (fromDino(c) && Random::value() > 0.5f) mech::OneShotFrom("wood_heavy_loop", 1.5f);
}

void E_2_DinoHead::describe(TypeBuilder<E_2_DinoHead>& b) { b.message("AE_Dino", &E_2_DinoHead::AE_Dino); }

void E_2_DinoHead::AE_Dino() {
    if (spriteVisible(this)) mech::PlayAudio("big_dinosaur");
}

void E_2_Tree::describe(TypeBuilder<E_2_Tree>& b) { b.message("OnCollisionEnter2D", &E_2_Tree::OnCollisionEnter2D); }

void E_2_Tree::OnCollisionEnter2D(const Collision2D& c) {
    // Bumps by other objects leave the flag set, so they do not use up the one creak.
    if (!_FirstHit || !fromDino(c)) return;
    _FirstHit = false;
    mech::PlayAudio("wood_rotate");
    if (MgrAudio* a = App::GetMgrAudio()) a->ReleaseAfter("wood_rotate", 2.0f, false);
}
