// Ropes built on the keyboard: C builds between two points or around a row of points, R takes
// the last rope apart; missing or doubled points and a missing link template build nothing.
#include <gtest/gtest.h>

#include "engine/core/resources.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "game/play/ropes/rope_control.h"
#include "game/play/ropes/runtime_rope.h"
#include "tests/game/play/ropes/ropes_fixture.h"

using namespace dt;

namespace {
// Loads a scene with three points and one rope component, drives it with simulated key presses and
// inspects the "Chains Holder" objects that appear at the scene root, one per rope. Every test
// calls loadRope first, since it fills the shared rope pointer. Tests that need a rope then press
// C, mostly through build, and read the result through holders. The parameterised subclass follows
// the same path with unusable fields and expects one warning and no rope.
class RuntimeRopeTest : public RopesTest {
protected:
    // A rope component on "Rope Maker" with `fields`, and points P1 (-3, 6), P2 (3, 6), P3 (0, 2)
    // under "Points".
    void loadRope(const std::string& fields) {
        // The fields text is spliced in as raw JSON, so callers pass a complete object with its
        // own braces.
        loadScene(R"({"name": "Points", "id": "points", "children": [
            {"template": "Prefabs/Ropes/RopePoint", "name": "P1", "id": "p1", "position": [-3, 6, 0]},
            {"template": "Prefabs/Ropes/RopePoint", "name": "P2", "id": "p2", "position": [3, 6, 0]},
            {"template": "Prefabs/Ropes/RopePoint", "name": "P3", "id": "p3", "position": [0, 2, 0]}]},
          {"name": "Rope Maker", "components": [{"type": "RuntimeRope", "fields": )" +
                  fields + "}]}");
        rope = comp<RuntimeRope>("Rope Maker");
        ASSERT_TRUE(rope);
    }
    std::vector<GameObject*> holders() const {
        std::vector<GameObject*> out;
        // A rope just taken apart can still be listed among the roots while its destruction is
        // pending, so such holders are left out. The result keeps root order, and tests rely on
        // that being build order.
        for (auto& r : engine->scenes().activeScene().roots())
            if (r->name() == "Chains Holder" && !r->destroyPending()) out.push_back(r.get());
        return out;
    }
    static Vec2 at(const GameObject* g) { return g->transform().position().xy(); }
    static Vec2 at(const std::unique_ptr<GameObject>& g) { return at(g.get()); }
    // Presses C and lets the ropes grow.
    void build() {
        fingers().keyPress(KeyCode::C);
        step(60);
    }
    RuntimeRope* rope = nullptr;
};
// A bare key and value without braces or comma: callers open the object before it and continue
// with ", ...".
constexpr const char* kLink = R"("chainObject": "Prefabs/Ropes/RopeLink")";
}  // namespace

TEST_F(RuntimeRopeTest, BuildsARopeBetweenItsPointsTiedToThemAndGrowingLinkByLink) {
    loadRope(std::string("{") + kLink + R"(, "pointA": {"ref": "p1"}, "pointB": {"ref": "p2"}, "delay": 0.05})");
    GameObject* pool = obj("Available Chains Holder");
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->children().size(), static_cast<size_t>(RuntimeRope::kPoolSize));
    for (auto& c : pool->children())
        EXPECT_FALSE(c->getComponent<HingeJoint2D>()->enabled()) << "hinges wait for the builder";

    fingers().keyPress(KeyCode::C);
    // Few enough steps that the rope is still growing at 0.05 per link, so the later count has
    // something to exceed.
    step(3);
    ASSERT_EQ(holders().size(), 1u);
    const size_t early = holders()[0]->children().size();
    step(60);
    GameObject* h = holders()[0];
    EXPECT_GT(h->children().size(), early + 5) << "one link per delay";
    ASSERT_GE(h->children().size(), 3u);
    // Children run from pointA to pointB: the first link lies near (-3, 6) and the last near (3,
    // 6).
    EXPECT_LT(Vec2::distance(at(h->children().front()), {-3, 6}), 0.3f);
    EXPECT_LT(Vec2::distance(at(h->children().back()), {3, 6}), 0.3f);
    // The loaded fields give no ropeWidth, so the component must have set this value itself.
    EXPECT_FLOAT_EQ(rope->ropeWidth, 0.5f) << "the link's width";
    for (const char* p : {"P1", "P2"}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(comp<Rigidbody2D>(p)->isKinematic());
        auto* joint = comp<DistanceJoint2D>(p);
        ASSERT_TRUE(joint);
        EXPECT_TRUE(joint->connectedBody()) << "the rope's end is tied to the point";
    }
    EXPECT_EQ(rope->lastHolder(), h);
}

