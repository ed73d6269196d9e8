// The hills level "e_3" played from its start at 1280 x 720 with the fingers of children who
// found its traps: carried, dropped, walked back and held on, the Dino always gets on toward the
// flag. Some plays are input scripts in the game's own format (as `dinotrek --input` reads them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/play/hills/car.h"
#include "game/play/hills/double_door.h"
#include "game/play/level/meet.h"
#include "game/play/mechanisms/stones.h"
#include "game/play/ropes/use_line_renderer.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

class HillsPlayTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        UseLineRenderer::brokenChainsHolderCreated = false;
        start("e_3", 1280, 720);
        dino = findObjectOfType<Dino>();
        car = findObjectOfType<Car>();
        meet = findObjectOfType<Meet>();
        ASSERT_TRUE(dino && car && meet);
    }
    void TearDown() override {
        UseLineRenderer::brokenChainsHolderCreated = false;
        MenusTest::TearDown();
    }
    // Queues the lines of an input script, frame numbers counted from now.
    void script(const std::string& text) { ASSERT_TRUE(loadInputScript(text, "hills play", fingers())); }
    // Steps until cond holds or the seconds pass; `each` runs after every frame.
    bool play(const std::function<bool()>& cond, double seconds, const std::function<void()>& each = {}) {
        return runUntil(
            [&] {
                if (each) each();
                return cond();
            },
            seconds);
    }
    float dinoX() const { return dino->transform().position().x; }
    bool aboard() const { return dino->gameObject()->parent() == car->gameObject(); }
    bool letGo() const { return !dino->ControlLocked() && !dino->gameObject()->parent(); }
    std::string where() const {
        const Vec3 p = dino->transform().position();
        return "the Dino at " + std::to_string(p.x) + ", " + std::to_string(p.y) + " tilted " +
               std::to_string(dino->transform().angle()) + " in state " + std::to_string(int(dino->GetState())) +
               (dino->ControlLocked() ? ", locked" : "") + "; the cart in state " + std::to_string(int(car->State()));
    }
    // Degrees from upright, -180 to 180.
    static float tilt(const GameObject* g) { return mathf::deltaAngle(0, g->transform().angle()); }

    Car* car = nullptr;
    Meet* meet = nullptr;
};

// A walk to the chain bridge, a drop onto it from high that breaks it, the Dino carried about
// over the gap and dropped in it, and a finger held on the right for 25 s.
constexpr const char* kBrokenBridge = R"(
30   hold 1100 300 1890
2061 drag 640 252 1020 596 40
2300 drag 640 252 640 700 30
2400 drag 640 400 900 700 20
2500 hold 1100 300 1500
)";

// The link draws where its holder's line has a point at its position.
bool drawnByItsLine(const GameObject* link) {
    const GameObject* holder = link->parent();
    const UseLineRenderer* rope = holder ? holder->getComponent<UseLineRenderer>() : nullptr;
    const LineRenderer* line = rope ? rope->Line() : nullptr;
    if (!line || !line->isActiveAndEnabled() || line->positionCount() < 2) return false;
    for (int k = 0; k < line->positionCount(); ++k)
        if (Vec3::distance(line->position(k), link->transform().position()) < 1e-3f) return true;
    return false;
}

}  // namespace

TEST_F(HillsPlayTest, WhatIsLeftOfABrokenChainBridgeLiesOutOfTheDinosWayAndWhatCollidesIsDrawn) {
    std::vector<Weak<GameObject>> links;
    for (auto& l : obj("Chain")->children()) links.push_back(l.get());
    ASSERT_EQ(links.size(), 13u);
    const int dinoLayer = dino->gameObject()->layer();
    bool broken = false;
    std::string inTheWay, undrawn;
    script(kBrokenBridge);
    play([&] { return meet->Begun(); }, 3800 / 60.0,
         [&] {
             broken = broken || obj("new part");
             if (!broken) return;
             for (auto& w : links) {
                 const GameObject* l = w.get();
                 const Collider2D* c = l ? l->getComponent<Collider2D>() : nullptr;
                 if (!c || !c->isActiveAndEnabled() || c->isTrigger()) continue;
                 if (!Physics2D::getIgnoreLayerCollision(dinoLayer, l->layer()) && inTheWay.empty())
                     inTheWay = l->name() + " at x " + std::to_string(l->transform().position().x);
                 if (!drawnByItsLine(l) && undrawn.empty()) undrawn = l->name();
             }
         });
    ASSERT_TRUE(broken) << "the drop from high breaks the bridge";
    EXPECT_EQ(inTheWay, "") << "a piece of the broken bridge the Dino bumps into";
    EXPECT_EQ(undrawn, "") << "a link that collides but is not drawn";
    EXPECT_TRUE(meet->Begun()) << "the held finger walks it on to the flag; " << where();
}

