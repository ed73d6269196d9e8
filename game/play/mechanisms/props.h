// Props: the small things of a level that answer a tap or a bump with a movement, an animation
// or a sound and otherwise do nothing.
//
//   Balloon      drifts around its start every 3 s while on screen; a tap or the Dino in `_Tri`
//                pops it (its string hides, the pop animation object shows) and it is gone 1 s
//                later. It pops once.
//   Firework     the Dino in its trigger starts its (disabled) animator, once.
//   Flower       a tap plays "Idle" and turns its collider off (one tap).
//   Fruit        a tap lets it fall off its hinge (once); it splashes in a trigger tagged "Water".
//   Ball         bumps the Dino or the land with a sound as loud as the bump (silent below 1 m/s).
//   CloudMove    drifts right along its own x axis and wraps from `_MoveWidth` / 2 to
//                -`_MoveWidth` / 2 (local units), with a new speed at each wrap.
//   E_1_Bone     a bump by the Dino creaks half of the time.
//   E_2_DinoHead roars on its animation event while on screen.
//   E_2_Tree     creaks for 2 s on the Dino's first bump.
//
// Repeaters and delayed calls are bound to the prop. Main thread only.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace dt {
class Collider2D;
struct Collision2D;
}  // namespace dt

class Balloon : public dt::Component {
    DT_COMPONENT(Balloon, dt::Component)
public:
    static constexpr float kDriftSeconds = 3, kDriftRadius = 1;
    static void describe(dt::TypeBuilder<Balloon>& b);

    dt::Weak<dt::GameObject> _Tri;        // trigger around the balloon
    dt::Weak<dt::GameObject> _Tail;       // the string, hidden when it pops
    dt::Weak<dt::GameObject> _ClickAnim;  // the pop animation, inactive until it pops

    void Drift();
    void OnVisible();
    void OnClick();
    void OnTriEnter(dt::Collider2D* other);
    bool Popped() const { return m_Popped; }
    dt::Vec3 StartLocal() const { return _StartLocal; }

protected:
    void start() override;

private:
    void driftNow();
    void pop();
    dt::Vec3 _StartLocal;
    bool m_Popped = false;
};

class Firework : public dt::Component {
    DT_COMPONENT(Firework, dt::Component)
public:
    static void describe(dt::TypeBuilder<Firework>& b);
    void OnTriggerEnter2D(dt::Collider2D* other);
};

class Flower : public dt::Component {
    DT_COMPONENT(Flower, dt::Component)
public:
    static void describe(dt::TypeBuilder<Flower>& b);
    void OnClick();
};

class Fruit : public dt::Component {
    DT_COMPONENT(Fruit, dt::Component)
public:
    static void describe(dt::TypeBuilder<Fruit>& b);
    void OnClick();
    void OnTriggerEnter2D(dt::Collider2D* other);
};

class Ball : public dt::Component {
    DT_COMPONENT(Ball, dt::Component)
public:
    static void describe(dt::TypeBuilder<Ball>& b);
    // The volume of a bump at that relative speed (m/s): speed / 10 within [0, 1]; below 0.1 the
    // bump is silent.
    static float BumpVolume(float speed);
    void OnCollisionEnter2D(const dt::Collision2D& c);
};

class CloudMove : public dt::Component {
    DT_COMPONENT(CloudMove, dt::Component)
public:
    static void describe(dt::TypeBuilder<CloudMove>& b);

    int _MoveWidth = 4096;                       // local units
    float _MinSpeed = 0.01f, _MaxSpeed = 0.05f;  // local units per second

    float Speed() const { return _Speed; }

protected:
    void start() override;
    void update() override;

private:
    float _Speed = 0;
};

class E_1_Bone : public dt::Component {
    DT_COMPONENT(E_1_Bone, dt::Component)
public:
    static void describe(dt::TypeBuilder<E_1_Bone>& b);
    void OnCollisionEnter2D(const dt::Collision2D& c);
};

class E_2_DinoHead : public dt::Component {
    DT_COMPONENT(E_2_DinoHead, dt::Component)
public:
    static void describe(dt::TypeBuilder<E_2_DinoHead>& b);
    void AE_Dino();
};

class E_2_Tree : public dt::Component {
    DT_COMPONENT(E_2_Tree, dt::Component)
public:
    static void describe(dt::TypeBuilder<E_2_Tree>& b);
    void OnCollisionEnter2D(const dt::Collision2D& c);

private:
    bool _FirstHit = true;
};
