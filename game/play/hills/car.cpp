/*
 * Runs the cart as a state machine that boards the Dino, carries it to the other stop and lets it
 * go. Zone events start a boarding through SetState, whose delayed calls then lead from the
 * waiting state to the ride and from arrival to release. fixedUpdate supplies what events cannot:
 * it steadies the Dino while waiting, drives the wheels uphill, and ends a ride that reaches the
 * top or stalls. takeAboard and startRide change the Dino's parent, control, colliders and body,
 * and releaseDino must undo all of it.
 */
#include "game/play/hills/car.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "game/play/dino/dino.h"
#include "game/play/level/collider2d_event.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(Car)

namespace {
// The two tests cover a tilt on either side of zero: 3 and 357 pass, while exactly 5 or 355 fails.
bool upright(const Dino* d) {
    const float a = d->transform().angle();
    return a < 5.0f || a > 355.0f;
}
bool walking(Dino::State s) { return s == Dino::State::Walk || s == Dino::State::FadeToStop; }

// Every collider of the Dino's object and its children.
void setDinoTriggers(Dino* d, bool on) {
    for (Collider2D* c : d->gameObject()->getComponentsInChildren<Collider2D>(true)) c->setTrigger(on);
}
}  // namespace

void Car::describe(TypeBuilder<Car>& b) {
    b.field("m_State", &Car::m_State)
        .field("_Tri", &Car::_Tri)
        .field("_Tri_Left", &Car::_Tri_Left)
        .field("_CarEndTri", &Car::_CarEndTri)
        .field("_Center", &Car::_Center)
        .field("_Left", &Car::_Left)
        .field("_Right", &Car::_Right)
        .field("_Wheels", &Car::_Wheels);
}

void Car::start() {
    _StartPosition = transform().position();
    // Callbacks hold the cart weakly, so one that runs after the cart is gone does nothing.
    Weak<Car> self(this);
    using Member = void (Car::*)(GameObject*, Collider2D*);
    auto subscribe = [&](GameObject* zone, Member enter, Member stay) {
        Collider2DEvent* relay = Collider2DEvent::Get(zone);
        if (!relay) return;
        relay->Event_TriggerEnter2D.add(this, [self, enter](GameObject* z, Collider2D* other) {
            if (Car* c = self.get()) (c->*enter)(z, other);
        });
        if (stay)
            relay->Event_TriggerStay2D.add(this, [self, stay](GameObject* z, Collider2D* other) {
                if (Car* c = self.get()) (c->*stay)(z, other);
            });
    };
    // The boarding zones also answer a Dino that stands in them and turns to walk along the
    // track: a Dino let go in the cart is inside both, so without this it could only board by
    // walking out and back in.
    subscribe(_Tri.get(), &Car::OnTriEnter, &Car::OnTriEnter);
    subscribe(_Tri_Left.get(), &Car::OnTri_LeftEnter, &Car::OnTri_LeftEnter);
    subscribe(_CarEndTri.get(), &Car::OnCarEndTriEnter, nullptr);
    subscribe(_Center.get(), &Car::OnCenterEnter, &Car::OnCenterStay);
}

// Serves both enter and stay events; the first boarding leaves Up, so the stays that follow fall
// through the state check.
void Car::OnTriEnter(GameObject*, Collider2D* other) {
    if (!mech::IsDinoCollider(other) || m_State != CarState::Up) return;
    Dino* d = Dino::Level();
    if (walking(d->GetState()) && d->GetDirection().x > 0 && upright(d)) SetState(CarState::UpToDownPre);
}

void Car::OnTri_LeftEnter(GameObject*, Collider2D* other) {
    if (!mech::IsDinoCollider(other) || m_State != CarState::Down) return;
    Dino* d = Dino::Level();
    if (walking(d->GetState()) && d->GetDirection().x < 0 && upright(d)) SetState(CarState::DownToUpPre);
}

// The rider's collider, not the cart's, reports the arrival. The state check keeps a ride back up
// from ending here when it passes through the zone.
void Car::OnCarEndTriEnter(GameObject*, Collider2D* other) {
    if (mech::IsDinoCollider(other) && m_State == CarState::UpToDown) SetState(CarState::Down);
}

void Car::OnCenterEnter(GameObject*, Collider2D* other) {
    if (!mech::IsDinoCollider(other)) return;
    Dino* d = Dino::Level();
    if (d->GetState() != Dino::State::FallDown) return;
    boardDropped(d);
}

void Car::OnCenterStay(GameObject*, Collider2D* other) {
    if (!mech::IsDinoCollider(other)) return;
    // A Dino carried into the zone enters it held (Drag); it is dropped in the cart when it is
    // let go there, in the first step it falls.
    Dino* d = Dino::Level();
    const Dino::State s = d->GetState();
    // Reads the flag before the next line overwrites it, so it still describes the previous stay:
    // Drag then FallDown boards, FallDown twice running does not.
    const bool letGoHere = m_HeldOverCenter && s == Dino::State::FallDown;
    m_HeldOverCenter = s == Dino::State::Drag;
    if (letGoHere) boardDropped(d);
}

// Unlike the walking handlers this ignores the facing direction, and in the waiting and riding
// states it does nothing.
void Car::boardDropped(const Dino* d) {
    if (!upright(d)) return;
    if (m_State == CarState::Up)
        SetState(CarState::UpToDownPre);
    else if (m_State == CarState::Down)
        SetState(CarState::DownToUpPre);
}

