/*
 * An item is eaten by one of two ways: a tap makes the Dino walk up and ends in EatNow, a drag to
 * the mouth ends in EatAtMouth. Both set m_Eating, mark the item as handed off and share
 * eatInFlight, so whichever comes first wins and the other does nothing. Drag ends are handled
 * apart, by lifting the item off the land beneath it while its collider is off. Delayed steps hold
 * weak references and check m_Eating where they would give the item back its collider or drawing
 * order.
 */
#include "game/play/items/food.h"

#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/tweens.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_tool.h"

using namespace dt;

DT_DEFINE_COMPONENT(Food)
DT_DEFINE_COMPONENT(GuanMu)
DT_DEFINE_COMPONENT(Apple)

namespace {
constexpr float kNeighbourDistance = 1.0f;
constexpr float kFoodBounce = 25.0f;
constexpr float kPopOutSpeed = 20.0f;
const Vec3 kEatenScale{0.1f, 0.1f, 0.1f};

void playAudio(const char* name) {
    if (MgrAudio* a = App::GetMgrAudio()) a->PlayAudio(name, false, 1.0f, 1.0f, {}, false);
}
void oneShot(const char* name) {
    if (MgrAudio* a = App::GetMgrAudio()) a->MultPlayAudio(name, 1.0f, 1.0f, false);
}
void delayCall(const Object* owner, float seconds, MgrTool::Action action) {
    if (MgrTool* t = App::GetMgrTool()) t->DelayCall(owner, seconds, std::move(action));
}
// The states in which the Dino is free to be sent to an item; a tap in any other state is dropped.
bool walkingOrStanding(Dino::State s) {
    return s == Dino::State::Stop || s == Dino::State::Walk || s == Dino::State::FadeToStop;
}
// Scale of the object to the target, played once (a looping tween placed in the scene would
// otherwise keep its style).
void scaleOnce(GameObject* go, float seconds, Vec3 target) {
    if (UITweenScale* t = UITweenScale::Begin(go, seconds, target)) t->style = TweenStyle::Once;
}
}  // namespace

// ---- Food ----

void Food::describe(TypeBuilder<Food>& b) {
    b.field("_FoodType", &Food::_FoodType);
    // A call through a pointer to a virtual method still runs the subclass's override, so EatNow
    // on a GuanMu reaches GuanMu::EatNow.
    b.message("EatNow", &Food::EatNow)
        .message("EatAtMouth", &Food::EatAtMouth)
        .message("OnDragEnd", &Food::OnDragEnd)
        .message("OnCollisionEnter2D", &Food::OnCollisionEnter2D);
}

void Food::start() {
    if (freezesRotation())
        if (Rigidbody2D* rb = body()) rb->setFreezeRotation(true);
    Weak<Food> self(this);
    UIEventListener::Get(gameObject())->addClick(this, [self](GameObject*) {
        if (Food* f = self.get()) f->OnTap();
    });
}

bool Food::tapAccepted(Dino::State s) const { return walkingOrStanding(s); }

void Food::OnTap() {
    Dino* dino = Dino::Level();
    // A refused tap returns before the click handler is cleared, so the item can be tapped again
    // later.
    if (!dino || m_Eating || !tapAccepted(dino->GetState())) return;
    if (MgrTool* t = App::GetMgrTool()) t->PulseScale(gameObject(), 0.2f, 1.2f);
    playAudio("touch_blinking");
    CallDinoToEat();
    // An accepted tap is the last one: the handler goes while the Dino is still walking, so a
    // second tap cannot send it off again.
    if (auto* l = gameObject()->getComponent<UIEventListener>()) l->clearClick();
}

