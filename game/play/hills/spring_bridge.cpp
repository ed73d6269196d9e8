/*
 * Simulates a sprung bridge deck that sinks under a fast Dino, springs back and may throw it
 * onward. Physics moves the deck, while LayoutSprings only spreads the spring objects between deck
 * and bottom to match. The entry zone picks the deck's mass from the Dino's velocity, and delayed
 * calls then make the deck heavy and apply the throw. The bridge's bodies sleep until its sprite
 * becomes visible and again once it is out of view.
 */
#include "game/play/hills/spring_bridge.h"

#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/play/dino/dino.h"
#include "game/play/level/collider2d_event.h"
#include "game/play/level/visible_event.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(SpringBridge)

void SpringBridge::describe(TypeBuilder<SpringBridge>& b) {
    b.field("_Bridge", &SpringBridge::_Bridge)
        .field("_BridgeSprite", &SpringBridge::_BridgeSprite)
        .field("_Bottom", &SpringBridge::_Bottom)
        .field("_LeftSprings", &SpringBridge::_LeftSprings)
        .field("_RightSprings", &SpringBridge::_RightSprings)
        .field("_EnterTri", &SpringBridge::_EnterTri)
        .field("_UpMass", &SpringBridge::_UpMass)
        .field("_AddForce", &SpringBridge::_AddForce)
        .field("_DownTri", &SpringBridge::_DownTri);
}

void SpringBridge::start() {
    Weak<SpringBridge> self(this);
    if (Collider2DEvent* relay = Collider2DEvent::Get(_Bridge.get()))
        relay->Event_ColliderEnter2D.add(this, [self](GameObject* deck, const Collision2D& c) {
            if (SpringBridge* s = self.get()) s->OnBridgeHit(deck, c);
        });
    // The first spring of each side fixes that column's x for good; later layouts change only the
    // height, so a deck that shifts sideways does not drag the springs along.
    if (!_LeftSprings.empty() && _LeftSprings[0]) _LeftX = _LeftSprings[0]->transform().position().x;
    if (!_RightSprings.empty() && _RightSprings[0]) _RightX = _RightSprings[0]->transform().position().x;
    // The list is gathered once, so bodies added under the bridge later are neither put to sleep
    // nor woken by setAwake.
    for (Rigidbody2D* rb : gameObject()->getComponentsInChildren<Rigidbody2D>(true)) _Bodies.push_back(rb);
    setAwake(false);
    if (SpriteRenderer* sprite = _BridgeSprite.get())
        if (VisibleEvent* vis = VisibleEvent::Get(sprite->gameObject())) {
            vis->Event_BecameVisible.add(this, [self] {
                if (SpringBridge* s = self.get()) s->OnBridgeVisible();
            });
            vis->Event_BecameInvisible.add(this, [self] {
                if (SpringBridge* s = self.get()) s->OnBridgeInvisible();
            });
        }
    if (Collider2DEvent* relay = Collider2DEvent::Get(_EnterTri.get()))
        relay->Event_TriggerEnter2D.add(this, [self](GameObject* zone, Collider2D* other) {
            if (SpringBridge* s = self.get()) s->OnEnterTriEnter(zone, other);
        });
}

void SpringBridge::fixedUpdate() {
    SpriteRenderer* sprite = _BridgeSprite.get();
    if (sprite && sprite->isVisible()) LayoutSprings();
}

