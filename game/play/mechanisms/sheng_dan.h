// The decorated tree and its edible ornaments.
//
// ShengDanShu swings one of its ornaments every second, never the same one twice in a row
// while it has more than one. ShengDan is a food item (Food's feeding protocol) hanging on the
// tree: its first press swings it with a bubble sound, makes its collider solid and takes it
// out of the tree's swinging; 2 s later it counts as released, and only from then on does a tap
// call a standing Dino (a walking one is called at once). Let go over land it is bounced up.
//
// The tree keeps its ornaments by handle: one eaten without ever being pressed (a red-ball
// neighbour) is skipped. The repeater is bound to the tree's object, delayed calls to the
// ornament. Main thread only.
#pragma once

#include <vector>

#include "game/play/items/food.h"

class ShengDan;

class ShengDanShu : public dt::Component {
    DT_COMPONENT(ShengDanShu, dt::Component)
public:
    static constexpr float kSwingInterval = 1;
    static void describe(dt::TypeBuilder<ShengDanShu>&) {}

    void RemoveItem(ShengDan* item);
    // One swing of the schedule (run every second by the repeater).
    void SwingStep();
    size_t ItemCount() const { return m_Items.size(); }

protected:
    void start() override;

private:
    std::vector<dt::Weak<ShengDan>> m_Items;
    dt::Weak<ShengDan> m_Last;  // the ornament swung last
    int m_LastIndex = -1;
};

class ShengDan : public Food {
    DT_COMPONENT(ShengDan, Food)
public:
    using FoodType = Food::FoodType;
    static constexpr float kReleaseSeconds = 2;
    static constexpr float kDropImpulse = 25;
    static void describe(dt::TypeBuilder<ShengDan>&) {}

    // Plays "Swing" from its start.
    void PlaySwing();
    void OnPress(bool pressed) override;
    void OnDragEnd() override;
    bool Released() const { return m_Released; }

protected:
    void start() override;
    bool tapAccepted(Dino::State s) const override;
    bool removesCakeFromMachine() const override { return false; }

private:
    bool m_Released = false;
    bool m_ColliderRestorable = true;
    dt::Weak<ShengDanShu> m_Tree;
};
