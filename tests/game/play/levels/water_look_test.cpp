// The water of the levels as a child sees it: drawn off-screen at 640 x 360, played with
// scripted fingers from the level's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/render/renderers.h"
#include "engine/terrain/terrain.h"
#include "game/play/dino/dino.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

constexpr Vec2 kRight{620, 180};  // sky on the right of the Dino, wherever the camera is

class WaterLookTest : public MenusTest {
protected:
    WaterLookTest() { drawFrames = true; }

    // The top of the level's ground at world x: the highest solid terrain path over it.
    static std::optional<float> groundY(float x) {
        std::optional<float> top;
        for (Terrain2D* t : findObjectsOfType<Terrain2D>()) {
            if (!t->collider) continue;
            const Vec3 at = t->transform().position();
            const auto& p = t->points;
            for (size_t i = 0; i + 1 < p.size(); ++i) {
                const float x0 = p[i].x + at.x, x1 = p[i + 1].x + at.x;
                if (x < x0 || x > x1 || x1 <= x0) continue;
                const float y = p[i].y + (p[i + 1].y - p[i].y) * (x - x0) / (x1 - x0) + at.y;
                top = top ? std::max(*top, y) : y;
            }
        }
        return top;
    }
};

struct FloorCase {
    const char* level;
    const char* water;
};
class WaterFloorTest : public WaterLookTest, public ::testing::WithParamInterface<FloorCase> {};

// Walked into the pool, the Dino stands in water that fills its bed: the water is drawn from
// the floor up to the surface all the way to both banks, and nowhere under the floor or over
// the banks, so no box of water shows with hard edges in the ground.
TEST_P(WaterFloorTest, TheWaterFillsItsBedFromTheFloorToTheSurfaceAndNothingBeyond) {
    const FloorCase& c = GetParam();
    start(c.level);
    dino = findObjectOfType<Dino>();
    GameObject* pool = obj(c.water);
    ASSERT_TRUE(dino && pool);
    auto* look = pool->getComponent<Renderer>();
    auto* box = pool->getComponent<BoxCollider2D>();  // the water the Dino swims in
    ASSERT_TRUE(look && box);
    step(60);
    fingers().touchDown(kRight);
    ASSERT_TRUE(runUntil([&] { return dino->GetMoveMode() == Dino::MoveMode::Swim; }, 30)) << "never got into it";
    fingers().touchUp();
    ASSERT_TRUE(runUntil([&] { return dino->GetState() == Dino::State::Stop; }, 3));
    step(150);  // the splash settles and the camera stops

    // The same view drawn with and without the water.
    auto with = RenderSystem::get()->lastFrame();
    look->setEnabled(false);
    step();
    auto without = RenderSystem::get()->lastFrame();
    ASSERT_TRUE(with && without);
    const Rect r = box->bounds();
    const float west = r.x, east = r.x + r.w, surface = r.y + r.h;
    const float strip = 0.3f;  // the ground's edge strip reaches a quarter unit over its path
    const Vec2 p0 = screenOf(Vec3{west - 1, 0, 0}), p1 = screenOf(Vec3{east + 1, 0, 0});
    const float pixel = (east - west + 2) / (p1.x - p0.x);
    int unfilled = 0, overGround = 0, filled = 0;
    for (float x = west - 1; x <= east + 1; x += pixel) {
        const std::optional<float> ground = groundY(x);
        ASSERT_TRUE(ground) << "no ground under x " << x;
        for (float y = *ground - 1; y < surface + 0.5f; y += pixel) {
            const Vec2 s = screenOf(Vec3{x, y, 0});
            const bool drawn = with->pixel(static_cast<int>(s.x), static_cast<int>(s.y)) !=
                               without->pixel(static_cast<int>(s.x), static_cast<int>(s.y));
            if (y > *ground + strip && y < surface - 0.05f) {
                unfilled += drawn ? 0 : 1;
                filled += drawn ? 1 : 0;
            } else if (y < *ground - strip || y > surface + 0.15f) {
                overGround += drawn ? 1 : 0;
            }
        }
    }
    EXPECT_GT(filled, 100) << "the water is drawn";
    EXPECT_EQ(unfilled, 0) << "pixels of the bed between its floor and the surface with no water";
    EXPECT_EQ(overGround, 0) << "pixels of water drawn under the floor or over the banks";
}

