// Floating bodies in water: membership through the water's triggers, resting depth, drag,
// turning upright, and entries that go away.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics.h"
#include "game/play/water/floating_object.h"
#include "game/play/water/water.h"
#include "tests/game/play/water/water_fixture.h"

using namespace dt;

namespace {
// Still water from y 1 to 5 (level 5), x -15 to 15.
std::string pool(const std::string& extra = "") {
    return R"({"name": "Pool", "tag": "Water", "position": [0, 3, 0], "components": [
  {"type": "Water", "fields": {"m_Size": [30, 4], "m_EdgeCount": 10)" +
           extra + "}}]}";
}
const std::string kPool = pool();
const char* kDrifting = R"(, "gravityScale": 0)";

// A 1 x 2 crate with a floating box of its own size.
std::string crate(const std::string& name, float x, float y, const std::string& body, const std::string& floating) {
    return R"(, {"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(, 0], "components": [{"type": "Rigidbody2D", "fields": {"mass": 1)" + body +
           R"(}}, {"type": "BoxCollider2D", "fields": {"size": [1, 2]}},
               {"type": "FloatingObject", "fields": {"m_Size": [1, 2])" +
           floating + "}}]}";
}
}  // namespace

class BuoyancyTest : public WaterTest {
protected:
    // Bodies that rest inside a trigger made on the first frame are found once they move.
    void nudge(const char* name, Vec2 v = {0.05f, 0}) {
        body(name)->setVelocity(v);
        step(3);
    }
    Water* water() { return comp<Water>("Pool"); }
    Rigidbody2D* body(const char* name) { return comp<Rigidbody2D>(name); }
};

TEST_F(BuoyancyTest, BoxesSettleAtTheirDensityDepthOrSink) {
    struct Case {
        float density, sink;
        float bottom;  // world y of the box bottom at rest
    };
    // Density 2 sinks to the ground at y 0.
    for (Case c : {Case{0.5f, 0, 4}, Case{0.25f, 0.3f, 4.2f}, Case{2, 0, 0}}) {
        SCOPED_TRACE(c.density);
        // Strong drag, so that the bobbing has died down within the wait.
        loadLevel(pool(R"(, "m_Drag": 2)") + crate("Crate", 0, 6.5f, "",
                                                   R"(, "m_Density": )" + std::to_string(c.density) +
                                                       R"(, "m_SinikDepth": )" + std::to_string(c.sink)));
        stepSeconds(8);
        EXPECT_NEAR(body("Crate")->position().y - 1, c.bottom, 0.05f);
        EXPECT_NEAR(body("Crate")->velocity().y, 0, 0.05f);
    }
}

TEST_F(BuoyancyTest, BoxAboveTheLevelFeelsOnlyDrag) {
    // The floating box sits 10 units above the body, out of the water; no gravity.
    loadLevel(kPool + crate("Crate", 0, 3, kDrifting, R"(, "m_Center": [0, 10], "m_Density": 0.5)"));
    nudge("Crate", {3, 0});
    ASSERT_EQ(water()->FloatingCount(), 1u);
    Vec2 before = body("Crate")->velocity();
    stepSeconds(1);
    Vec2 after = body("Crate")->velocity();
    EXPECT_EQ(after.y, 0);
    // Each 0.02 s step takes 0.4 x 0.02 of the speed away.
    EXPECT_NEAR(after.x, before.x * std::pow(1 - 0.4f * 0.02f, 50), 0.05f);
}

TEST_F(BuoyancyTest, FixRotationTurnsBackByTheStepShareOfTheTilt) {
    struct Case {
        float from, to;
    };
    for (Case c : {Case{350, 350.2f}, Case{10, 9.8f}, Case{190, 193.4f}}) {
        SCOPED_TRACE(c.from);
        loadLevel(kPool + crate("Crate", 0, 3, kDrifting, R"(, "m_FixRotation": true)"));
        nudge("Crate");
        ASSERT_EQ(water()->FloatingCount(), 1u);
        water()->m_UsePhysics = false;  // only the call below turns it
        body("Crate")->setRotation(c.from);
        body("Crate")->setAngularVelocity(0);
        water()->ApplyBuoyancy();
        EXPECT_NEAR(body("Crate")->rotation(), c.to, 1e-3);
    }
}

TEST_F(BuoyancyTest, TwoCollidersEnterOnceAndEitherLeavingRemoves) {
    loadLevel(kPool + R"(, {"name": "Raft", "position": [-30, 3, 0], "components": [
        {"type": "Rigidbody2D", "fields": {"bodyType": "Kinematic"}},
        {"type": "BoxCollider2D", "fields": {"offset": [-2, 0]}},
        {"type": "BoxCollider2D", "fields": {"offset": [2, 0]}},
        {"type": "FloatingObject", "fields": {"m_Size": [5, 1]}}]})");
    obj("Raft")->transform().setPosition({0, 3, 0});
    step(3);
    EXPECT_EQ(water()->FloatingCount(), 1u);
    // The right collider leaves (x 18), the left one (x 14) is still inside.
    obj("Raft")->transform().setPosition({16, 3, 0});
    step(3);
    EXPECT_EQ(water()->FloatingCount(), 0u);
}

TEST_F(BuoyancyTest, InvalidFloatingBoxesAreNoMembers) {
    struct Case {
        const char* what;
        std::string object;
    };
    for (const Case& c : {Case{"no height", crate("Crate", 0, 3, kDrifting, R"(, "m_Size": [1, 0])")},
                          Case{"no body on its own object",
                               R"(, {"name": "Crate", "position": [0, 3, 0], "components": [
                     {"type": "Rigidbody2D", "fields": {"gravityScale": 0}}], "children": [
                     {"name": "Part", "components": [{"type": "BoxCollider2D"},
                                                     {"type": "FloatingObject", "fields": {"m_Size": [1, 1]}}]}]})"}}) {
        SCOPED_TRACE(c.what);
        loadLevel(kPool + c.object);
        nudge("Crate");
        EXPECT_EQ(water()->FloatingCount(), 0u);
        EXPECT_EQ(log->count("does not float"), 1);
        log->clear();
    }
}

TEST_F(BuoyancyTest, AGoneBoxIsDroppedWithoutSkippingTheNext) {
    loadLevel(kPool + crate("A", -2, 3, kDrifting, R"(, "m_Density": 0.5)") +
              crate("B", 2, 3, "", R"(, "m_Density": 0.5)"));
    nudge("A");
    ASSERT_EQ(water()->FloatingCount(), 2u);
    water()->m_UsePhysics = false;
    body("B")->setVelocity({0, 0});
    destroyImmediate(comp<FloatingObject>("A"));
    water()->ApplyBuoyancy();
    EXPECT_EQ(water()->FloatingCount(), 1u);
    // B, fully under, was pushed up in the same call: its first step rises instead of falling.
    ASSERT_TRUE(stepUntil([&] { return body("B")->velocity().y != 0; }, 5));
    EXPECT_GT(body("B")->velocity().y, 0);
}

TEST_F(BuoyancyTest, SwitchingPhysicsOffStopsForcesButKeepsMembers) {
    loadLevel(kPool + crate("Crate", 0, 6.5f, "", R"(, "m_Density": 0.5)"));
    stepSeconds(6);
    ASSERT_EQ(water()->FloatingCount(), 1u);
    float floating = body("Crate")->position().y;
    water()->m_UsePhysics = false;
    stepSeconds(0.3);
    EXPECT_LT(body("Crate")->position().y, floating - 0.2f);
    EXPECT_EQ(water()->FloatingCount(), 1u);
}
