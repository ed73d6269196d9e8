#include "game/play/water/tortoise.h"

#include "engine/anim/animator.h"
#include "engine/core/layers.h"
#include "engine/core/time.h"
#include "engine/gestures/gesture_controller.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_camera.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_tool.h"

using namespace dt;

DT_DEFINE_COMPONENT(Tortoise)

namespace {
Tortoise::RiderCalls g_rider;

// The first finger while it is down (a touch, or the mouse standing in for it), as a finger-down
// event would carry it; false when no first finger is down.
bool firstFingerHeld(Finger& f) {
    for (int i = 0, n = Input::touchCount(); i < n; ++i) {
        Touch t = Input::touch(i);
        if (t.fingerId != 0 || t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        f = {};
        f.screenPosition = t.position;
        return true;
    }
    if (Input::touchCount() == 0 && Input::mouseButton(0) && !Input::mouseButtonUp(0)) {
        f = {};
        f.isMouse = true;
        f.screenPosition = Input::mousePosition();
        return true;
    }
    return false;
}
}  // namespace

void Tortoise::describe(TypeBuilder<Tortoise>& b) {
    b.field("_Colliders", &Tortoise::_Colliders);
    b.message("OnCollisionEnter2D", &Tortoise::OnCollisionEnter2D);
}

void Tortoise::SetRiderCalls(const RiderCalls& calls) { g_rider = calls; }

void Tortoise::start() {
    m_Dino = g_rider.find ? g_rider.find() : nullptr;
    m_Animator = getComponent<Animator>();
    m_Body = getComponent<Rigidbody2D>();
    if (auto* own = getComponent<Collider2D>())
        for (auto& c : _Colliders)
            if (Collider2D* other = c.get()) Physics2D::ignoreCollision(own, other, true);

    Weak<Tortoise> self(this);
    m_FingerDown = Gestures::onFingerDown(this, [self](const Finger& f) {
        if (Tortoise* t = self.get()) t->OnFingerDown(f);
    });
    m_FingerUp = Gestures::onFingerUp(this, [self](const Finger& f) {
        if (Tortoise* t = self.get()) t->OnFingerUp(f);
    });
}

void Tortoise::onDestroy() {
    Gestures::unsubscribe(m_FingerDown);
    Gestures::unsubscribe(m_FingerUp);
}

void Tortoise::SetState(TortoiseState s) {
    if (s == m_State) return;
    Animator* anim = m_Animator.get();
    switch (s) {
        case TortoiseState::Idle:
            if (anim) anim->play("Idle");
            m_RideTimer = 0;
            stopSwimLoop();
            break;
        case TortoiseState::Walk:
            playSwimLoop();
            if (anim) anim->play("Swim");
            break;
        case TortoiseState::WalkIdle:
            stopSwimLoop();
            if (anim) anim->play("SwimIdle");
            break;
    }
    m_State = s;
}

void Tortoise::Boarded() {
    SetState(TortoiseState::WalkIdle);
    // A finger held through the boarding steers at once, as if it had just gone down.
    if (Finger f; firstFingerHeld(f)) OnFingerDown(f);
}

void Tortoise::SetFacing(Vec3 d) {
    if (d == m_Facing) return;
    m_Facing = d;
    transform().setLocalScale({d.x, 1, 1});
}

void Tortoise::playSwimLoop() {
    if (MgrAudio* audio = App::GetMgrAudio()) audio->PlayAudio(kSwimLoop, true, 1.0f, 1.0f, {}, false);
}

void Tortoise::stopSwimLoop() {
    if (MgrAudio* audio = App::GetMgrAudio()) audio->StopAudio(kSwimLoop);
}

void Tortoise::fixedUpdate() {
    // The seated Dino's kinematic body is carried along with its object: the physics moves the
    // tortoise, and a body under a parent that the physics (not code) moved would stay behind
    // where the Dino sat down, and jump back there when it is let go.
    if (Component* d = m_Dino.get(); d && d->gameObject()->parent() == gameObject())
        if (auto* rb = d->getComponent<Rigidbody2D>()) {
            rb->setPosition(d->transform().position().xy());
            rb->setRotation(d->transform().angle());
        }
    if (m_State == TortoiseState::Idle) return;
    m_RideTimer += Time::fixedDeltaTime();
    if (m_State == TortoiseState::Walk)
        if (Rigidbody2D* rb = m_Body.get()) rb->setVelocity(m_SwimVelocity.xy());
}

void Tortoise::OnFingerDown(const Finger& finger) {
    if (m_State != TortoiseState::Walk && m_State != TortoiseState::WalkIdle) return;
    UICameraSystem* events = UICameraSystem::get();
    if (events) events->ProcessInputNow();
    if (GameObject* hovered = events ? events->hoveredObject.get() : nullptr)
        if (hovered->tag() == "Dino" || hovered->tag() == "Prop") return;
    Camera* cam = Camera::main();
    float ownX = cam ? cam->worldToScreen(transform().position()).x : 0;
    Vec3 dir = finger.screenPosition.x > ownX ? Vec3{1, 0, 0} : Vec3{-1, 0, 0};
    SetFacing(dir);
    m_SwimVelocity = dir * kSwimSpeed;
    SetState(TortoiseState::Walk);
}

void Tortoise::OnFingerUp(const Finger& finger) {
    if (finger.index != 0 || m_State != TortoiseState::Walk) return;
    m_SwimVelocity = {};
    SetState(TortoiseState::WalkIdle);
}

void Tortoise::OnCollisionEnter2D(const Collision2D& c) {
    if (!c.gameObject || c.gameObject->tag() != "Land") return;
    if (m_State == TortoiseState::Idle || m_RideTimer < kLandingDelay) return;
    landDino();
}

void Tortoise::landDino() {
    Component* dino = m_Dino.get();
    if (!dino && g_rider.find) dino = g_rider.find();
    if (dino) {
        if (g_rider.stand) g_rider.stand(*dino);
        dino->gameObject()->setParent(nullptr, true);
        if (auto* rb = dino->getComponent<Rigidbody2D>()) {
            rb->setBodyType(RigidbodyType2D::Dynamic);
            rb->setSimulated(true);
        }
    }
    SetState(TortoiseState::Idle);
    if (dino) Tween::stopAll(dino->gameObject());
    int dl = Layers::index("Dino"), tl = Layers::index("Tortoise");
    if (dl >= 0 && tl >= 0) Physics2D::ignoreLayerCollision(dl, tl, false);
    // A finger held through the ride walks the Dino on up the bank, once it stands on its own:
    // the step after the unloading finds it in the ferry trigger anew, and a Dino walking then
    // would board again.
    if (!dino) return;
    Weak<Component> rider(dino);
    if (MgrTool* tool = App::GetMgrTool())
        tool->DelayCall(dino, kWalkOnDelay, [rider] {
            Component* d = rider.get();
            if (Finger f; d && g_rider.walkOn && firstFingerHeld(f)) g_rider.walkOn(*d, f);
        });
}
