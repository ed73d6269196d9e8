/*
 * Runs a breakable stone pile and the creatures that may come out of it. An accepted press moves
 * the pile from Anim to Click, which sends the Dino to a stand point; the arrival makes it jump
 * and moves the pile to Stones, and the Dino's collider entering the trigger then moves it to End,
 * where the pile breaks and spawns its reward. A creature calls the Dino in a similar way, after a
 * tap or a delay, and freezes in place when it arrives.
 */
#include "game/play/mechanisms/stones.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/tweens.h"
#include "game/core/app.h"
#include "game/core/mgr_tool.h"
#include "game/play/dino/dino.h"
#include "game/play/level/collider2d_event.h"
#include "game/play/level/visible_event.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(Stones)
DT_DEFINE_COMPONENT(StoneCreature)
DT_DEFINE_COMPONENT(LittleDino)
DT_DEFINE_COMPONENT(WeiboDino)

namespace {
constexpr float kFoodImpulse = 18, kLittleDinoImpulse = 18, kWeiboDinoImpulse = 10;
// The pile is destroyed 0.6 s after the fade begins, so the 0.5 s fade is over 0.1 s earlier.
constexpr float kFadeAfter = 1.0f, kFadeSeconds = 0.5f, kPileGoneAfterFade = 0.6f;

bool walkingOrStanding(Dino::State s) {
    return s == Dino::State::Stop || s == Dino::State::Walk || s == Dino::State::FadeToStop;
}
}  // namespace

// ---- Stones ----

void Stones::describe(TypeBuilder<Stones>& b) {
    b.field("_Type", &Stones::_Type)
        .field("m_Sate", &Stones::m_Sate)
        .field("_Stones", &Stones::_Stones)
        .field("_FoodPrefabs", &Stones::_FoodPrefabs)
        .field("_LittleDinoPrefab", &Stones::_LittleDinoPrefab)
        .field("_WeiboDinoPrefab", &Stones::_WeiboDinoPrefab)
        .field("_CenterTr", &Stones::_CenterTr)
        .field("_BigStone", &Stones::_BigStone)
        .field("_LimitYDis", &Stones::_LimitYDis);
    b.message("OnPress", &Stones::OnPress);
}

void Stones::start() {
    if (UITweenScale* t = getComponent<UITweenScale>()) {
        _PulseTween = t;
        t->setEnabled(false);
    }
    Vec3 p = transform().position();
    // Fixed once from the pile's starting place: a pile at x 20 gets 13 and 27.
    _StandLeft = {p.x - kStandDistance, p.y, 0};
    _StandRight = {p.x + kStandDistance, p.y, 0};

    Weak<Stones> self(this);
    Collider2DEvent::Get(gameObject())->Event_TriggerEnter2D.add(this, [self](GameObject* zone, Collider2D* other) {
        if (Stones* s = self.get()) s->OnPileEnter(zone, other);
    });
    if (VisibleEvent* v = VisibleEvent::Get(_BigStone.get())) {
        v->Event_BecameVisible.add(this, [self] {
            if (Stones* s = self.get()) s->OnBigStoneVisible();
        });
        v->Event_BecameInvisible.add(this, [self] {
            if (Stones* s = self.get()) s->OnBigStoneInvisible();
        });
    }
}

void Stones::OnBigStoneVisible() {
    if (UITweenScale* t = _PulseTween.get()) t->setEnabled(true);
}

void Stones::OnBigStoneInvisible() {
    if (UITweenScale* t = _PulseTween.get()) t->setEnabled(false);
}

void Stones::OnPress(bool pressed) {
    if (!pressed || m_Sate != StonesState::Anim) return;
    Dino* dino = Dino::Level();
    if (!dino || !walkingOrStanding(dino->GetState())) return;
    GameObject* center = _CenterTr.get();
    const float centerY = (center ? center : gameObject())->transform().position().y;
    // With the centre at y 2 and the default limit of 5, a Dino at y 7 is still accepted and one
    // at 7.5 is not.
    if (std::fabs(centerY - dino->transform().position().y) > _LimitYDis) return;
    SetState(StonesState::Click);
}

// From here on the pile listens for the Dino: OnPileEnter ignores contacts in the earlier states,
// so walking up to the pile does not break it. The state advances even when no Dino is found.
void Stones::OnArriveLeft() {
    if (Dino* d = Dino::Level()) d->SetState(Dino::State::Jump);
    SetState(StonesState::Stones);
}

void Stones::OnArriveRight() { OnArriveLeft(); }

void Stones::OnPileEnter(GameObject*, Collider2D* other) {
    if (mech::IsDinoCollider(other) && m_Sate == StonesState::Stones) SetState(StonesState::End);
}

void Stones::SetState(StonesState s) {
    if (s == m_Sate) return;
    // Stored before the entry action runs, so a repeated request for the same state returns above
    // and the action is not run twice.
    m_Sate = s;
    if (s == StonesState::Click)
        callDino();
    else if (s == StonesState::End)
        breakPile();
}

void Stones::callDino() {
    mech::OneShot("touch_blinking");
    if (MgrTool* t = App::GetMgrTool()) t->BounceBig(gameObject(), 0, false);
    Dino* dino = Dino::Level();
    if (!dino) return;
    Weak<Stones> self(this);
    // A Dino at x 10 and a pile at x 20 give the left point, 13; equal x counts as coming from the
    // right.
    const bool fromLeft = dino->transform().position().x < transform().position().x;
    dino->AutoWalkTo(fromLeft ? _StandLeft : _StandRight, gameObject(), [self, fromLeft] {
        Stones* s = self.get();
        if (!s) return;
        if (fromLeft)
            s->OnArriveLeft();
        else
            s->OnArriveRight();
    });
}

