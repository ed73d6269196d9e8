// The rope cutter: a swipe cuts the links it passes through, one cut per 0.2 s pause, within
// its limits per cutter and per chain; the trail shows only once the finger has been down a
// moment; links that are triggers, hinge-less, untagged or parentless are never cut.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/play/ropes/rope_cutter.h"
#include "game/play/ropes/use_line_renderer.h"
#include "tests/game/play/ropes/ropes_fixture.h"

using namespace dt;

namespace {
// Scripted swipes go through the cutter's real input path, and the helpers then read the result
// off the links themselves. Loading comes first in a test, since both the cutter pointer and the
// conversion from world to screen points need the scene.
class CutterTest : public RopesTest {
protected:
    // The cutter template (with `fields` merged into its RopeCutter) and `more` objects.
    void loadWithCutter(const std::string& more, const std::string& fields = "{}") {
        loadScene(
            R"({"template": "Prefabs/Ropes/Cutter", "name": "Rope Cutter", "components": [{"type": "RopeCutter", "fields": )" +
            fields + "}]}" + (more.empty() ? "" : ",\n" + more));
        cutter = comp<RopeCutter>("Rope Cutter");
        ASSERT_TRUE(cutter) << ::testing::PrintToString(log->all());
    }
    // Presses at `from`, moves evenly to `to` over `frames` frames and lets go the frame after.
    void swipe(Vec2 from, Vec2 to, int frames, bool touch = false) {
        // The press lands at once, the moves on frames 1 to `frames` and the release on the frame
        // after, all queued before any frame runs. The step at the end plays them and leaves two
        // frames over. From x -2 to 2 in 40 frames the pointer moves 0.1 a frame.
        const Vec2 a = screenOf(from), b = screenOf(to);
        if (touch) {
            fingers().drag(a, b, frames);
        } else {
            fingers().mouseMove(a);
            fingers().mouseButton(0, true);
            for (int i = 1; i <= frames; ++i)
                fingers().mouseMove(Vec2::lerp(a, b, static_cast<float>(i) / static_cast<float>(frames)), i);
            fingers().mouseButton(0, false, frames + 1);
        }
        step(frames + 3);
    }
    // A cut leaves the link in place with its hinge off, its collider turned into a trigger and
    // its picture hidden, and all three must hold. A link without a hinge, such as the last of a
    // chain from chainJson, never counts as cut.
    static bool isCut(GameObject* link) {
        auto* hinge = link->getComponent<HingeJoint2D>();
        return hinge && !hinge->enabled() && link->getComponent<Collider2D>()->isTrigger() &&
               !link->getComponent<Renderer>()->enabled();
    }
    // Not the plain opposite of isCut: a link with only some of the marks of a cut is neither, and
    // a link without a hinge passes as long as it is drawn.
    static bool untouched(GameObject* link) {
        auto* hinge = link->getComponent<HingeJoint2D>();
        return (!hinge || hinge->enabled()) && link->getComponent<Renderer>()->enabled();
    }
    // Counts from 1, as chainJson names the links, and gives null when the holder has no link of
    // that number.
    GameObject* link(const std::string& rope, int n) const {
        Transform* t = obj(rope)->transform().find("chain " + std::to_string(n));
        return t ? &t->gameObject() : nullptr;
    }
    int cutLinks(const std::string& rope) const {
        int n = 0;
        for (auto& c : obj(rope)->children()) n += isCut(c.get());
        return n;
    }
    int cutSounds() const {
        int n = 0;
        for (auto& p : AudioSystem::current()->playLog()) n += p.clip == "rope_cut";
        return n;
    }
    RopeCutter* cutter = nullptr;
};
}  // namespace

TEST_F(CutterTest, ASwipeAcrossARopeCutsTheLinkItLeaves) {
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        loadWithCutter(chainJson("Rope", {0, 6}, 8), touch ? R"({"useTouch": true})" : "{}");
        AudioSystem::current()->clearPlayLog();
        swipe({-2, 4.5f}, {2, 4.5f}, 40, touch);
        // The links hang at y 6, 5.5, 5 and 4.5, so a swipe at 4.5 goes through the fourth.
        GameObject* cut = link("Rope", 4);
        EXPECT_TRUE(isCut(cut));
        EXPECT_EQ(cutLinks("Rope"), 1);
        EXPECT_EQ(cutSounds(), 1);
        GameObject* spark = obj("Cut Spark(Clone)");
        ASSERT_TRUE(spark) << "the cut effect shows";
        step(60);
        EXPECT_FALSE(obj("Cut Spark(Clone)")) << "and is gone after a second";
        EXPECT_FALSE(cutter->pressing());
    }
}