void SpringBridge::LayoutSprings() {
    GameObject* deck = _Bridge.get();
    GameObject* bottom = _Bottom.get();
    // Springs are stored in pairs that share a height. The count comes from the left list and also
    // spaces the right one, and an odd last spring is left where it is.
    const size_t n = _LeftSprings.size() / 2;
    if (!deck || !bottom || n == 0) return;
    const float deckY = deck->transform().position().y;
    const float a = (deckY - bottom->transform().position().y) / static_cast<float>(n);
    const float b = a / 2;
    auto place = [&](const std::vector<Weak<GameObject>>& springs, float x) {
        for (size_t k = 0; k < n; ++k) {
            // Each pair sits in the middle of its share of the gap: with the deck at 4, the bottom
            // at 0 and four springs, a is 2 and b is 1, giving heights 3 and 1.
            const Vec3 at{x, deckY - b - a * static_cast<float>(k), 0};
            for (size_t i = 2 * k; i <= 2 * k + 1 && i < springs.size(); ++i)
                if (GameObject* s = springs[i].get()) s->transform().setPosition(at);
        }
    };
    place(_LeftSprings, _LeftX);
    place(_RightSprings, _RightX);
}

void SpringBridge::OnBridgeHit(GameObject*, const Collision2D& c) {
    if (c.gameObject && c.gameObject->compareTag("Dino")) mech::PlayAudio("spring_hit");
}

void SpringBridge::OnBridgeVisible() { setAwake(true); }
void SpringBridge::OnBridgeInvisible() { setAwake(false); }

void SpringBridge::setAwake(bool awake) {
    for (auto& w : _Bodies)
        if (Rigidbody2D* rb = w.get()) awake ? rb->wakeUp() : rb->sleep();
}

Rigidbody2D* SpringBridge::deckBody() const {
    GameObject* deck = _Bridge.get();
    return deck ? deck->getComponent<Rigidbody2D>() : nullptr;
}

void SpringBridge::setDeckMass(Rigidbody2D* deck, float mass) {
    deck->setMass(mass);
    // A spring's stiffness follows from its frequency and the masses it joins, taken when it is
    // tuned: tune the deck's suspension again, so a light deck sinks under the Dino and a heavy
    // one springs back up with it.
    for (WheelJoint2D* j : gameObject()->getComponentsInChildren<WheelJoint2D>(true))
        if (j->connectedBody() == deck || j->body() == deck) j->setSuspension(j->suspension());
}

void SpringBridge::OnEnterTriEnter(GameObject*, Collider2D* other) {
    if (!mech::IsDinoCollider(other)) return;
    Dino* d = Dino::Level();
    Rigidbody2D* dinoBody = d->getComponent<Rigidbody2D>();
    Rigidbody2D* deck = deckBody();
    if (!dinoBody || !deck) return;
    const Vec2 v = dinoBody->velocity();
    // Captured now and reused after the delay, because by then the Dino's velocity has changed.
    const bool falling = v.y < -kFastSpeed;
    // The x test is signed, so a fast Dino heading left counts as slow unless it is falling and
    // _DownTri is set. The slow case only changes the mass and schedules no bounce.
    if (!(v.x > kFastSpeed || (_DownTri && falling))) {
        setDeckMass(deck, kSlowMass);
        return;
    }
    setDeckMass(deck, kLightMass);
    Weak<SpringBridge> self(this);
    Weak<Rigidbody2D> rider(dinoBody);
    // The deck stays light for kBounceDelay, then takes _UpMass. The bridge and deck are looked up
    // again, since either may have gone meanwhile.
    mech::DelayCall(this, kBounceDelay, [self, rider, falling] {
        SpringBridge* s = self.get();
        if (!s) return;
        if (Rigidbody2D* deckNow = s->deckBody()) s->setDeckMass(deckNow, s->_UpMass);
        mech::PlayAudio("spring_boing");
        // A falling Dino gets the bounce without the throw, even if its x speed alone made the
        // deck light.
        if (falling) return;
        mech::DelayCall(s, kThrowDelay, [self, rider] {
            SpringBridge* bridge = self.get();
            Rigidbody2D* rb = rider.get();
            // The throw is a single impulse, so its effect depends on the Dino's mass; it is
            // dropped if the rider's body no longer exists.
            if (bridge && rb) rb->addForce(bridge->_AddForce, ForceMode2D::Impulse);
        });
    });
}
