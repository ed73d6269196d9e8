// The small animals of the levels. Each is a component on the animal's object, which also
// carries an Animator (state names below are the controller's) and, where it moves or is seen,
// a SpriteRenderer.
//
//   Squirrel   now and then (every 10-15 s) or when pressed fetches something ("Get"), runs to
//              and fro within `_Range` of its start, and after 3-6 s puts it back ("Put"). Its
//              animations call Run and Idle at the ends of "Get" and "Put".
//   Crab       comes out ("Appear") when tapped or when the Dino passes `_Tri`, walks the path
//              `_PathName` in 15 s, ducks for 1 s when tapped while walking and goes on where it
//              paused; back at the path's end it waits. "Appear" calls AE_Run at its end.
//   Snake      wanders around its start, within 10 units either way, every 3-6 s.
//   Dragonfly  flies to a random point around its start every 3 s while on screen.
//   Crocodile  opens its jaw when the Dino enters `_Range`, once until its head leaves the screen.
//   Spider, Mouse, Chameleon, EatFlower play "Idle" on a tap (and, the first three, when the Dino
//   enters their zone); Cabrite hums while on screen.
//
// Repeaters and delayed calls are bound to the animal, moves are tweens of its object: all end
// with it. Sounds go to the effect channel by clip name. Main thread only.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace dt {
class Animator;
class Collider2D;
class SpriteRenderer;
}  // namespace dt

// Shared look-ups of the animal's own animator and renderer.
class Creature : public dt::Component {
    DT_COMPONENT(Creature, dt::Component)
public:
    static void describe(dt::TypeBuilder<Creature>&) {}

protected:
    void play(const std::string& state);
    bool visible() const;
    // Subscribes fn to the trigger-enter of zone's relay, bound to this component.
    void onZoneEnter(dt::GameObject* zone, std::function<void(dt::Collider2D*)> fn);
    void onVisible(dt::GameObject* go, std::function<void()> fn);
    void onInvisible(dt::GameObject* go, std::function<void()> fn);
};

class Squirrel : public Creature {
    DT_COMPONENT(Squirrel, Creature)
public:
    enum class SquirrelState { Idle = 0, Get = 1, Run = 2, Put = 3 };
    static constexpr float kRunSpeed = 5;  // units per second
    static void describe(dt::TypeBuilder<Squirrel>& b);

    dt::Vec2 _Range;  // x: how far left of its start it may run, y: how far right

    SquirrelState State() const { return _State; }
    void SetState(SquirrelState s);
    int Direction() const { return _Direction; }

    void OnPress(bool pressed);
    void OnRandomTick();
    void OnVisible();
    void OnPutTime();
    // Animation events.
    void Run() { SetState(SquirrelState::Run); }
    void Idle() { SetState(SquirrelState::Idle); }

protected:
    void start() override;
    void update() override;

private:
    SquirrelState _State = SquirrelState::Idle;
    float _StartX = 0;
    int _Direction = -1;
};

class Crab : public Creature {
    DT_COMPONENT(Crab, Creature)
public:
    enum class CrabState { Wait = 0, Walk = 1, Hide = 2 };
    static constexpr float kPathSeconds = 15;
    static constexpr float kHideSeconds = 1;
    static void describe(dt::TypeBuilder<Crab>& b);

    dt::Weak<dt::GameObject> _Tri;
    std::string _PathName;

    CrabState State() const { return _State; }
    void SetState(CrabState s);

    void OnTriEnter(dt::Collider2D* other);
    void OnClick();
    void AE_Run();
    void OnComplate();
    void OnReappear();

protected:
    void start() override;

private:
    CrabState _State = CrabState::Wait;
};

class Snake : public Creature {
    DT_COMPONENT(Snake, Creature)
public:
    static constexpr float kWanderRange = 10, kSpeed = 2, kScale = 0.7f;
    static void describe(dt::TypeBuilder<Snake>& b);