void Stones::breakPile() {
    mech::PlayAudio("rock_hit");
    mech::PlayAudio("rocks_break");
    mech::PlayAudio("item_jump");
    // Removed at once so that the big stone coming on screen again cannot restart the pulse while
    // the pile falls apart.
    if (UITweenScale* t = _PulseTween.get()) destroyImmediate(t);

    GameObject* big = _BigStone.get();
    spawnReward((big ? big : gameObject())->transform().position());

    for (const Weak<GameObject>& w : _Stones) {
        GameObject* stone = w.get();
        if (!stone) continue;
        if (Rigidbody2D* rb = stone->getComponent<Rigidbody2D>()) rb->setBodyType(RigidbodyType2D::Dynamic);
        if (Collider2D* c = stone->getComponent<Collider2D>()) c->setEnabled(true);
        Weak<GameObject> st(stone);
        Weak<Stones> self(this);
        // After 1 s the stone starts to fade and its collider becomes a trigger, which no longer
        // rests on the ground, so it drops through. Each stone's call also asks for the pile's
        // removal; they share one delay, so they agree on the time.
        mech::DelayCall(this, kFadeAfter, [st, self] {
            if (GameObject* g = st.get()) {
                UITweenAlpha::Begin(g, kFadeSeconds, 0.0f);
                if (Collider2D* c = g->getComponent<Collider2D>()) c->setTrigger(true);
            }
            if (Stones* s = self.get()) destroy(s->gameObject(), kPileGoneAfterFade);
        });
    }
    // A pile without stones still goes.
    if (_Stones.empty()) destroy(gameObject(), kFadeAfter + kPileGoneAfterFade);
}

// Chooses the template and impulse by _Type, then spawns the reward and kicks it upwards. The
// position is a copy, so raising it by 1 for the two creatures does not move the stone. An empty
// food list gives no reward.
void Stones::spawnReward(Vec3 at) {
    TemplateRef tpl;
    float impulse = 0;
    switch (_Type) {
        case RewardType::Food:
            if (_FoodPrefabs.empty()) return;
            tpl = _FoodPrefabs[static_cast<size_t>(Random::range(0, static_cast<int>(_FoodPrefabs.size())))];
            impulse = kFoodImpulse;
            break;
        case RewardType::LittleDino:
            tpl = _LittleDinoPrefab;
            at.y += 1;
            impulse = kLittleDinoImpulse;
            break;
        case RewardType::WeiboDino:
            tpl = _WeiboDinoPrefab;
            at.y += 1;
            impulse = kWeiboDinoImpulse;
            break;
        default: return;
    }
    GameObject* reward = mech::Spawn(tpl, at, "Stones \"" + gameObject()->name() + "\"");
    if (!reward) return;
    if (Rigidbody2D* rb = reward->getComponent<Rigidbody2D>()) rb->addForce({0, impulse}, ForceMode2D::Impulse);
}

// ---- The creatures ----

void StoneCreature::describe(TypeBuilder<StoneCreature>& b) {
    b.message("OnCollisionEnter2D", &StoneCreature::OnCollisionEnter2D);
}

void StoneCreature::OnCollisionEnter2D(const Collision2D& c) {
    if (c.gameObject && c.gameObject->compareTag("Land")) mech::PlayAudio("apple_fall");
}

void StoneCreature::callDino() {
    Dino* dino = Dino::Level();
    if (!dino) return;
    Vec3 p = transform().position();
    // Worked out when the call is made, since the creature may have moved from where it appeared:
    // at x 12 the Dino goes to 17, whichever side it comes from.
    _StandPoint = {p.x + kStandOffset, p.y, 0};
    Weak<StoneCreature> self(this);
    dino->AutoWalkTo(_StandPoint, gameObject(), [self] {
        if (StoneCreature* c = self.get()) c->OnDinoArrived();
    });
}

void StoneCreature::OnDinoArrived() {
    if (Dino* d = Dino::Level()) d->SetState(Dino::State::Scare);
    if (Animator* a = getComponent<Animator>()) a->play("Open");
    if (Collider2D* c = getComponent<Collider2D>()) c->setEnabled(false);
    if (Rigidbody2D* rb = getComponent<Rigidbody2D>()) {
        // Zeroed before the switch because a kinematic body keeps its velocity and is not slowed
        // by gravity or contacts, so the creature would drift on.
        rb->setVelocity({0, 0});
        rb->setBodyType(RigidbodyType2D::Kinematic);
    }
}

void LittleDino::start() {
    Weak<LittleDino> self(this);
    UIEventListener::Get(gameObject())->addClick(this, [self](GameObject*) {
        if (LittleDino* l = self.get()) l->OnTap();
    });
}

void LittleDino::OnTap() {
    mech::OneShot("touch_blinking");
    callDino();
    // Makes the tap count once, even if there was no Dino to call. It comes last because it clears
    // the handler that is running.
    if (auto* l = getComponent<UIEventListener>()) l->clearClick();
}

void WeiboDino::start() {
    Weak<WeiboDino> self(this);
    mech::DelayCall(this, kCallDelay, [self] {
        if (WeiboDino* w = self.get()) w->CallDino();
    });
}
