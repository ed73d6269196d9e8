// The fountain: arming, the spout that throws the Dino up, letting it fall, re-arming.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "game/play/water/up_water.h"
#include "tests/game/play/water/water_fixture.h"

using namespace dt;

class FountainTest : public WaterTest {
protected:
    void SetUp() override {
        WaterTest::SetUp();
        loadLevel(R"({"template": "Prefabs/River/Fountain", "position": [0, 0, 0]})", -6);
        fountain = comp<UpWater>("Jet");
        ASSERT_TRUE(fountain);
    }
    // Drops the Dino at x; 0 is inside the fountain's trigger, -6 well outside.
    void dinoTo(float x) {
        dino->transform().setPosition({x, 1, 0});
        step(3);
    }
    UpWater* fountain = nullptr;
};

TEST_F(FountainTest, SpoutsAfterTheDelayThenLetsTheDinoFallAndRearmsAfterItLeft) {
    EXPECT_FALSE(obj("Jet")->getComponent<Animator>()->enabled());
    dinoTo(0);
    EXPECT_EQ(fountain->State(), UpWater::FountainState::Anim);
    EXPECT_NE(dino->GetState(), Dino::State::UpWater);
    stepSeconds(0.45);
    EXPECT_EQ(dino->GetState(), Dino::State::UpWater);
    EXPECT_TRUE(obj("Jet")->getComponent<Animator>()->enabled());
    EXPECT_EQ(playing(UpWater::kSpoutSound), 1);
    stepSeconds(1);
    EXPECT_GT(dino->transform().position().y, 2.5f) << "the jet lifts the Dino";

    ASSERT_TRUE(stepUntil([&] { return fountain->State() == UpWater::FountainState::Disable; }, 240));
    EXPECT_EQ(dino->GetState(), Dino::State::FallDown);
    EXPECT_FALSE(obj("Jet")->getComponent<Animator>()->enabled());

    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 240));
    dinoTo(-6);
    stepSeconds(0.8);
    EXPECT_EQ(fountain->State(), UpWater::FountainState::Disable);
    stepSeconds(0.3);
    EXPECT_EQ(fountain->State(), UpWater::FountainState::Wait);
}

TEST_F(FountainTest, ReenteringWithinTheDelaySpoutsOnce) {
    dinoTo(0);
    dinoTo(-6);
    dinoTo(0);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::UpWater; }, 60));
    dino->SetState(Dino::State::Stop);
    stepSeconds(0.5);
    EXPECT_EQ(dino->GetState(), Dino::State::Stop);
}

TEST_F(FountainTest, ADinoNoLongerUpIsNotMadeToFall) {
    dinoTo(0);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::UpWater; }, 60));
    dino->SetState(Dino::State::Stop);  // taken off the jet, as a drag would
    ASSERT_TRUE(stepUntil([&] { return fountain->State() == UpWater::FountainState::Disable; }, 240));
    EXPECT_EQ(dino->GetState(), Dino::State::Stop);
}

TEST_F(FountainTest, LeavingWhileSpoutingDoesNotRearm) {
    dinoTo(0);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::UpWater; }, 60));
    dinoTo(-6);
    ASSERT_TRUE(stepUntil([&] { return fountain->State() == UpWater::FountainState::Disable; }, 240));
    stepSeconds(2);
    EXPECT_EQ(fountain->State(), UpWater::FountainState::Disable);
    // In and out again after the spout: armed one second later.
    dinoTo(0);
    dinoTo(-6);
    stepSeconds(1.1);
    EXPECT_EQ(fountain->State(), UpWater::FountainState::Wait);
}
