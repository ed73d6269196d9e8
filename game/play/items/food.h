// Food items: what the Dino eats.
//
// Tapping an item sends the Dino to a stand point 3.5 units to its left or right (the side the
// Dino comes from); there it eats the item, which flies into the mouth, shrinks and is gone
// 0.5 s later. Dragging the item to the Dino's hand-off point (DragObject) makes the Dino eat
// it at once; it is gone 0.4 s later. An item dropped onto ground tagged "Land" is bounced up
// off it. Once an item is being eaten it ignores further taps, presses, releases and drag ends.
//
//   Food    plain food (also cakes and the stone pile's reward); RedBall takes its siblings
//           within 1.0 unit along when eaten by a tap.
//   GuanMu  a fruit in a bush (its parent object, which may carry a looping scale tween).
//   Apple   a fruit hanging from a branch by a HingeJoint2D; it comes loose on its first press
//           and only counts as released (tappable while the Dino stands) 2 s later.
//
// Cakes tell their cake machine by messages sent upwards from the item's parent:
// "RemoveCake" and "OnCakeDropped" (argument: the item's object), and "OnCakeEaten" to the
// parent; none needs a receiver.
//
// Delayed calls are bound to the item and routines run on it, so all of them end silently once
// the item is destroyed. Main thread only.
#pragma once

#include "engine/core/routine.h"
#include "game/play/dino/dino.h"
#include "game/play/items/drag_object.h"

namespace dt {
struct Collision2D;
}

class Food : public DragObject {
    DT_COMPONENT(Food, DragObject)
public:
    enum class FoodType { Default = 0, RedBall = 1, Cake = 2, GuanMu = 3, Apple = 4 };
    static void describe(dt::TypeBuilder<Food>& b);

    FoodType _FoodType = FoodType::Default;

    // The click handler, subscribed on the first frame.
    virtual void OnTap();
    // Sends the Dino to the near stand point; there it eats this item.
    void CallDinoToEat();
    // The Dino eats this item where it is: it flies to the mouth 0.3 s later, gone after 0.5 s.
    virtual void EatNow();
    // RedBall only: siblings within 1.0 unit get "EatNow" (they do not pass it on).
    void EatNeighbours();
    virtual void FlyToMouth();
    // Dragged to the mouth: eaten at once, gone after 0.4 s.
    virtual void EatAtMouth();
    virtual void OnDragEnd();
    void OnCollisionEnter2D(const dt::Collision2D& c);

    bool Eating() const { return m_Eating; }
    dt::Vec3 LeftStand() const { return m_LeftStand; }
    dt::Vec3 RightStand() const { return m_RightStand; }

protected:
    void start() override;
    virtual bool tapAccepted(Dino::State s) const;
    // GuanMu and Apple: the rotation stays frozen until something lets it go.
    virtual bool freezesRotation() const { return false; }
    // GuanMu: eaten items also leave the simulation.
    virtual bool leavesSimulationWhenEaten() const { return false; }
    // Only plain food leaves the cake machine's list when eaten.
    virtual bool removesCakeFromMachine() const { return true; }
    void eatInFlight(float seconds);
    void tellCakeEaten();
    void bounceLater(float seconds, int orderChange, bool colliderOn);
    static std::vector<dt::Collider2D*> landUnder(dt::Vec3 position);

    float m_StandOffset = 3.5f;
    dt::Vec3 m_LeftStand, m_RightStand;
    bool m_Eating = false;
};

class GuanMu : public Food {
    DT_COMPONENT(GuanMu, Food)
public:
    using FoodType = Food::FoodType;
    static void describe(dt::TypeBuilder<GuanMu>& b);

    int _Force = 25;  // upward impulse when dropped on land

    void OnTap() override;
    void OnDragStart();
    void EatNow() override;
    void OnDragEnd() override;

protected:
    bool freezesRotation() const override { return true; }
    bool leavesSimulationWhenEaten() const override { return true; }
    bool removesCakeFromMachine() const override { return false; }

    bool m_ColliderRestorable = true;
};

class Apple : public Food {
    DT_COMPONENT(Apple, Food)
public:
    using FoodType = Food::FoodType;
    static void describe(dt::TypeBuilder<Apple>& b);

    void OnPress(bool pressed) override;
    void OnDragEnd() override;
    bool Released() const { return m_Released; }

protected:
    bool tapAccepted(Dino::State s) const override;
    bool freezesRotation() const override { return true; }
    bool removesCakeFromMachine() const override { return false; }
    void removeHinge();
    dt::Routine popOut();

    bool m_ColliderRestorable = true;
    bool m_Released = false;
};

DT_ENUM_NAMES(Food::FoodType, {{"Default", Food::FoodType::Default},
                               {"RedBall", Food::FoodType::RedBall},
                               {"Cake", Food::FoodType::Cake},
                               {"GuanMu", Food::FoodType::GuanMu},
                               {"Apple", Food::FoodType::Apple}})