// m_State is stored only after the entry actions have run, so an action that called SetState
// directly would have its result overwritten. Follow-up states therefore go through delayed calls.
void Car::SetState(CarState s) {
    if (s == m_State) return;
    Weak<Car> self(this);
    switch (s) {
        case CarState::Up:
            setBodyStatic(true);
            turnLever(_Left.get(), 90);
            mech::StopAudio("wheel_loop");
            mech::DelayCall(this, kWaitSeconds, [self] {
                if (Car* c = self.get()) c->releaseDino();
            });
            break;
        case CarState::Down:
            // Setting -1 first gives the tween to -90 a known starting angle whatever the lever
            // showed before; the trip up mirrors this, from -90 to -1.
            if (GameObject* lever = _Right.get()) lever->transform().setLocalEulerAngles({0, 0, -1});
            turnLever(_Right.get(), -90);
            mech::StopAudio("wheel_loop");
            // The body turns static only after the wait, so the cart can still settle at the lower
            // stop; at the upper stop it is frozen at once.
            mech::DelayCall(this, kWaitSeconds, [self] {
                if (Car* c = self.get()) {
                    c->releaseDino();
                    c->setBodyStatic(true);
                }
            });
            break;
        case CarState::UpToDown:
        case CarState::DownToUp: startRide(); break;
        case CarState::UpToDownPre:
            takeAboard();
            turnLever(_Left.get(), 0);
            mech::DelayCall(this, kWaitSeconds, [self] {
                if (Car* c = self.get()) c->SetState(CarState::UpToDown);
            });
            break;
        case CarState::DownToUpPre:
            takeAboard();
            if (GameObject* lever = _Right.get()) lever->transform().setLocalEulerAngles({0, 0, -90});
            turnLever(_Right.get(), -1);
            mech::DelayCall(this, kWaitSeconds, [self] {
                if (Car* c = self.get()) c->SetState(CarState::DownToUp);
            });
            break;
        default: break;
    }
    m_State = s;
}

void Car::fixedUpdate() {
    if (m_State == CarState::UpToDownPre || m_State == CarState::DownToUpPre) holdUpright();
    if (m_State == CarState::UpToDown || m_State == CarState::DownToUp) watchRide();
    // Tested after watchRide, which may just have parked the cart in Down; a parked cart must not
    // have its wheels driven.
    if (m_State != CarState::DownToUp) return;
    if (transform().position().x < _StartPosition.x) {
        SetState(CarState::Up);
        return;
    }
    // The speed is set anew on each step of the ride up, replacing whatever the slope has taken
    // from it since the last one.
    for (size_t i = 0; i < 2 && i < _Wheels.size(); ++i)
        if (Rigidbody2D* w = _Wheels[i].get()) w->setVelocity({-kDriveSpeed, 0});
}

void Car::holdUpright() {
    Dino* d = Dino::Level();
    // The parent link made by takeAboard is what marks the Dino as aboard.
    if (!d || d->gameObject()->parent() != gameObject()) return;
    Rigidbody2D* rb = d->getComponent<Rigidbody2D>();
    if (!rb || rb->bodyType() != RigidbodyType2D::Dynamic) return;
    const float off = mathf::deltaAngle(rb->rotation(), transform().angle());
    // The turn is capped per step: with the floor at 0 and the Dino at 10 degrees, successive
    // steps give 6, 2 and 0.
    rb->setRotation(rb->rotation() + std::clamp(off, -kUprightTurn, kUprightTurn));
    rb->setAngularVelocity(0);
}

void Car::watchRide() {
    const Vec3 here = transform().position();
    // Distance is measured from the last mark, not the last step, so slow movement adds up: at
    // 0.04 units a step, the third step reaches 0.12 and renews the mark and the time.
    if (Vec3::distance(here, m_MovedFrom) >= kStallDistance) {
        m_MovedFrom = here;
        m_MovedAt = Time::time();
    } else if (Time::time() - m_MovedAt >= kStallSeconds) {
        SetState(CarState::Down);  // parks here and lets the Dino go, as at the lower stop
    }
}

void Car::setBodyStatic(bool on) {
    if (Rigidbody2D* rb = getComponent<Rigidbody2D>())
        rb->setBodyType(on ? RigidbodyType2D::Static : RigidbodyType2D::Dynamic);
}

// The sound plays even when no lever is assigned.
void Car::turnLever(GameObject* lever, float degrees) {
    if (lever) Tween::rotateTo(lever, {0, 0, degrees}, kWaitSeconds).local();
    mech::PlayAudio("handle_turn");
}

void Car::takeAboard() {
    Dino* d = Dino::Level();
    if (!d) return;
    d->LockControl();
    d->gameObject()->setParent(gameObject(), true);
}

void Car::startRide() {
    if (Dino* d = Dino::Level()) {
        setDinoTriggers(d, true);
        if (Rigidbody2D* rb = d->getComponent<Rigidbody2D>()) {
            // A kinematic body that still moves by itself would not follow the cart.
            rb->setKinematic(true);
            rb->setVelocity({0, 0});
            rb->setAngularVelocity(0);
        }
    }
    mech::PlayAudio("wheel_loop", true);
    setBodyStatic(false);
    // Restarts the stall watch; with the mark and time of an earlier ride, watchRide could park
    // the cart on its first step.
    m_MovedFrom = transform().position();
    m_MovedAt = Time::time();
}

// Colliders become solid, the parent link is cut and the body is dynamic again before control
// returns to the player's Dino.
void Car::releaseDino() {
    Dino* d = Dino::Level();
    if (!d) return;
    setDinoTriggers(d, false);
    d->gameObject()->setParent(nullptr, true);
    if (Rigidbody2D* rb = d->getComponent<Rigidbody2D>()) rb->setKinematic(false);
    d->UnlockControl();
}