TEST_F(HillsPlayTest, ACartWedgedOnTheTrackByAMelonLetsItsDinoGo) {
    // The melon dragged onto the slope, the Dino walked in, a finger held on the right after it.
    script(R"(
61  drag 718 217 1240 257 40
220 hold 1100 500 200
481 drag 402 217 1251 210 40
620 hold 1100 500 600
)");
    ASSERT_TRUE(play([&] { return car->State() == Car::CarState::UpToDown; }, 14)) << where();
    // Once it has stood still for a while it parks where it stands and lets the Dino go.
    ASSERT_TRUE(play([&] { return car->State() == Car::CarState::Down; }, 8)) << where();
    EXPECT_LT(car->transform().position().x, 20) << "stopped on the slope, short of the lower stop";
    ASSERT_TRUE(play([&] { return letGo(); }, Car::kWaitSeconds + 0.1)) << where();
    const float x = dinoX();
    step(90);
    EXPECT_GT(dinoX(), x + 3) << "the held finger walks it on down the slope; " << where();
    // Walked back up into the parked cart, it rides up to the upper stop.
    step(540);  // the held finger lifts
    fingers().touchDown({30, 360});
    EXPECT_TRUE(play([&] { return car->State() == Car::CarState::DownToUpPre; }, 8)) << where();
    fingers().touchUp();
    EXPECT_TRUE(play([&] { return car->State() == Car::CarState::Up; }, 8)) << where();
}

namespace {
// A short walk toward the cart, then the Dino carried over the cart and let go in it.
constexpr const char* kDropInCart = R"(
30  hold 1100 300 200
340 drag 640 252 1000 320 40
)";
}  // namespace

TEST_F(HillsPlayTest, ADinoDroppedInTheCartRidesUprightInItAndStandsUprightWhenLetOut) {
    script(kDropInCart);
    ASSERT_TRUE(play([&] { return car->State() == Car::CarState::UpToDownPre; }, 8)) << where();
    float worstLean = 0, worstOffset = 0;
    ASSERT_TRUE(play([&] { return letGo(); }, 12,
                     [&] {
                         if (!aboard() || car->State() == Car::CarState::UpToDownPre) return;
                         const float lean = mathf::deltaAngle(car->transform().angle(), dino->transform().angle());
                         if (std::fabs(lean) > std::fabs(worstLean)) worstLean = lean;
                         worstOffset = std::max(worstOffset, std::fabs(dino->transform().localPosition().x));
                     }))
        << where();
    EXPECT_EQ(car->State(), Car::CarState::Down);
    EXPECT_LT(std::fabs(worstLean), 5) << "degrees it leaned in the cart while riding";
    EXPECT_LT(worstOffset, 0.8f) << "how far from the middle of the cart it rode";
    step(60);
    EXPECT_LT(std::fabs(tilt(dino->gameObject())), 5) << "let out, it stands on its feet; " << where();
}

TEST_F(HillsPlayTest, ADinoCarriedBehindTheParkedCartAtTheLowerStopWalksOverIt) {
    script(kDropInCart);
    ASSERT_TRUE(play([&] { return car->State() == Car::CarState::Down && letGo(); }, 15)) << where();
    // Picked up out of the cart, carried to the left and set down behind it, then a finger held
    // on the right.
    const Vec3 cart = car->transform().position();
    const Vec2 from = screenOf(dino->transform().position());
    const Vec2 up = from + Vec2{0, 150}, left = from + Vec2{-420, 150}, down = from + Vec2{-420, 0};
    ScriptedInput& f = fingers();
    f.touchDown(from);
    int at = 1;
    for (auto [a, b] : {std::pair{from, up}, {up, left}, {left, down}})
        for (int i = 1; i <= 15; ++i, ++at) f.touchMove(a + (b - a) * (i / 15.0f), 0, at);
    f.touchUp(0, at);
    step(at + 1);
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Stop; }, 3)) << where();
    ASSERT_LT(dinoX(), cart.x - 3) << "set down behind the cart";
    fingers().touchDown({1250, 650});
    EXPECT_TRUE(play([&] { return dinoX() > cart.x + 3; }, 6)) << "walked against the cart; " << where();
    fingers().touchUp();
}

TEST_F(HillsPlayTest, TappedFromTheLeftTheStonePileCallsTheDinoToAJumpThatLandsIt) {
    Stones* pile = findObjectOfType<Stones>();
    DoubleDoor* doors = findObjectOfType<DoubleDoor>();
    ASSERT_TRUE(pile && doors);
    const float pileX = pile->transform().position().x;
    // A Dino that jumps from within the doorway is pressed down by the open doors (gravity 3) and
    // never lands from the jump: the jumping place and the way to the pile lie clear of them.
    const Rect doorway = doors->getComponent<Collider2D>()->bounds();
    EXPECT_TRUE(doorway.x + doorway.w < pile->StandLeft().x - 1 || doorway.x > pileX)
        << "the doorway spans x " << doorway.x << " to " << doorway.x + doorway.w << ", the jump from "
        << pile->StandLeft().x;
    // A finger held on the right walks it into the cart, through the ride and on, and lifts just
    // short of the pile: called from there the Dino walks back to its jumping place.
    fingers().touchDown({1250, 650});
    ASSERT_TRUE(play([&] { return dinoX() > pileX - 6; }, 60)) << where();
    fingers().touchUp();
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Stop; }, 4)) << where();
    ASSERT_LT(dinoX(), pileX - 2.5f) << "it stopped on the pile's left";
    ASSERT_EQ(pile->State(), Stones::StonesState::Anim) << "not broken yet";
    fingers().tap(screenOf(pile->transform().position() + Vec3{0, 1.2f, 0}));
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Jump; }, 8)) << "never jumped; " << where();
    EXPECT_TRUE(play([&] { return !dino->ControlLocked(); }, 6)) << "the jump never ended; " << where();
    EXPECT_EQ(pile->State(), Stones::StonesState::End) << "it broke the pile";
}
