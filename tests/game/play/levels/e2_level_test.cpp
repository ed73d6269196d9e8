// The river level "e_2" as a child plays it: the real scene through the menu scenarios' fixture
// (off-screen at 320 x 180, the level's own 16:9 layout at a quarter of the pixels; scripted
// fingers; 1/60 s frames), from the level's own start. After every frame of play the Dino must
// lie inside the camera's view and, once settled, stand within 20 degrees of upright (DinoWatch).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "game/play/dino/dino.h"
#include "game/play/items/food.h"
#include "game/play/level/meet.h"
#include "game/play/mechanisms/creatures.h"
#include "game/play/water/tortoise.h"
#include "game/play/water/up_water.h"
#include "tests/game/play/levels/dino_watch.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

constexpr int kW = 320, kH = 180;
// Screen points in the sky, right and left of the Dino wherever the camera follows it.
constexpr Vec2 kRight{kW - 10, kH / 2};
constexpr Vec2 kLeft{10, kH / 2};
// Where the far bank rises out of the river (its surface meets the bank at x 25.6).
constexpr float kFarBankX = 25.6f;

class RiverLevelTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        start("e_2", kW, kH);
        dino = findObjectOfType<Dino>();
        meet = findObjectOfType<Meet>();
        tortoise = findObjectOfType<Tortoise>();
        ASSERT_TRUE(meet && tortoise && dino);
        step(60);             // the Dino settles where the level puts it
        watch.fallSpeed = 2;  // put ashore, it slides down the far bank's foot into the shallows
    }
    Vec3 dinoAt() const { return dino->transform().position(); }

    // Steps until cond holds, at most `seconds`, watching the Dino after every frame; false (with
    // a failure naming what went wrong) when the Dino tilts, leaves the view or cond never holds.
    bool play(const std::function<bool()>& cond, double seconds, const char* what) {
        if (runUntil(cond, seconds)) return true;
        if (watch.ok())
            ADD_FAILURE() << what << " did not happen within " << seconds << " s; the Dino is at " << where();
        return false;
    }
    // The first fault ends the play and is told at once, with the tortoise's part in it.
    void afterFrame() override {
        Dino* d = dino.get();
        if (!d || !watch.ok()) return;
        watch.sample(*d);
        if (!watch.ok()) ADD_FAILURE() << watch.faults() << "; the Dino is at " << where();
    }
    bool goOn() override { return watch.ok() && MenusTest::goOn(); }
    std::string where() const {
        std::ostringstream o;
        if (Dino* d = dino.get())
            o << "(" << dinoAt().x << ", " << dinoAt().y << ") in state " << int(d->GetState()) << ", the tortoise in "
              << int(tortoise->State()) << " at x " << tortoise->transform().position().x;
        return o.str();
    }
    void hold(Vec2 p) { fingers().touchDown(p); }
    void lift() {
        fingers().touchUp();
        step();
        afterFrame();
    }
    // A finger put down on the thing and moved at a child's pace (at most 4 pixels a frame) the
    // way the thing still has to go to reach the world point `to` (the camera may follow the
    // thing, so the finger is steered by what the child sees: the thing and its goal), until
    // `there` holds; then lifted.
    void dragTo(GameObject* thing, const std::function<Vec3()>& to, const std::function<bool()>& there) {
        Vec2 finger = screenOf(thing->transform().position());
        fingers().touchDown(finger);
        step();
        for (int i = 0; i < 300 && !there(); ++i) {
            const Vec2 d = screenOf(to()) - screenOf(thing->transform().position());
            finger += d.length() > 4 ? d * (4 / d.length()) : d;
            fingers().touchMove(finger);
            step();
            afterFrame();
            ASSERT_TRUE(watch.ok());
        }
        EXPECT_TRUE(there()) << "the drag never got there";
        lift();
    }
    bool rideEnded() {
        rode |= tortoise->State() == Tortoise::TortoiseState::Walk;
        return rode && tortoise->State() == Tortoise::TortoiseState::Idle;
    }

    Meet* meet = nullptr;
    Tortoise* tortoise = nullptr;
    DinoWatch watch;
    bool rode = false;
};

TEST_F(RiverLevelTest, AFingerHeldRightSwimsToTheTortoiseRidesItAcrossAndWalksOnToTheFlag) {
    hold(kRight);
    // In the river it swims at the surface (its centre within a unit of it, the surface at
    // y -3), not along the bed 3.4 units down.
    bool swam = false;
    ASSERT_TRUE(play(
        [&] {
            swam |= dino->GetMoveMode() == Dino::MoveMode::Swim && dinoAt().y > -4;
            return dino->GetState() == Dino::State::Ferry;
        },
        15, "boarding by swimming to it"));
    EXPECT_TRUE(swam);
    EXPECT_EQ(dino->Ferry(), tortoise);
    // The finger held through the boarding steers the ferry; the logs on the way are passed.
    ASSERT_TRUE(play([&] { return rideEnded(); }, 20, "the ride to the far bank"));
    EXPECT_GT(tortoise->transform().position().x, 20) << "put ashore in mid-river";
    EXPECT_EQ(dino->gameObject()->parent(), nullptr);
    // Still held: the Dino walks up the far bank and on to the flag.
    ASSERT_TRUE(play([&] { return dinoAt().x > kFarBankX + 1 && dino->GetMoveMode() == Dino::MoveMode::WalkFast; }, 6,
                     "walking out onto the far bank"));
    EXPECT_TRUE(play([&] { return meet->Begun(); }, 20, "the level's end"));
}

