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
#include "game/play/car.h"
#include "game/play/double_door.h"
#include "game/play/meet.h"
#include "game/play/stones.h"
#include "game/play/use_line_renderer.h"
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