TEST_F(RuntimeRopeTest, ARowOfPointsGetsARopeBetweenNeighboursAndOptionallyBackToTheFirst) {
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        // Reloading the scene drops the closed run's three ropes, so the open run counts only its
        // own two.
        loadRope(std::string("{") + kLink + R"(, "pointsHolder": {"ref": "points"}, "connectEndPoints": )" +
                 (closed ? "true" : "false") + ", \"delay\": 0.01}");
        build();
        std::vector<GameObject*> hs = holders();
        // The closing piece from P3 back to P1 stands last, so one table serves both runs: the
        // open one stops after index 1.
        const std::vector<std::pair<Vec2, Vec2>> expected = {{{-3, 6}, {3, 6}}, {{3, 6}, {0, 2}}, {{0, 2}, {-3, 6}}};
        ASSERT_EQ(hs.size(), closed ? 3u : 2u);
        for (size_t k = 0; k < hs.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_GE(hs[k]->children().size(), 2u);
            EXPECT_LT(Vec2::distance(at(hs[k]->children().front()), expected[k].first), 0.3f);
            EXPECT_LT(Vec2::distance(at(hs[k]->children().back()), expected[k].second), 0.3f);
        }
    }
}

TEST_F(RuntimeRopeTest, RTakesTheLastRopeApart) {
    loadRope(std::string("{") + kLink + R"(, "pointA": {"ref": "p1"}, "pointB": {"ref": "p2"}})");
    build();
    // A second press on the same two points adds another rope, which makes the first one not the
    // last.
    build();
    ASSERT_EQ(holders().size(), 2u);
    GameObject* first = holders()[0];
    fingers().keyPress(KeyCode::R);
    step(2);
    ASSERT_EQ(holders().size(), 1u);
    // Comparing pointers proves that the newer rope went; the count alone would also pass if the
    // older one had.
    EXPECT_EQ(holders()[0], first);
}

TEST_F(RuntimeRopeTest, AClimberHangingOnTheLastRopeLetsGoBeforeItIsTakenApart) {
    loadRope(std::string("{") + kLink + R"(, "pointA": {"ref": "p1"}, "pointB": {"ref": "p2"}})");
    // The climber is not part of loadRope's scene: it joins the running one.
    GameObject* climber = instantiate(*Resources::loadTemplate("Prefabs/Ropes/Climber"));
    // Between the points in x and 3 units above their height of 6, so it drops onto the rope.
    climber->transform().setPosition({-1, 9, 0});
    build();
    auto* rc = climber->getComponent<RopeControl>();
    // The climber must be hanging before R is pressed, or the checks below would hold without any
    // letting go.
    ASSERT_TRUE(stepUntil([&] { return rc->hanging(); }, 120)) << "falls onto the rope and catches it";
    fingers().keyPress(KeyCode::R);
    step(2);
    EXPECT_TRUE(holders().empty());
    ASSERT_TRUE(Weak<GameObject>(climber).alive()) << "not destroyed with the rope";
    EXPECT_TRUE(climber->activeInHierarchy()) << "not parked in the pool with a link";
    EXPECT_EQ(climber->parent(), nullptr);
    EXPECT_FALSE(rc->hanging());
}

namespace {
// The name becomes the test's suffix, so it may hold only characters gtest accepts there; the
// warning is the text counted in the log.
struct RefusalCase {
    const char* name;
    const char* fields;
    const char* warning;
};
class RuntimeRopeRefusalTest : public RuntimeRopeTest, public ::testing::WithParamInterface<RefusalCase> {};
}  // namespace

TEST_P(RuntimeRopeRefusalTest, WarnsAndBuildsNothing) {
    loadRope(GetParam().fields);
    build();
    EXPECT_TRUE(holders().empty());
    // Exactly one across all the steps build runs, so a warning repeated every step would fail.
    EXPECT_EQ(log->count(GetParam().warning), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Setups, RuntimeRopeRefusalTest,
    ::testing::Values(
        RefusalCase{"NoPointA", R"({"chainObject": "Prefabs/Ropes/RopeLink", "pointB": {"ref": "p2"}})",
                    "PointA Isn't Assigned"},
        RefusalCase{"NoPointB", R"({"chainObject": "Prefabs/Ropes/RopeLink", "pointA": {"ref": "p1"}})",
                    "PointB Isn't Assigned"},
        RefusalCase{"NoLink", R"({"pointA": {"ref": "p1"}, "pointB": {"ref": "p2"}})", "Chain Object Isn't Assigned"},
        RefusalCase{"SamePoint",
                    R"({"chainObject": "Prefabs/Ropes/RopeLink", "pointA": {"ref": "p1"}, "pointB": {"ref": "p1"}})",
                    "Same Object Is Assigned For Both PointA and PointB"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RuntimeRopeTest, ALinkTemplateWithoutAHingeIsReported) {
    loadRope(R"({"chainObject": "Prefabs/Ropes/RopePoint", "pointA": {"ref": "p1"}, "pointB": {"ref": "p2"}})");
    // No key is pressed here: loading the scene is enough to bring the report. RopePoint is an
    // existing template, so this differs from the case with no link assigned.
    EXPECT_EQ(log->count("the chain object \"Prefabs/Ropes/RopePoint\" has no hinge joint"), 1);
}