void Food::CallDinoToEat() {
    Dino* dino = Dino::Level();
    if (!dino) return;
    if (_FoodType == FoodType::GuanMu) oneShot("touch_blinking");
    if (_FoodType == FoodType::Cake)
        if (SpriteRenderer* r = renderer()) r->orderInLayer += 10;
    Vec3 p = transform().position();
    // For an item at x = 10 the stands are at 6.5 and 13.5. A Dino at x = 2 goes to 6.5, one at x
    // = 15 to 13.5, and one at exactly x = 10 to the right stand.
    m_LeftStand = {p.x - m_StandOffset, p.y, 0};
    m_RightStand = {p.x + m_StandOffset, p.y, 0};
    Weak<Food> self(this);
    Weak<Dino> who(dino);
    auto arrive = [self, who] {
        Dino* d = who.get();
        if (!d) return;
        Food* f = self.get();
        // Reached for instance when the item was dragged to the mouth during the walk.
        if (!f || f->m_Eating) {
            // The item went while the Dino walked to it: nothing will end the walk but this.
            d->SetState(Dino::State::Stop);
            d->UnlockControl();
            return;
        }
        d->SetState(Dino::State::Eat);
        f->EatNow();
        // The item is still there for this call, since EatNow destroys it with a delay of 0.5 s;
        // its position and parent are needed to find the neighbours.
        f->EatNeighbours();
    };
    Vec3 stand = dino->transform().position().x < p.x ? m_LeftStand : m_RightStand;
    dino->AutoWalkTo(stand, gameObject(), arrive);
}

void Food::EatNow() {
    if (m_Eating) return;
    m_Eating = true;
    markHandedOff();
    if (Dino* d = Dino::Level()) d->SetState(Dino::State::Eat);
    Weak<Food> self(this);
    // The wait of 0.3 s and the flight of 0.2 s in FlyToMouth add up to the 0.5 s after which the
    // item is destroyed. Change the three together, or the item vanishes in flight or lingers at
    // the mouth.
    delayCall(this, 0.3f, [self] {
        if (Food* f = self.get()) f->FlyToMouth();
    });
    destroy(gameObject(), 0.5f);
}

void Food::EatNeighbours() {
    if (_FoodType != FoodType::RedBall) return;
    GameObject* parent = gameObject()->parent();
    if (!parent) return;
    Vec3 p = transform().position();
    // The neighbours are gathered first and messaged afterwards, through weak references, so a
    // handler that changes the parent's children cannot upset the loop over them.
    std::vector<Weak<GameObject>> near;
    for (auto& c : parent->children()) {
        if (c.get() == gameObject()) continue;
        Vec3 q = c->transform().position();
        // With balls at x = 0, 0.8 and 1.6, a tap on the first takes the second as well but not
        // the third; a tap on the middle one takes both others. A distance of exactly 1.0 is too
        // far.
        if ((q - p).length() < kNeighbourDistance) near.emplace_back(c.get());
    }
    for (auto& w : near)
        if (GameObject* g = w.get()) g->sendMessage("EatNow");
}

void Food::eatInFlight(float seconds) {
    // Collider and physics are let go first, so that nothing pushes the item or is hit by it while
    // the tween moves it.
    if (Collider2D* c = collider()) c->setEnabled(false);
    if (Rigidbody2D* rb = body()) {
        rb->setBodyType(RigidbodyType2D::Kinematic);
        if (leavesSimulationWhenEaten()) rb->setSimulated(false);
    }
    Dino* d = Dino::Level();
    // The mouth's position is read once, so the flight does not follow a mouth that moves. Without
    // a Dino or a mouth the item just shrinks in place.
    if (GameObject* mouth = d ? d->_MouthCenter.get() : nullptr)
        Tween::moveTo(gameObject(), mouth->transform().position(), seconds);
    scaleOnce(gameObject(), seconds, kEatenScale);
    if (_FoodType == FoodType::Cake) tellCakeEaten();
    playAudio(_FoodType == FoodType::Apple ? "eat_apple" : "eat_cake");
}

void Food::tellCakeEaten() {
    GameObject* parent = gameObject()->parent();
    if (!parent) return;
    // RemoveCake climbs from the parent, while OnCakeEaten goes to the parent alone. Both are sent
    // while the cake still exists, so the receiver can use the object it is given.
    if (removesCakeFromMachine()) parent->sendMessageUpwards("RemoveCake", gameObject());
    parent->sendMessage("OnCakeEaten");
}

void Food::FlyToMouth() { eatInFlight(0.2f); }

void Food::EatAtMouth() {
    if (m_Eating) return;
    m_Eating = true;
    markHandedOff();
    if (Dino* d = Dino::Level()) d->SetState(Dino::State::Eat);
    // The item is already at the mouth, so there is no wait before the flight, and the flight time
    // equals the time to the destroy.
    eatInFlight(0.4f);
    destroy(gameObject(), 0.4f);
}