TEST_F(CutterTest, TheTrailShowsOnlyOnceTheFingerHasBeenDownAMoment) {
    loadWithCutter("");
    auto* trail = cutter->getComponent<TrailRenderer>();
    // The trail is hidden by setting its time to 0 and shown by putting this value back, so the
    // checks below read the time and not an enabled flag.
    const float time = 0.25f;  // the template's
    EXPECT_FLOAT_EQ(trail->time, 0) << "hidden while up";
    fingers().mouseMove(screenOf(Vec2{1, 1}));
    fingers().mouseButton(0, true);
    step();
    EXPECT_TRUE(cutter->pressing());
    EXPECT_FLOAT_EQ(trail->time, 0) << "not yet: no streak from the last release point";
    const Vec3 p = cutter->transform().position();
    EXPECT_NEAR(p.x, 1, 1e-3f);
    EXPECT_NEAR(p.y, 1, 1e-3f);
    EXPECT_FLOAT_EQ(p.z, -1);
    // The delay must end within these four frames: one frame after the press the trail is still
    // hidden, after five it has its full time.
    step(4);
    EXPECT_FLOAT_EQ(trail->time, time);
    fingers().mouseButton(0, false);
    step();
    EXPECT_FLOAT_EQ(trail->time, 0);
}

namespace {
// The ropes are 0.6 apart and the swipe is 2.6 long. In 20 frames it moves 0.13 a frame and
// reaches the second rope after about 5 frames, or 0.08 s, inside the 0.2 s pause. In 120 frames
// the same way takes about 28 frames, or 0.46 s, and both ropes are cut.
struct PauseCase {
    const char* name;
    int frames;  // for the swipe from x -1 to 1.6, across ropes at x 0 and 0.6
    int cuts;
};
class CutterPauseTest : public CutterTest, public ::testing::WithParamInterface<PauseCase> {};
}  // namespace

TEST_P(CutterPauseTest, LinksLeftWithinTheCutPauseOfEachOtherAreNotCut) {
    loadWithCutter(chainJson("A", {0, 6}, 8) + ",\n" + chainJson("B", {0.6f, 6}, 8));
    swipe({-1, 4.5f}, {1.6f, 4.5f}, GetParam().frames);
    // Rope A is met first, so it is cut at either speed; only the cut of B depends on the pause.
    EXPECT_EQ(cutLinks("A"), 1);
    EXPECT_EQ(cutLinks("A") + cutLinks("B"), GetParam().cuts);
}

INSTANTIATE_TEST_SUITE_P(Swipes, CutterPauseTest,
                         ::testing::Values(PauseCase{"Fast", 20, 1}, PauseCase{"Slow", 120, 2}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CutterTest, AChainTakesAtMostItsCutsAndARefusedCutRestartsThePause) {
    loadWithCutter(chainJson("A", {0, 6}, 8) + ",\n" + chainJson("B", {1, 6}, 8),
                   R"({"limitCutPerObject": true, "maxCutPerObject": 2})");
    // Upwards from the bottom, so the links above a cut stay hanging for the next swipe.
    swipe({-1, 3.5f}, {0.5f, 3.5f}, 40);
    // Both of these swipes stop at x 0.5, short of B at x 1, so B's budget is still whole. They go
    // through the links at y 3.5 and 4.5, the sixth and the fourth.
    swipe({-1, 4.5f}, {0.5f, 4.5f}, 40);
    EXPECT_EQ(cutLinks("A"), 2);
    // A third swipe over A is refused; B, left right after it, falls in the restarted pause.
    swipe({-1, 5.5f}, {1.6f, 5.5f}, 20);
    // The third swipe moves 0.13 a frame, so B follows A by about 8 frames, or 0.13 s. That is
    // inside the pause only because the refused cut on A started it again; the last real cut was a
    // whole swipe ago.
    EXPECT_EQ(cutLinks("A"), 2);
    EXPECT_TRUE(untouched(link("A", 2)));
    EXPECT_EQ(cutLinks("B"), 0);
    // A third of a second lets the restarted pause run out, so the next swipe is judged by B's
    // budget alone.
    step(20);
    // Comes from the right and ends at x 0.6, so it crosses B without touching A, whose budget is
    // spent.
    swipe({2, 5.5f}, {0.6f, 5.5f}, 30);
    EXPECT_EQ(cutLinks("B"), 1) << "another chain has its own budget";
}

TEST_F(CutterTest, ACutterWithACountLimitStopsCutting) {
    loadWithCutter(
        chainJson("A", {0, 6}, 8) + ",\n" + chainJson("B", {0.6f, 6}, 8) + ",\n" + chainJson("C", {1.2f, 6}, 8),
        R"({"limitCutCount": true, "maxCutCount": 2})");
    // At 0.015 a frame the ropes are 40 frames apart, or 0.67 s. The pause is long over at each of
    // them, so only the count limit can spare C, the last one reached.
    swipe({-1, 4.5f}, {2, 4.5f}, 200);
    EXPECT_EQ(cutter->cutCount(), 2);
    EXPECT_EQ(cutLinks("A") + cutLinks("B") + cutLinks("C"), 2);
    EXPECT_EQ(cutLinks("C"), 0);
}

namespace {
struct LinkCase {
    const char* name;
    const char* link;  // the link object's description at (0, 3)
    bool cut;
};
class CutterLinkTest : public CutterTest, public ::testing::WithParamInterface<LinkCase> {};
// Put in place of the word BODY in the cases below. The body is kinematic so that a link without a
// rope above it stays at y 3 for the swipe.
constexpr const char* kBody =
    R"({"type": "Rigidbody2D", "fields": {"bodyType": "Kinematic"}}, {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/ropes/rope_link"}})";
}  // namespace

