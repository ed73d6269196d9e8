// The tortoise ferry: steering under a finger, drifting, and putting the Dino ashore.
#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "engine/physics/physics.h"
#include "game/play/tortoise.h"
#include "tests/game/water/water_fixture.h"

using namespace dt;

class TortoiseTest : public WaterTest {
protected:
    void SetUp() override {
        WaterTest::SetUp();
        // The tortoise floats at x 3 in water from x -7 to 7 (level y 4); a bank tagged "Land"
        // rises from x 5, 0.8 units off its nose.
        loadLevel(R"({"template": "Prefabs/River/Water", "position": [0, 2.5, 0]},
                     {"template": "Prefabs/River/Tortoise", "position": [3, 4, 0]},
                     {"name": "Bank", "tag": "Land", "position": [6.5, 2.5, 0],
                      "components": [{"type": "BoxCollider2D", "fields": {"size": [3, 5]}}]})", -12);
        stepSeconds(3);
        tortoise = comp<Tortoise>("Tortoise");
        ASSERT_TRUE(tortoise);
    }
    // Seats the Dino on the tortoise as boarding leaves it, and tells the ferry it is aboard.
    void board() {
        GameObject* t = obj("Tortoise");
        dino->SetState(Dino::State::Ferry);
        dino->gameObject()->setParent(t, true);
        dino->transform().setLocalPosition({0, 1.2f, 0});
        dino->getComponent<Rigidbody2D>()->setBodyType(RigidbodyType2D::Kinematic);
        Physics2D::ignoreLayerCollision(Layers::index("Dino"), Layers::index("Tortoise"), true);
        ASSERT_TRUE(Dino::Ferry().onBoarded);
        Dino::Ferry().onBoarded();
        step(2);
    }
    Vec2 tortoiseScreen() { return screenOf(obj("Tortoise")->transform().position()); }
    Tortoise* tortoise = nullptr;
};

TEST_F(TortoiseTest, FingerSteersTowardItsSideUnlessOnTheDinoOrBeforeBoarding) {
    struct Case {
        const char* what;
        bool boarded;
        float dx;          // finger's screen x from the tortoise's
        bool onDino;
        Tortoise::TortoiseState state;
        float facing;
    };
    for (Case c : {Case{"right", true, 80, false, Tortoise::TortoiseState::Walk, 1},
                   Case{"exactly at it", true, 0, false, Tortoise::TortoiseState::Walk, -1},
                   Case{"left", true, -80, false, Tortoise::TortoiseState::Walk, -1},
                   Case{"on the Dino", true, 0, true, Tortoise::TortoiseState::WalkIdle, 1},
                   Case{"before boarding", false, 80, false, Tortoise::TortoiseState::Idle, 1}}) {
        SCOPED_TRACE(c.what);
        if (c.dx != 80 || !c.boarded) {  // every case after the first on a fresh level
            TearDown();
            SetUp();
        }
        if (c.boarded) board();
        EXPECT_EQ(tortoise->State(), c.boarded ? Tortoise::TortoiseState::WalkIdle : Tortoise::TortoiseState::Idle);
        Vec2 at = c.onDino ? screenOf(dino->transform().position()) : tortoiseScreen() + Vec2{c.dx, -60};
        fingers().touchDown(at);
        step(2);
        EXPECT_EQ(tortoise->State(), c.state);
        EXPECT_EQ(tortoise->Facing().x, c.facing);
        EXPECT_EQ(obj("Tortoise")->transform().localScale(), Vec3(c.facing, 1, 1));
        bool swims = c.state == Tortoise::TortoiseState::Walk;
        EXPECT_EQ(playing(Tortoise::kSwimLoop), swims ? 1 : 0);
        if (swims) {
            step(3);
            // Set to 2 each step; the water drag of the step takes a little of it.
            EXPECT_GT(obj("Tortoise")->getComponent<Rigidbody2D>()->velocity().x * c.facing, 1.5f);
        }
        fingers().touchUp();
        step(2);
    }
}

TEST_F(TortoiseTest, OnlyTheFirstFingerLiftingStopsTheSwim) {
    board();
    fingers().touchDown(tortoiseScreen() - Vec2{80, 60}, 0);
    step(2);
    fingers().touchDown(tortoiseScreen() - Vec2{120, 60}, 1);
    step(2);
    fingers().touchUp(1);
    step(2);
    EXPECT_EQ(tortoise->State(), Tortoise::TortoiseState::Walk);
    fingers().touchUp(0);
    step(2);
    EXPECT_EQ(tortoise->State(), Tortoise::TortoiseState::WalkIdle);
    EXPECT_EQ(tortoise->SwimVelocity(), Vec3{});
    EXPECT_EQ(playing(Tortoise::kSwimLoop), 0);
}

TEST_F(TortoiseTest, LandWithinTheFirstSecondKeepsTheDinoAboardTheNextContactPutsItAshore) {
    board();
    // Held toward the bank: it arrives within the first second and pushes on.
    fingers().touchDown(tortoiseScreen() + Vec2{200, -60});
    stepSeconds(0.7);
    EXPECT_LT(tortoise->RideTime(), 1);
    float against = obj("Tortoise")->transform().position().x;
    EXPECT_GT(against, 3.7f);
    step(5);
    EXPECT_NEAR(obj("Tortoise")->transform().position().x, against, 0.05f) << "it pushes against the bank";
    EXPECT_EQ(dino->gameObject()->parent(), obj("Tortoise"));
    EXPECT_EQ(tortoise->State(), Tortoise::TortoiseState::Walk);

    // Back off, then into the bank again with the finger still held.
    fingers().touchUp();
    step(1);
    fingers().touchDown(tortoiseScreen() - Vec2{200, 60});
    stepSeconds(0.6);
    fingers().touchUp();
    step(1);
    fingers().touchDown(tortoiseScreen() + Vec2{200, 60});
    ASSERT_TRUE(stepUntil([&] { return tortoise->State() == Tortoise::TortoiseState::Idle; }, 120));
    EXPECT_NEAR(obj("Tortoise")->transform().position().x, against, 0.1f);
    EXPECT_EQ(dino->gameObject()->parent(), nullptr);
    EXPECT_EQ(dino->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_EQ(dino->GetState(), Dino::State::Stop);
    EXPECT_EQ(tortoise->RideTime(), 0);
    EXPECT_EQ(playing(Tortoise::kSwimLoop), 0);
    EXPECT_FALSE(Physics2D::getIgnoreLayerCollision(Layers::index("Dino"), Layers::index("Tortoise")));
    fingers().touchUp();
}

TEST_F(TortoiseTest, PickingTheDinoUpLeavesTheFerryIdle) {
    board();
    ASSERT_TRUE(Dino::Ferry().onPickedUp);
    Dino::Ferry().onPickedUp();
    EXPECT_EQ(tortoise->State(), Tortoise::TortoiseState::Idle);
    // Gone with its scene: the Dino's hooks no longer reach it.
    destroyImmediate(obj("Tortoise"));
    EXPECT_FALSE(Dino::Ferry().onBoarded);
}