    void Wander();
    void OnArrived();
    void OnPress(bool pressed);
    dt::Vec3 StartPosition() const { return _StartPosition; }

protected:
    void start() override;

private:
    dt::Vec3 _StartPosition;
};

class Dragonfly : public Creature {
    DT_COMPONENT(Dragonfly, Creature)
public:
    static constexpr float kFlySeconds = 5;
    static void describe(dt::TypeBuilder<Dragonfly>&) {}

    void Fly();
    void OnVisible();
    dt::Vec3 StartPosition() const { return _StartPosition; }

protected:
    void start() override;

private:
    void flyNow();
    dt::Vec3 _StartPosition;
};

class Crocodile : public Creature {
    DT_COMPONENT(Crocodile, Creature)
public:
    static void describe(dt::TypeBuilder<Crocodile>& b);

    dt::Weak<dt::GameObject> _Head;      // animator with "Open" and "Close"
    dt::Weak<dt::GameObject> _Collider;  // the jaw: collider and a UITweenRotation closed -> open
    dt::Weak<dt::GameObject> _Range;     // trigger in front of the crocodile

    bool IsOpen() const { return _IsOpen; }
    void OnRangeEnter(dt::Collider2D* other);
    void OnHeadInvisible();

protected:
    void start() override;

private:
    void jaw(bool open);
    bool _IsOpen = false;
};

// Plays "Idle" when a body tagged "Dino" enters its zone (when it has one) and on a tap.
class ReactingCreature : public Creature {
    DT_COMPONENT(ReactingCreature, Creature)
public:
    static void describe(dt::TypeBuilder<ReactingCreature>&) {}
    void OnZoneEnter(dt::Collider2D* other);

protected:
    void subscribeZone(dt::GameObject* zone);
};

class Spider : public ReactingCreature {
    DT_COMPONENT(Spider, ReactingCreature)
public:
    static void describe(dt::TypeBuilder<Spider>& b);
    dt::Weak<dt::GameObject> _Tri;
    void OnClick() { play("Idle"); }

protected:
    void start() override { subscribeZone(_Tri.get()); }
};

class Mouse : public ReactingCreature {
    DT_COMPONENT(Mouse, ReactingCreature)
public:
    static void describe(dt::TypeBuilder<Mouse>& b);
    dt::Weak<dt::GameObject> m_Tri;
    void OnPress(bool pressed) {
        if (pressed) play("Idle");
    }

protected:
    void start() override { subscribeZone(m_Tri.get()); }
};

class Chameleon : public ReactingCreature {
    DT_COMPONENT(Chameleon, ReactingCreature)
public:
    static void describe(dt::TypeBuilder<Chameleon>& b);
    dt::Weak<dt::GameObject> _Tri;
    void OnClick() { play("Idle"); }

protected:
    void start() override { subscribeZone(_Tri.get()); }
};

class EatFlower : public Creature {
    DT_COMPONENT(EatFlower, Creature)
public:
    static void describe(dt::TypeBuilder<EatFlower>& b);
    void OnPress(bool pressed) {
        if (pressed) play("Idle");
    }
};

class Cabrite : public Creature {
    DT_COMPONENT(Cabrite, Creature)
public:
    static void describe(dt::TypeBuilder<Cabrite>& b);
    void OnVisible();
    void OnInvisible();
};

DT_ENUM_NAMES(Squirrel::SquirrelState, {{"Idle", Squirrel::SquirrelState::Idle},
                                        {"Get", Squirrel::SquirrelState::Get},
                                        {"Run", Squirrel::SquirrelState::Run},
                                        {"Put", Squirrel::SquirrelState::Put}})
DT_ENUM_NAMES(Crab::CrabState,
              {{"Wait", Crab::CrabState::Wait}, {"Walk", Crab::CrabState::Walk}, {"Hide", Crab::CrabState::Hide}})