TEST_F(RiverLevelTest, TheFountainThrowsTheDinoOntoTheLedgeThenADroppedDinoRidesTheTortoiseAcross) {
    UpWater* fountain = findObjectOfType<UpWater>();
    GameObject* ledge = obj("Ledge");
    GameObject* berry = obj("Ledge Berry");
    ASSERT_TRUE(fountain && ledge && berry);
    const float ledgeX = ledge->transform().position().x;

    // Left into the fountain behind the start: it throws the Dino up onto the berry ledge.
    hold(kLeft);
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::UpWater; }, 8, "the spout"));
    lift();
    ASSERT_TRUE(play(
        [&] { return fountain->State() == UpWater::FountainState::Disable && dino->GetState() == Dino::State::Stop; },
        6, "the landing after the throw"));
    EXPECT_NEAR(dinoAt().x, ledgeX, 0.8f) << "thrown onto the ledge";
    EXPECT_GT(dinoAt().y, ledge->transform().position().y) << "standing on the ledge, not in the basin";

    // The berry up there, dragged to the Dino's mouth: eaten.
    Weak<GameObject> eaten(berry);
    dragTo(
        berry, [&] { return dino->_MousePos.get()->transform().position(); }, [&] { return !eaten.get(); });
    ASSERT_TRUE(play([&] { return !eaten.get(); }, 3, "eating the ledge berry"));

    // Right to the near bank, then picked up and dropped onto the tortoise's back.
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Stop; }, 3, "the end of the meal"));
    hold(kRight);
    ASSERT_TRUE(play([&] { return dinoAt().x > 4; }, 15, "the walk to the river"));
    lift();
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Stop; }, 3, "standing still"));
    const Vec3 above{0, 2.2f, 0};
    dragTo(
        dino->gameObject(), [&] { return tortoise->transform().position() + above; },
        [&] { return std::fabs(dinoAt().x - tortoise->transform().position().x) < 0.4f; });
    ASSERT_TRUE(play([&] { return tortoise->State() == Tortoise::TortoiseState::WalkIdle; }, 6, "boarding by landing"));
    EXPECT_EQ(dino->gameObject()->parent(), tortoise->gameObject());
    const float from = tortoise->transform().position().x;

    hold(kRight);
    ASSERT_TRUE(play([&] { return rideEnded(); }, 20, "the ride to the far bank"));
    EXPECT_GT(tortoise->transform().position().x, from + 6);
    EXPECT_TRUE(play([&] { return meet->Begun(); }, 25, "the level's end"));
    EXPECT_GT(dino->transform().position().x, kFarBankX) << "the walk went on from the far bank";
    lift();
}

// On the far bank the crab walks out past the melon and back: a tap on the melon while the crab
// stands over it still calls the Dino to eat it, and leaves the crab walking.
TEST_F(RiverLevelTest, ATapOnTheMelonUnderTheWalkingCrabFeedsTheDino) {
    Crab* crab = findObjectOfType<Crab>();
    Weak<GameObject> melon(obj("Melon 3"));
    ASSERT_TRUE(crab && melon);
    hold(kRight);
    ASSERT_TRUE(play([&] { return rideEnded() && dinoAt().x > kFarBankX + 2; }, 40, "the ride and the walk ashore"));
    lift();
    ASSERT_TRUE(play(
        [&] {
            return crab->State() == Crab::CrabState::Walk &&
                   std::fabs(crab->transform().position().x - melon->transform().position().x) < 0.3f;
        },
        20, "the crab over the melon"));
    tap(melon.get());
    bool ducked = false;
    EXPECT_TRUE(play(
        [&] {
            ducked |= crab->State() == Crab::CrabState::Hide;
            return !melon;
        },
        8, "eating the melon"));
    EXPECT_FALSE(ducked) << "the tap went to the crab";
}

// Put ashore in the far bank's shallows, the Dino is walked out by a child's uneven walking:
// right for 2 s, left for 1 s, again and again.
TEST_F(RiverLevelTest, PutAshoreInTheShallowsAnUnevenWalkGetsTheDinoOutOfTheRiver) {
    watch.maxTilt = 30;  // turning about at a run on the bank's slope rocks it a little further
    hold(kRight);
    ASSERT_TRUE(play([&] { return rideEnded(); }, 40, "the ride to the far bank"));
    lift();
    ASSERT_LT(dinoAt().x, kFarBankX) << "put ashore in the water";
    auto out = [&] { return dinoAt().x > kFarBankX + 4; };  // well up the far bank
    int cycles = 0;
    for (; cycles < 10 && !out(); ++cycles) {
        hold(kRight);
        runUntil(out, 2);
        lift();
        if (out()) break;
        hold(kLeft);
        runUntil([] { return false; }, 1);
        lift();
    }
    EXPECT_TRUE(out()) << "still in the river after " << cycles << " rounds; the Dino is at " << where();
    EXPECT_TRUE(watch.ok());
}

}  // namespace
