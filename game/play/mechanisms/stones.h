// The stone pile and the creatures it can hold.
//
// Stones: while its big stone is on screen the pile pulses (its own UITweenScale, set in the
// template). Tapped while the Dino walks or stands no more than `_LimitYDis` above or below
// `_CenterTr`, the pile bounces and calls the Dino to the stand point 7 units to the side the
// Dino comes from; there the Dino jumps, and when it lands in the pile's own trigger the pile
// breaks: the stones tumble, fade and fall through the ground, a reward pops out of the big
// stone with an upward impulse, and the pile is gone 1.6 s after the break. Each pile breaks
// once.
//
// LittleDino waits to be tapped (once), WeiboDino calls the Dino by itself 1.6 s after it
// appears; when the Dino arrives 5 units to the creature's right it is scared and the creature
// opens (animator state "Open") and stays where it is. Both thud on land.
//
// Timers are delayed calls bound to the pile or the creature, so they end with it. Main thread
// only.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace dt {
class Collider2D;
class UITweenScale;
struct Collision2D;
}  // namespace dt

class Stones : public dt::Component {
    DT_COMPONENT(Stones, dt::Component)
public:
    enum class RewardType { Food = 0, LittleDino = 1, WeiboDino = 2 };
    enum class StonesState { Anim = 0, Click = 1, Stones = 2, End = 3 };
    static constexpr float kStandDistance = 7;

    static void describe(dt::TypeBuilder<Stones>& b);

    // Editor fields.
    RewardType _Type = RewardType::Food;  // another number gives no reward
    StonesState m_Sate = StonesState::Anim;
    std::vector<dt::Weak<dt::GameObject>> _Stones;  // kinematic bodies, colliders off until the break
    std::vector<dt::TemplateRef> _FoodPrefabs;
    dt::TemplateRef _LittleDinoPrefab, _WeiboDinoPrefab;
    dt::Weak<dt::GameObject> _CenterTr;  // the height test's point (the pile itself when unset)
    dt::Weak<dt::GameObject> _BigStone;  // drives the pulse; the reward appears here
    float _LimitYDis = 5;

    StonesState State() const { return m_Sate; }
    // Runs the entry actions of s unless it is the current state.
    void SetState(StonesState s);

    void OnPress(bool pressed);
    void OnArriveLeft();
    void OnArriveRight();
    void OnPileEnter(dt::GameObject* zone, dt::Collider2D* other);
    void OnBigStoneVisible();
    void OnBigStoneInvisible();

    dt::Vec3 StandLeft() const { return _StandLeft; }
    dt::Vec3 StandRight() const { return _StandRight; }

protected:
    void start() override;

private:
    void callDino();
    void breakPile();
    void spawnReward(dt::Vec3 at);

    dt::Vec3 _StandLeft, _StandRight;
    dt::Weak<dt::UITweenScale> _PulseTween;
};

// The creatures share the call and the arrival; they differ in what starts the call.
class StoneCreature : public dt::Component {
    DT_COMPONENT(StoneCreature, dt::Component)
public:
    static constexpr float kStandOffset = 5;
    static void describe(dt::TypeBuilder<StoneCreature>& b);

    void OnCollisionEnter2D(const dt::Collision2D& c);
    // The Dino has arrived: it is scared, the creature opens and stays put.
    void OnDinoArrived();
    dt::Vec3 StandPoint() const { return _StandPoint; }

protected:
    // Sends the Dino to 5 units right of the creature, looking at it.
    void callDino();

    dt::Vec3 _StandPoint;
};

class LittleDino : public StoneCreature {
    DT_COMPONENT(LittleDino, StoneCreature)
public:
    static void describe(dt::TypeBuilder<LittleDino>&) {}
    // The click handler: calls the Dino whatever it is doing, once.
    void OnTap();

protected:
    void start() override;
};

class WeiboDino : public StoneCreature {
    DT_COMPONENT(WeiboDino, StoneCreature)
public:
    static constexpr float kCallDelay = 1.6f;
    static void describe(dt::TypeBuilder<WeiboDino>&) {}
    void CallDino() { callDino(); }

protected:
    void start() override;
};

DT_ENUM_NAMES(Stones::RewardType, {{"Food", Stones::RewardType::Food},
                                   {"LittleDino", Stones::RewardType::LittleDino},
                                   {"WeiboDino", Stones::RewardType::WeiboDino}})
DT_ENUM_NAMES(Stones::StonesState, {{"Anim", Stones::StonesState::Anim},
                                    {"Click", Stones::StonesState::Click},
                                    {"Stones", Stones::StonesState::Stones},
                                    {"End", Stones::StonesState::End}})