std::vector<Collider2D*> Food::landUnder(Vec3 position) {
    std::vector<Collider2D*> land;
    // Tests one point, the item's position, not its outline: an item whose edge alone touches the
    // land gives an empty list. Overlapping pieces of land give one entry each.
    for (Collider2D* c : Physics2D::overlapPointAll(position.xy()))
        if (c->gameObject()->compareTag("Land")) land.push_back(c);
    return land;
}

void Food::bounceLater(float seconds, int orderChange, bool colliderOn) {
    Weak<Food> self(this);
    delayCall(this, seconds, [self, orderChange, colliderOn] {
        Food* f = self.get();
        // An item being eaten must keep its collider off and its drawing order as it is.
        if (!f || f->m_Eating) return;
        if (SpriteRenderer* r = f->renderer()) r->orderInLayer += orderChange;
        if (colliderOn)
            if (Collider2D* c = f->collider()) c->setEnabled(true);
    });
}

void Food::OnDragEnd() {
    // A cake always goes back to its machine, also one being eaten at the mouth: the machine
    // keeps its button for the cake that waits and gives it back once that cake is let go.
    if (_FoodType == FoodType::Cake)
        if (GameObject* parent = gameObject()->parent()) parent->sendMessageUpwards("OnCakeDropped", gameObject());
    if (m_Eating) return;
    // Switched on for a drop in free air; the loop below switches it off again where land lies
    // under the item.
    if (Collider2D* c = collider()) c->setEnabled(true);
    // The count is taken once, before the first impulse. Each piece of land adds an impulse of 25
    // and a pair of order changes, +1 after 0.1 s and -1 after 1 s, so the order ends where it
    // began for any count.
    for (size_t i = 0, n = landUnder(transform().position()).size(); i < n; ++i) {
        if (Collider2D* c = collider()) c->setEnabled(false);
        if (Rigidbody2D* rb = body()) {
            rb->setBodyType(RigidbodyType2D::Dynamic);
            rb->addForce({0, kFoodBounce}, ForceMode2D::Impulse);
        }
        bounceLater(0.1f, +1, false);
        bounceLater(1.0f, -1, true);
    }
}

void Food::OnCollisionEnter2D(const Collision2D& c) {
    if (c.gameObject && c.gameObject->compareTag("Land")) playAudio("apple_fall");
}

// ---- GuanMu ----

void GuanMu::describe(TypeBuilder<GuanMu>& b) {
    b.field("_Force", &GuanMu::_Force);
    b.message("OnDragStart", &GuanMu::OnDragStart);
}

void GuanMu::OnTap() {
    if (Collider2D* c = collider()) c->setTrigger(false);
    Dino* dino = Dino::Level();
    if (!dino || m_Eating || !tapAccepted(dino->GetState())) return;
    if (GameObject* bush = gameObject()->parent()) {
        // The bush's own scale tween must go at once, or it would work against the pulse on the
        // same scale.
        if (UITweenScale* t = bush->getComponent<UITweenScale>()) destroyImmediate(t);
        if (MgrTool* tool = App::GetMgrTool()) tool->PulseScale(bush, 0.2f, 1.2f);
    }
    playAudio("touch_blinking");
    // Unlike Food::OnTap this leaves the click handler in place; EatNow clears it.
    CallDinoToEat();
}

void GuanMu::OnDragStart() {
    if (m_Eating) return;
    oneShot("touch_apple");
    if (Collider2D* c = collider()) c->setTrigger(false);
    if (Rigidbody2D* rb = body()) {
        rb->setBodyType(RigidbodyType2D::Kinematic);
        rb->setSimulated(false);
    }
    // Brings the bush back to its normal size and ends a looping scale there.
    if (GameObject* bush = gameObject()->parent()) scaleOnce(bush, 0.15f, {1, 1, 1});
}

void GuanMu::EatNow() {
    if (m_Eating) return;
    // Done here and not left to eatInFlight, which runs 0.3 s later: a simulated fruit would fall
    // in that time.
    if (Rigidbody2D* rb = body()) {
        rb->setBodyType(RigidbodyType2D::Kinematic);
        rb->setSimulated(false);
    }
    if (auto* l = gameObject()->getComponent<UIEventListener>()) l->clearClick();
    // The base sets m_Eating and does the rest, so the flag must still be false here.
    Food::EatNow();
}

