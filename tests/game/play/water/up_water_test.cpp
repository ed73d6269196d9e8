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

// A fountain in a shallow pool: the Dino walks in, stops and stands splashing; thrown up out of
// the water it splashes no more.
TEST_F(FountainTest, ThrownOutOfTheWaterTheDinoStopsSplashing) {
    loadLevel(R"({"template": "Prefabs/River/Water", "position": [0, 0.6, 0],
                  "components": [{"type": "Water", "fields": {"m_Size": [12, 1.2]}}]},
                 {"template": "Prefabs/River/Fountain", "position": [0, 0, 0]})",
              -3);
    fountain = comp<UpWater>("Jet");
    ASSERT_TRUE(fountain);
    fountain->m_Delay = 3;  // time to walk onto the jet and stand there before the spout
    fingers().touchDown(screenOf(Vec3{6, 5, 0}));
    ASSERT_TRUE(stepUntil([&] { return dino->transform().position().x > -0.2f; }, 240));
    ASSERT_EQ(fountain->State(), UpWater::FountainState::Anim);
    fingers().touchUp();
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 60));
    ASSERT_EQ(dino->GetMoveMode(), Dino::MoveMode::Swim);
    EXPECT_EQ(playing("water_splash_loop2"), 1) << "standing in the water";
    ASSERT_TRUE(stepUntil([&] { return dino->transform().position().y > 2.5f; }, 120)) << "never thrown up";
    EXPECT_EQ(dino->GetState(), Dino::State::UpWater);
    EXPECT_EQ(playing("water_splash_loop2"), 0) << "out of the water";
}

// Thrown up on its way to a melon, or while eating it: what would have given the control back
// (the arrival, the meal's end) never comes, and the Dino lands free for a finger.
TEST_F(FountainTest, ThrownUpOnItsWayToFoodOrEatingTheDinoLandsFree) {
    struct Case {
        float melonX;  // its stand point 3.5 units to the left: beyond the jet, or on it
        Dino::State thrownIn;
    };
    for (const Case c : {Case{6, Dino::State::AutoWalk}, Case{3.5f, Dino::State::Eat}}) {
        SCOPED_TRACE(c.melonX);
        restart();
        loadLevel(R"({"template": "Prefabs/River/Fountain", "position": [0, 0, 0]},
                     {"template": "Prefabs/Food/Melon", "name": "Melon", "position": [)" +
                      std::to_string(c.melonX) + R"(, 0.5, 0]})",
                  -6);
        stepSeconds(1);
        fingers().tap(screenOf(obj("Melon")));
        Dino::State before = Dino::State::Stop;
        ASSERT_TRUE(stepUntil(
            [&] {
                if (dino->GetState() == Dino::State::UpWater) return true;
                before = dino->GetState();
                return false;
            },
            240))
            << "never thrown";
        EXPECT_EQ(before, c.thrownIn);
        ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 300)) << "never landed";
        EXPECT_FALSE(dino->ControlLocked());
        fingers().touchDown(screenOf(Vec3{-10, 5, 0}));
        step(5);
        EXPECT_EQ(dino->GetState(), Dino::State::Walk) << "a finger walks it";
        fingers().touchUp();
    }
}