TEST_P(CutterLinkTest, CutsOnlyHingedUntriggeredRopeLinksOfAChain) {
    const LinkCase& c = GetParam();
    std::string link = std::string(c.link);
    // Ends because the inserted text does not itself contain BODY in capitals; if it did, the loop
    // would go on replacing for ever.
    for (std::string::size_type at; (at = link.find("BODY")) != std::string::npos;) link.replace(at, 4, kBody);
    loadWithCutter(link);
    swipe({-1.5f, 3}, {1.5f, 3}, 40);
    GameObject* g = obj("Link");
    ASSERT_TRUE(g);
    EXPECT_EQ(isCut(g), c.cut);
    // isCut is false for a link without a hinge whatever the cutter did to it, so the NoHinge case
    // rests on the picture still being drawn.
    if (!c.cut) {
        EXPECT_TRUE(g->getComponent<Renderer>()->enabled());
    }
}

// The first case is a link that can be cut, and each of the others differs from it in one point,
// so a failure names the condition that broke.
INSTANTIATE_TEST_SUITE_P(
    Links, CutterLinkTest,
    ::testing::Values(
        LinkCase{"RopeLink", R"({"name": "Holder", "children": [{"name": "Link", "tag": "rope2D", "position": [0, 3, 0],
            "components": [BODY, {"type": "BoxCollider2D", "fields": {"size": [0.2, 0.5]}}, {"type": "HingeJoint2D"}]}]})",
                 true},
        LinkCase{"AlreadyATrigger",
                 R"({"name": "Holder", "children": [{"name": "Link", "tag": "rope2D", "position": [0, 3, 0],
            "components": [BODY, {"type": "BoxCollider2D", "fields": {"size": [0.2, 0.5], "isTrigger": true}}, {"type": "HingeJoint2D"}]}]})",
                 false},
        LinkCase{"NoHinge", R"({"name": "Holder", "children": [{"name": "Link", "tag": "rope2D", "position": [0, 3, 0],
            "components": [BODY, {"type": "BoxCollider2D", "fields": {"size": [0.2, 0.5]}}]}]})",
                 false},
        LinkCase{"Untagged", R"({"name": "Holder", "children": [{"name": "Link", "position": [0, 3, 0],
            "components": [BODY, {"type": "BoxCollider2D", "fields": {"size": [0.2, 0.5]}}, {"type": "HingeJoint2D"}]}]})",
                 false},
        LinkCase{"NoChainHolder", R"({"name": "Link", "tag": "rope2D", "position": [0, 3, 0],
            "components": [BODY, {"type": "BoxCollider2D", "fields": {"size": [0.2, 0.5]}}, {"type": "HingeJoint2D"}]})",
                 false}),
    [](const auto& p) { return std::string(p.param.name); });

// Built on RopesTest because the cutter here comes without its template, and so without the parts
// the template brings.
TEST_F(RopesTest, ACutterWithoutItsSoundOrTrailSaysSoAndStaysOff) {
    loadScene(R"({"name": "Bare Cutter", "components": [{"type": "RopeCutter"}]})");
    auto* c = comp<RopeCutter>("Bare Cutter");
    EXPECT_FALSE(c->enabled());
    EXPECT_EQ(log->count("RopeCutter on \"Bare Cutter\": needs an AudioSource and a TrailRenderer"), 1);
}

TEST_F(CutterTest, ALineDrawnRopeIsCutInTwoAtTheLinkLeft) {
    loadWithCutter(R"({"template": "Prefabs/Ropes/RopePoint", "name": "P1", "id": "p1", "position": [-3, 6, 0]},
        {"template": "Prefabs/Ropes/RopePoint", "name": "P2", "id": "p2", "position": [3, 6, 0]},
        {"name": "Rope Maker", "components": [{"type": "RuntimeRope", "fields": {"chainObject": "Prefabs/Ropes/RopeLink",
          "pointA": {"ref": "p1"}, "pointB": {"ref": "p2"}, "useLineRenderer": true,
          "ropeMat": {"texture": "Sprites/ropes/rope_line", "textureScale": [12, 1]}}}]})");
    fingers().keyPress(KeyCode::C);
    step(90);
    GameObject* holder = obj("Chains Holder");
    ASSERT_TRUE(holder && holder->getComponent<UseLineRenderer>());
    // Taken before the swipe, because the cut moves links out of this holder into a new one.
    const size_t links = holder->children().size();
    // Goes straight down at x 0, halfway between the two end points, so it meets the rope wherever
    // it sags and leaves several links on each side.
    swipe({0, 7.5f}, {0, 2}, 60);
    GameObject* part = obj("new part");
    ASSERT_TRUE(part) << "the links after the cut draw themselves";
    EXPECT_TRUE(part->getComponent<UseLineRenderer>());
    // The holder must have lost links, and both parts must keep more than one, as a line needs at
    // least two points.
    EXPECT_LT(holder->children().size(), links);
    EXPECT_GT(holder->children().size(), 1u);
    EXPECT_GT(part->children().size(), 1u);
}