INSTANTIATE_TEST_SUITE_P(Levels, WaterFloorTest,
                         ::testing::Values(FloorCase{"e_1", "Water"}, FloorCase{"e_4", "Frozen Pond"}),
                         [](const auto& p) { return std::string(p.param.level); });

// The child carries the Dino over the river and lets go of it among the logs, then holds a
// finger on the right: it lands with a splash that leaps out of the water in front of it, and
// the logs it lands by and swims into float on lying down.
class RiverDropTest : public MenusTest, public ::testing::WithParamInterface<float> {};

TEST_P(RiverDropTest, DroppedAmongTheLogsItSplashesAndTheLogsFloatLyingDown) {
    const float dropX = GetParam();
    start("e_2");
    dino = findObjectOfType<Dino>();
    GameObject* river = obj("River");
    ASSERT_TRUE(dino && river);
    const Rect water = river->getComponent<BoxCollider2D>()->bounds();
    const float surface = water.y + water.h;
    step(60);
    fingers().touchDown(kRight);
    ASSERT_TRUE(runUntil([&] { return dino->transform().position().x > 6.5f; }, 10));
    fingers().touchUp();
    ASSERT_TRUE(runUntil([&] { return dino->GetState() == Dino::State::Stop; }, 3));
    step(30);

    // Up over the crocodile, across to the drop point, at a child's pace (4 pixels a frame),
    // steered by where the Dino is on the screen (the camera follows it).
    Vec2 finger = screenOf(dino->transform().position());
    fingers().touchDown(finger);
    step();
    for (int i = 0; i < 400 && dino->transform().position().x < dropX; ++i) {
        const Vec3 at = dino->transform().position();
        const Vec3 goal = at.y < 0.5f && at.x < dropX - 1 ? Vec3{at.x + 0.3f, 1, 0} : Vec3{dropX + 0.5f, 1, 0};
        const Vec2 d = screenOf(goal) - screenOf(at);
        finger += d.length() > 4 ? d * (4 / d.length()) : d;
        fingers().touchMove(finger);
        step();
    }
    ASSERT_GE(dino->transform().position().x, dropX) << "carried over the river";
    fingers().touchUp();
    ASSERT_TRUE(runUntil([&] { return dino->GetMoveMode() == Dino::MoveMode::Swim; }, 3)) << "fell into the river";

    // The splash: droplets thrown up out of the water, drawn in front of it (and of the Dino).
    const int waterOrder =
        river->getComponent<Renderer>()->sortingLayerOrder() * 10000 + river->getComponent<Renderer>()->orderInLayer;
    size_t drops = 0;
    float highest = -1e9f;
    runUntil(
        [&] {
            for (ParticleEmitter* e : river->getComponentsInChildren<ParticleEmitter>()) {
                if (e->sortingLayerOrder() * 10000 + e->orderInLayer <= waterOrder) continue;
                drops = std::max(drops, e->particleCount());
                if (auto b = e->worldBounds()) highest = std::max(highest, b->y + b->h);
            }
            return false;
        },
        0.8);
    EXPECT_GE(drops, 10u) << "droplets drawn in front of the water";
    EXPECT_GT(highest, surface + 0.8f) << "the splash leaps out of the water";

    // Swimming on to the right among the logs: each log in the river lies within 50 degrees of
    // flat, however the Dino lands by it or pushes it.
    std::vector<Weak<GameObject>> logs{obj("Log 1"), obj("Log 2")};
    float worst = 0;
    fingers().touchDown(kRight);
    runUntil(
        [&] {
            for (auto& one : logs) {
                GameObject* l = one.get();
                if (!l || l->transform().position().x > water.x + water.w) continue;  // ashore
                float a = l->transform().angle();
                if (a > 180) a -= 360;
                if (std::fabs(a) > std::fabs(worst)) worst = a;
            }
            return false;
        },
        6);
    fingers().touchUp();
    EXPECT_LT(std::fabs(worst), 50) << "a log stood up to " << worst << " degrees in the water";
}

INSTANTIATE_TEST_SUITE_P(River, RiverDropTest, ::testing::Values(16.5f, 18.0f, 21.0f),
                         [](const auto& p) { return "At" + std::to_string(static_cast<int>(p.param * 10)); });

}  // namespace
