// The cake machine: the make and feed presses, cakes dragged away, and the limit of eight cakes
// lying about.
#include <gtest/gtest.h>

#include "engine/render/renderers.h"
#include "engine/ui/event_listener.h"
#include "game/play/items/food.h"
#include "game/play/mechanisms/dan_gao.h"
#include "tests/support/mechanism_fixture.h"

using namespace dt;

namespace {
// Drives a cake machine through its button and checks what each press does to the machine's cake
// list, its waiting cake and the Dino. The same button has two uses: it makes a cake when none is
// waiting, and feeds the waiting cake to the Dino once that cake is ready. Eating a cake or
// dragging it away ends its wait, so the tests move between those states by pressing, stepping
// frames and dropping. Steps are sixtieths of a second, and the waits are chosen to land just
// before or just after a delay.
class DanGaoTest : public MechanismTest {
protected:
    void SetUp() override {
        MechanismTest::SetUp();
        loadLevel(R"({"template": "Prefabs/Winter/CakeMachine", "position": [3, 2, 0]})", -5);
        machine = comp<DanGao>("Cake Machine");
        ASSERT_TRUE(machine);
        button = obj("Play Button");
    }
    void press() {
        // Both calls go straight to the listener with no frame between them, so the press takes
        // effect before the next line of the test. A tap through fingers() needs steps afterwards.
        button->getComponent<UIEventListener>()->OnPress(true);
        button->getComponent<UIEventListener>()->OnPress(false);
    }
    // The child drags the waiting cake away and lets it go at x.
    void dropWaitingAt(float x) {
        Food* cake = machine->WaitingCake();
        ASSERT_TRUE(cake);
        cake->transform().setPosition({x, 1.5f, 0});
        cake->OnDragEnd();
    }
    static int order(const Food* f) { return f->getComponent<SpriteRenderer>()->orderInLayer; }
    DanGao* machine = nullptr;
    GameObject* button = nullptr;
};
}  // namespace

TEST_F(DanGaoTest, APressMakesOneCakeAndTheNextPressFeedsItToTheDino) {
    fingers().tap(screenOf(button));
    step(2);
    ASSERT_EQ(machine->Cakes().size(), 1u);
    // The weak reference turns false when the cake is destroyed, which is how the test later sees
    // that it was eaten.
    Weak<Food> made(machine->WaitingCake());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->gameObject()->parent(), machine->gameObject());
    EXPECT_EQ(made->_FoodType, Food::FoodType::Cake);
    EXPECT_NEAR(made->transform().position().x, obj("Outlet")->transform().position().x, 0.2f);
    EXPECT_EQ(sounds("make_cake"), 1);
    press();  // within the first second: ignored
    step(30);
    EXPECT_EQ(machine->Cakes().size(), 1u);
    press();
    EXPECT_EQ(dino->GetState(), Dino::State::Stop) << "no feeding before the cake is ready";
    // 2 + 30 + 32 makes 64 frames since the tap, just past the one second a cake needs to get
    // ready.
    step(32);
    EXPECT_EQ(order(made.get()), 25) << "ready";

    dino->SetState(Dino::State::Eat);
    press();
    EXPECT_EQ(dino->GetState(), Dino::State::Eat) << "a busy Dino is not called";
    dino->SetState(Dino::State::Stop);
    fingers().tap(screenOf(button));
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::AutoWalk; }, 10)) << "fed by the second press";
    ASSERT_TRUE(stepUntil([&] { return !made; }, 900)) << "eaten";
    EXPECT_TRUE(machine->Cakes().empty()) << "an eaten cake leaves the list";
    EXPECT_FALSE(machine->WaitingCake());

    // The button makes again 3 s after the cake flew into the mouth, not before.
    step(60);
    press();
    EXPECT_TRUE(machine->Cakes().empty());
    // 60 + 150 frames is 3.5 s after the cake was eaten, past the 3 s pause; the press after only
    // 60 frames had to be ignored.
    step(150);
    press();
    EXPECT_EQ(machine->Cakes().size(), 1u);
}

TEST_F(DanGaoTest, ACakeDraggedAwayBeforeItIsReadyStillGetsItsOrderAndTheButtonMakesAgain) {
    press();
    Weak<Food> first(machine->WaitingCake());
    step(10);
    dropWaitingAt(-2);
    EXPECT_FALSE(machine->WaitingCake());
    // 10 + 55 frames is 65, so the one-second mark passes after the drop. The cake must get its
    // order although it is no longer the waiting one.
    step(55);
    EXPECT_EQ(order(first.get()), 25);
    press();
    EXPECT_EQ(machine->Cakes().size(), 2u) << "makes the next cake";
}

TEST_F(DanGaoTest, DroppingANinthCakeShrinksAwayTheOldestOnly) {
    std::vector<Weak<Food>> made;
    for (int i = 0; i < 9; ++i) {
        press();
        made.emplace_back(machine->WaitingCake());
        // 65 frames take each cake past its first second, and the drop then frees the button to
        // make the next one.
        step(65);
        // The cakes land 1.5 apart, from -14 for the first to -2 for the ninth.
        dropWaitingAt(-14.0f + 1.5f * static_cast<float>(i));
        step(2);
    }
    // The oldest cake leaves the list at once but its object lives on while it shrinks, so the
    // count is already 8 while made[0] still exists.
    EXPECT_EQ(machine->Cakes().size(), 8u);
    ASSERT_TRUE(made[0]);
    EXPECT_LT(made[0]->transform().localScale().x, 0.9f) << "shrinking";
    step(20);
    EXPECT_FALSE(made[0]) << "gone 0.3 s after the drop";
    for (size_t i = 1; i < made.size(); ++i) EXPECT_TRUE(made[i]);

    // An older cake dropped again is not the waiting one: nothing goes.
    made[1]->OnDragEnd();
    // Half a second is longer than the 0.3 s shrink, so a cake removed by mistake would be gone by
    // now.
    step(30);
    EXPECT_TRUE(made[1]);
    EXPECT_EQ(machine->Cakes().size(), 8u);
}

TEST_F(DanGaoTest, AnOlderCakeEatenWhileANewOneWaitsLeavesTheButtonFeeding) {
    press();
    step(65);
    Weak<Food> old(machine->WaitingCake());
    dropWaitingAt(-2);
    step(5);
    press();
    Weak<Food> waiting(machine->WaitingCake());
    ASSERT_TRUE(waiting);
    step(65);  // ready: the button feeds
    // Two cakes exist here, and the eaten one is not the waiting one. Its 3 s pause ends while the
    // other still waits; if that put the button back to making, the last press would not call the
    // Dino.
    old->EatNow();
    ASSERT_TRUE(stepUntil([&] { return !old; }, 60));
    placeDino(-5);
    step(4 * 60);  // past the re-arm of the eaten cake
    press();
    EXPECT_EQ(dino->GetState(), Dino::State::AutoWalk) << "the waiting cake can still be fed";
}
