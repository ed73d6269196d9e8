/*
 * Moves a deck between two heights, either as a timed ride or as an instant jump. Trigger zones
 * report colliders to the handlers, which check the Dino's state and ask SetState for a change. A
 * ride passes through Change and ends in Up or Down by a delayed call; the landing handlers go
 * straight there. They demand the opposite resting state, so they do nothing during a ride.
 */
#include "game/play/mechanisms/up_down_bridge.h"

#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "game/play/dino/dino.h"
#include "game/play/level/collider2d_event.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(UpDownBridge)

namespace {
bool walking(Dino::State s) { return s == Dino::State::Stop || s == Dino::State::Walk || s == Dino::State::AutoWalk; }
}  // namespace

void UpDownBridge::describe(TypeBuilder<UpDownBridge>& b) {
    b.field("_Tri", &UpDownBridge::_Tri)
        .field("_UpTri", &UpDownBridge::_UpTri)
        .field("_DownTri", &UpDownBridge::_DownTri)
        .field("_UpDragTri", &UpDownBridge::_UpDragTri)
        .field("_DownDragTri", &UpDownBridge::_DownDragTri)
        .field("_UpPos", &UpDownBridge::_UpPos)
        .field("_DownPos", &UpDownBridge::_DownPos);
}

void UpDownBridge::start() {
    GameObject* parent = gameObject()->parent();
    for (GameObject* landing : {_UpTri.get(), _DownTri.get()})
        if (landing) landing->setParent(parent, true);

    Weak<UpDownBridge> self(this);
    using Member = void (UpDownBridge::*)(GameObject*, Collider2D*);
    // Wraps a handler so that it runs only while the bridge exists; a zone for which Get yields no
    // relay is left out.
    auto subscribe = [&](GameObject* zone, bool stay, Member m) {
        Collider2DEvent* relay = Collider2DEvent::Get(zone);
        if (!relay) return;
        auto fn = [self, m](GameObject* z, Collider2D* other) {
            if (UpDownBridge* b = self.get()) (b->*m)(z, other);
        };
        (stay ? relay->Event_TriggerStay2D : relay->Event_TriggerEnter2D).add(this, fn);
    };
    subscribe(_Tri.get(), true, &UpDownBridge::OnTriStay);
    subscribe(_Tri.get(), false, &UpDownBridge::OnTriEnter);
    subscribe(_UpTri.get(), false, &UpDownBridge::OnUpTriEnter);
    subscribe(_DownTri.get(), false, &UpDownBridge::OnDownTriEnter);
    subscribe(_UpDragTri.get(), false, &UpDownBridge::OnUpDragTriEnter);
    subscribe(_DownDragTri.get(), false, &UpDownBridge::OnDownDragTriEnter);
}

// Uses the stay event because the Dino may stop well after it entered. Repeats during the ride
// return at once in SetState, as Change is already current; after the ride the cleared
// _DinoEntered refuses them.
void UpDownBridge::OnTriStay(GameObject*, Collider2D* other) {
    if (mech::IsDinoCollider(other) && Dino::Level()->GetState() == Dino::State::Stop) SetState(BridgeState::Change);
}

void UpDownBridge::OnTriEnter(GameObject*, Collider2D* other) {
    if (mech::IsDinoCollider(other)) _DinoEntered = true;
}

void UpDownBridge::OnUpTriEnter(GameObject*, Collider2D* other) {
    if (mech::IsDinoCollider(other) && walking(Dino::Level()->GetState()) && _State == BridgeState::Down)
        SetState(BridgeState::Up);
}

void UpDownBridge::OnDownTriEnter(GameObject*, Collider2D* other) {
    if (mech::IsDinoCollider(other) && walking(Dino::Level()->GetState()) && _State == BridgeState::Up)
        SetState(BridgeState::Down);
}

void UpDownBridge::OnUpDragTriEnter(GameObject*, Collider2D* other) {
    if (mech::IsDinoCollider(other) && Dino::Level()->GetState() == Dino::State::Drag && _State == BridgeState::Down)
        SetState(BridgeState::Up);
}

void UpDownBridge::OnDownDragTriEnter(GameObject*, Collider2D* other) {
    if (mech::IsDinoCollider(other) && Dino::Level()->GetState() == Dino::State::Drag && _State == BridgeState::Up)
        SetState(BridgeState::Down);
}

void UpDownBridge::placeAt(float y) {
    Vec3 p = transform().position();
    transform().setPosition({p.x, y, p.z});
}

void UpDownBridge::SetState(BridgeState s) {
    if (s == _State) return;
    switch (s) {
        case BridgeState::Change:
            if (!_DinoEntered) return;
            // Must run before _State is overwritten below, since startRide reads the old state to
            // learn the direction.
            startRide();
            break;
        case BridgeState::Up: placeAt(_UpPos); break;
        case BridgeState::Down: placeAt(_DownPos); break;
        default: _State = s; return;
    }
    // Cleared both when a ride starts and when it ends, so an entry noted during the ride does not
    // start another.
    _DinoEntered = false;
    _State = s;
}

void UpDownBridge::startRide() {
    // With _DownPos 1 and _UpPos 7, a ride from Down covers 6 units in 1.5 s, a steady 4 units per
    // second.
    const bool goingUp = _State == BridgeState::Down;
    mech::PlayAudio("bridge_change");
    Weak<Dino> rider(Dino::Level());
    if (Dino* d = rider.get()) {
        d->gameObject()->setParent(gameObject(), true);
        d->LockControl();
    }
    // Undoes the parenting and the lock after the same 1.5 s the tween takes; the Dino ends up
    // without a parent, whatever it had before.
    mech::DelayCall(this, kRideSeconds, [rider] {
        Dino* d = rider.get();
        if (!d) return;
        d->gameObject()->setParent(nullptr, true);
        d->UnlockControl();
    });
    Vec3 p = transform().position();
    Tween::moveTo(gameObject(), {p.x, goingUp ? _UpPos : _DownPos, p.z}, kRideSeconds).ease(Ease::Linear);
    Weak<UpDownBridge> self(this);
    // Ends the ride: SetState puts the deck at the exact target height and leaves Change, so the
    // landing zones take effect again.
    mech::DelayCall(this, kRideSeconds, [self, goingUp] {
        if (UpDownBridge* b = self.get()) b->SetState(goingUp ? BridgeState::Up : BridgeState::Down);
    });
}
