// The tortoise ferry: steering under a finger, drifting, and putting the Dino ashore.
#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "engine/physics/physics.h"
#include "game/play/water/tortoise.h"
#include "tests/game/play/water/water_fixture.h"

using namespace dt;

class TortoiseTest : public WaterTest {
protected:
    void SetUp() override {
        WaterTest::SetUp();
        // The tortoise floats at x 3 in water from x -6 to 6 (level y 4); a bank tagged "Land"
        // rises from x 5, 0.8 units off its nose. The Dino stands on the ground at x -8.
        loadLevel(R"({"template": "Prefabs/River/Water", "position": [0, 2.5, 0]},
                     {"template": "Prefabs/River/Tortoise", "position": [3, 4, 0]},
                     {"name": "Bank", "tag": "Land", "position": [6.5, 2.5, 0],
                      "components": [{"type": "BoxCollider2D", "fields": {"size": [3, 5]}}]})",
                  -8);
        stepSeconds(3);
        tortoise = comp<Tortoise>("Tortoise");
        ASSERT_TRUE(tortoise);
    }
    // Picks the Dino up and drops it onto the tortoise's back, as a finger does; it boards by
    // landing and the tortoise waits for a finger.
    void board() {
        GameObject* t = obj("Tortoise");
        Vec2 finger = screenOf(dino->gameObject());
        fingers().touchDown(finger);
        step();
        // Up first, then across to above its back.
        const Vec2 to = screenOf(t->transform().position() + Vec3{0, 2.2f, 0});
        const Vec2 up{finger.x, to.y};
        for (int i = 1; i <= 30; ++i) {
            fingers().touchMove(i <= 15 ? finger + (up - finger) * (i / 15.0f) : up + (to - up) * ((i - 15) / 15.0f));
            step();
        }
        fingers().touchUp();
        ASSERT_TRUE(stepUntil([&] { return tortoise->State() == Tortoise::TortoiseState::WalkIdle; }, 240))
            << "the Dino never boarded";
        ASSERT_EQ(dino->gameObject()->parent(), t);
        ASSERT_EQ(dino->Ferry(), tortoise);
        step(2);
    }
    Vec2 tortoiseScreen() { return screenOf(obj("Tortoise")->transform().position()); }
    Tortoise* tortoise = nullptr;
};

TEST_F(TortoiseTest, FingerSteersTowardItsSideUnlessOnTheDinoOrBeforeBoarding) {
    struct Case {
        const char* what;
        bool boarded;
        float dx;  // finger's screen x from the tortoise's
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
        if (c.dx != 80 || !c.boarded) restart();  // every case after the first on a fresh level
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
    // Picked off its back again: detached, the ferry Idle, the two colliding again.
    const Vec2 at = screenOf(dino->gameObject());
    fingers().touchDown(at);
    step();
    for (int i = 1; i <= 10; ++i) {
        fingers().touchMove(at + Vec2{0, 8.0f * i});
        step();
    }
    EXPECT_EQ(dino->GetState(), Dino::State::Drag);
    EXPECT_EQ(dino->gameObject()->parent(), nullptr);
    EXPECT_EQ(tortoise->State(), Tortoise::TortoiseState::Idle);
    EXPECT_EQ(dino->Ferry(), nullptr);
    EXPECT_FALSE(Physics2D::getIgnoreLayerCollision(Layers::index("Dino"), Layers::index("Tortoise")));
    fingers().touchUp();
    step(2);
}

// Two tortoises: the one the Dino boards carries it, the other never hears of the ride, and
// destroying the other takes nothing from the ride.
TEST_F(TortoiseTest, OnlyTheTortoiseBoardedIsTold) {
    loadLevel(R"({"template": "Prefabs/River/Water", "position": [0, 2.5, 0]},
                 {"template": "Prefabs/River/Tortoise", "position": [3, 4, 0]},
                 {"template": "Prefabs/River/Tortoise", "name": "Other", "position": [-4.5, 4, 0]})",
              -8);
    stepSeconds(2);
    tortoise = comp<Tortoise>("Tortoise");
    Tortoise* other = comp<Tortoise>("Other");
    ASSERT_TRUE(tortoise && other);
    board();
    EXPECT_EQ(other->State(), Tortoise::TortoiseState::Idle);
    destroyImmediate(obj("Other"));
    fingers().touchDown(tortoiseScreen() - Vec2{200, 60});
    step(2);
    EXPECT_EQ(tortoise->State(), Tortoise::TortoiseState::Walk);
    fingers().touchUp();
    step(2);
}

// Put ashore with no finger down, the Dino stands on the tortoise at the bank: no walking or
// wading loop sounds while it stands there.
TEST_F(TortoiseTest, SetAshoreWithNoFingerDownTheDinoStandsSilent) {
    board();
    stepSeconds(1);  // the ride's first second: land does not unload yet
    // A push toward the bank, then the finger lifts and the tortoise drifts in.
    fingers().touchDown(tortoiseScreen() + Vec2{200, -60});
    step(15);
    fingers().touchUp();
    ASSERT_TRUE(stepUntil([&] { return tortoise->State() == Tortoise::TortoiseState::Idle; }, 240))
        << "the tortoise never put the Dino ashore";
    int looped = 0, standing = 0;
    for (int i = 0; i < 120; ++i) {
        step();
        if (dino->GetState() != Dino::State::Stop) continue;
        ++standing;
        if (playing("water_splash_loop") + playing("dino_walking_loop") > 0) ++looped;
    }
    EXPECT_GT(standing, 100);
    EXPECT_EQ(looped, 0) << "frames of a walk loop while it stood";
}

// Pressed down onto its back and let go there: no contact begins after the drag, and the Dino
// boards all the same.
TEST_F(TortoiseTest, LetGoLyingOnItsBackTheDinoBoards) {
    GameObject* t = obj("Tortoise");
    const Vec2 at = screenOf(dino->gameObject());
    const Vec2 over = screenOf(t->transform().position() + Vec3{0, 2.2f, 0});
    const Vec2 up{at.x, over.y}, onto = screenOf(t->transform().position() + Vec3{0, 0.6f, 0});
    step(fingerAlong({at, up, over, onto}, 20) + 10);
    ASSERT_EQ(dino->GetState(), Dino::State::Drag);
    fingers().touchUp();
    ASSERT_TRUE(stepUntil([&] { return tortoise->State() == Tortoise::TortoiseState::WalkIdle; }, 240))
        << "never boarded; the Dino in state " << int(dino->GetState());
    EXPECT_EQ(dino->gameObject()->parent(), t);
}