void GuanMu::OnDragEnd() {
    if (m_Eating) return;
    Weak<GuanMu> self(this);
    for (size_t i = 0, n = landUnder(transform().position()).size(); i < n; ++i) {
        // Blocks the restore at the end of this method and at later drops until the delayed call
        // has run. Dropped on land at 0 s and again in free air at 0.4 s, the fruit gets its
        // collider back at 1 s.
        m_ColliderRestorable = false;
        if (Collider2D* c = collider()) c->setEnabled(false);
        if (Rigidbody2D* rb = body()) {
            rb->setBodyType(RigidbodyType2D::Dynamic);
            rb->setSimulated(true);
            rb->addForce({0, static_cast<float>(_Force)}, ForceMode2D::Impulse);
        }
        delayCall(this, 1.0f, [self] {
            GuanMu* g = self.get();
            if (!g || g->m_Eating) return;
            if (Collider2D* c = g->collider()) c->setEnabled(true);
            g->m_ColliderRestorable = true;
        });
    }
    if (m_ColliderRestorable)
        if (Collider2D* c = collider()) c->setEnabled(true);
}

// ---- Apple ----

void Apple::describe(TypeBuilder<Apple>&) {}

bool Apple::tapAccepted(Dino::State s) const {
    // A standing Dino is sent to the apple once m_Released is set; a walking one may be sent
    // before that.
    return s == Dino::State::Walk || s == Dino::State::FadeToStop || (s == Dino::State::Stop && m_Released);
}

void Apple::removeHinge() {
    if (HingeJoint2D* h = getComponent<HingeJoint2D>()) destroyImmediate(h);
}

void Apple::OnPress(bool pressed) {
    DragObject::OnPress(pressed);
    // Until m_Released is set, a further press runs all of this again. With presses at 0 s and 1 s
    // the flag is set and the hinge removed at 2 s; the calls at 3 s then change nothing.
    if (!pressed || m_Released || m_Eating) return;
    Weak<Apple> self(this);
    delayCall(this, 2.0f, [self] {
        if (Apple* a = self.get()) a->m_Released = true;
    });
    oneShot("touch_apple");
    if (UITweenScale* t = getComponent<UITweenScale>()) destroyImmediate(t);
    if (Rigidbody2D* rb = body()) {
        // The freeze set at the start has to go before the push, or the apple could not swing on
        // its hinge.
        rb->setFreezeRotation(false);
        rb->addForce({1, 0}, ForceMode2D::Impulse);
    }
    delayCall(this, 2.0f, [self] {
        if (Apple* a = self.get()) a->removeHinge();
    });
}

void Apple::OnDragEnd() {
    if (m_Eating) return;
    // A finished drag frees the apple at once, without waiting for the 2 s of the press; left on,
    // the hinge would pull it back to the branch.
    removeHinge();
    if (!landUnder(transform().position()).empty()) {
        // popOut finds the same land and so waits at least one physics step before it sets the
        // flag and the collider, which puts those writes after the ones below even if the routine
        // begins at once.
        startRoutine(popOut());
        m_ColliderRestorable = false;
        if (Collider2D* c = collider()) c->setEnabled(false);
        if (Rigidbody2D* rb = body()) rb->setBodyType(RigidbodyType2D::Dynamic);
        // This +1 is matched by the -1 in popOut; the sum is the same whichever comes first.
        bounceLater(0.1f, +1, false);
    } else if (m_ColliderRestorable) {
        if (Collider2D* c = collider()) c->setEnabled(true);
    }
}

Routine Apple::popOut() {
    // Pushed up at a steady speed while any land lies under the apple's centre.
    for (;;) {
        size_t found = 0;
        for (Collider2D* c : landUnder(transform().position())) {
            (void)c;
            // The speed is set, not added, so several pieces of land push no harder than one, and
            // gravity cannot slow the rise between steps.
            if (Rigidbody2D* rb = body()) rb->setVelocity({0, kPopOutSpeed});
            ++found;
        }
        if (found == 0) break;
        co_await NextFixedStep{};
    }
    co_await NextFixedStep{};
    // The apple may have been eaten during the waits; its collider must then stay off.
    if (m_Eating) co_return;
    m_ColliderRestorable = true;
    if (SpriteRenderer* r = renderer()) r->orderInLayer -= 1;
    if (Collider2D* c = collider()) c->setEnabled(true);
}
