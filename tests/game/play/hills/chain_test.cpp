// Chains: the builder's layout, joints and end treatment, the link pool, the line that draws a
// chain and cuts it, and links that break.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/play/ropes/chain_builder.h"
#include "game/play/ropes/use_line_renderer.h"
#include "tests/support/mechanism_fixture.h"

using namespace dt;

namespace {
// Two points with kinematic bodies and a free distance joint each, and an empty chain holder.
constexpr const char* kPoints = R"(
  {"name": "A", "position": [AX, 8, 0], "components": [{"type": "Rigidbody2D", "fields": {"gravityScale": 0}},
                                                        {"type": "DistanceJoint2D"}]},
  {"name": "B", "position": [BX, BY, 0], "components": [{"type": "Rigidbody2D", "fields": {"gravityScale": 0}},
                                                          {"type": "DistanceJoint2D"}]},
  {"name": "Holder"})";

// Each test calls load() and then build(): build() uses the raw pointers that load() takes from
// the level, and every further load() replaces them.
class ChainTest : public MechanismTest {
protected:
    void SetUp() override {
        MechanismTest::SetUp();
        // The flag is static, so it outlives the level and its holder object. Clearing it before
        // and after each test keeps one test's cut from changing what the next one finds.
        UseLineRenderer::brokenChainsHolderCreated = false;
        link = Resources::loadTemplate("Prefabs/Hills/ChainLink");
        ASSERT_TRUE(link);
    }
    void TearDown() override {
        UseLineRenderer::brokenChainsHolderCreated = false;
        MechanismTest::TearDown();
    }
    // Fills the placeholders in the level text. std::to_string gives only digits, a sign and a
    // point for these values, so a number put in can't be taken for a later placeholder.
    void load(float bx, float by = 8, float ax = 0) {
        std::string t = kPoints;
        t.replace(t.find("AX"), 2, std::to_string(ax));
        t.replace(t.find("BX"), 2, std::to_string(bx));
        t.replace(t.find("BY"), 2, std::to_string(by));
        loadLevel(t, -30);
        a = obj("A");
        b = obj("B");
        holder = obj("Holder");
    }
    // Only the ties to A and B and the drawn line vary between tests; the other switches stay
    // fixed. Each call makes its own material, so two pieces have the same pointer only if the cut
    // shared it.
    void build(bool connectA = false, bool connectB = false, bool useLine = false) {
        builder.BuildChain(holder, link, a, b, true, true, connectA, connectB, false, useLine, material(), 0);
    }
    // With a scale of 10 along the chain, a chain of ten links has 1 per link, so a piece's
    // expected scale equals its number of links.
    static RopeMaterialPtr material() {
        auto m = std::make_shared<RopeMaterial>();
        m->textureScale = {10, 1};
        return m;
    }
    // A snapshot in hierarchy order. It doesn't follow later changes, so tests call it again after
    // a cut to see what is still under the holder.
    std::vector<GameObject*> links() const {
        std::vector<GameObject*> v;
        for (auto& c : holder->children()) v.push_back(c.get());
        return v;
    }
    std::shared_ptr<const Template> link;
    ChainBuilder builder;
    GameObject *a = nullptr, *b = nullptr, *holder = nullptr;
};
}  // namespace

// Links sit one unit apart with one at each end, so a distance of 10 takes 10 + 1 = 11 links, link
// i (from 0) at x = i.
TEST_F(ChainTest, ElevenLinksFitFromZeroToTenHingedToEachOtherWithTheEndsTreated) {
    load(10);
    build();
    std::vector<GameObject*> l = links();
    ASSERT_EQ(l.size(), 11u);
    for (size_t i = 0; i < l.size(); ++i) {
        EXPECT_EQ(l[i]->name(), "chain " + std::to_string(i + 1));
        EXPECT_NEAR(l[i]->transform().position().x, static_cast<float>(i), 1e-4f);
        EXPECT_NEAR(l[i]->transform().angle(), 0, 1e-3f);
    }
    EXPECT_EQ(l.front()->getComponent<HingeJoint2D>(), nullptr) << "the first link keeps no hinge";
    EXPECT_EQ(l.back()->getComponent<HingeJoint2D>(), nullptr) << "nor does the last";
    // The second link hinges back to the first; every middle link forward to the next.
    ASSERT_EQ(l[1]->getComponents<HingeJoint2D>().size(), 2u);
    // The end links carry no hinge, so the loop runs from index 1 to 9. On the second link, which
    // has two hinges, the forward one comes first.
    for (size_t i = 1; i + 1 < l.size(); ++i) {
        std::vector<HingeJoint2D*> hs = l[i]->getComponents<HingeJoint2D>();
        HingeJoint2D* forward = hs.front();
        EXPECT_TRUE(forward->enabled());
        EXPECT_EQ(forward->connectedBody(), l[i + 1]->getComponent<Rigidbody2D>()) << i;
        // Anchors meet half a link beyond this one.
        EXPECT_NEAR(forward->anchor().x, 0.5f, 1e-4f);
        // Link 3 (from 0) has its anchor at 3 + 0.5 and link 4 at 4 - 0.5: both are x = 3.5, so
        // the joint starts without any pull.
        EXPECT_NEAR(forward->connectedAnchor().x, -0.5f, 1e-4f);
    }
    // The tenth link's hinge leads to the last link, which is locked; this hinge has no angle
    // limits.
    EXPECT_FALSE(l[l.size() - 2]->getComponent<HingeJoint2D>()->useLimits());
    for (GameObject* end : {l.front(), l.back()}) {
        EXPECT_TRUE(end->getComponent<Collider2D>()->isTrigger());
        EXPECT_TRUE(end->getComponent<Rigidbody2D>()->isKinematic()) << "locked";
    }
    EXPECT_FALSE(l[5]->getComponent<Collider2D>()->isTrigger());
    EXPECT_FALSE(l[5]->getComponent<Rigidbody2D>()->isKinematic());
}

// Here the end links stay dynamic and hang on the points' distance joints, so it is the points
// that must be kinematic. Otherwise the chain's weight would drag them along.
TEST_F(ChainTest, ConnectedEndsAreHeldByThePointsWhichTurnKinematic) {
    load(10);
    build(true, true);
    std::vector<GameObject*> l = links();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(a->getComponent<DistanceJoint2D>()->connectedBody(), l.front()->getComponent<Rigidbody2D>());
    EXPECT_EQ(b->getComponent<DistanceJoint2D>()->connectedBody(), l.back()->getComponent<Rigidbody2D>());
    EXPECT_FLOAT_EQ(a->getComponent<DistanceJoint2D>()->distance(), ChainBuilder::kTieLength);
    EXPECT_TRUE(a->getComponent<Rigidbody2D>()->isKinematic());
    EXPECT_TRUE(b->getComponent<Rigidbody2D>()->isKinematic());
    EXPECT_FALSE(l.front()->getComponent<Rigidbody2D>()->isKinematic()) << "not locked when tied";
    // One second of gravity shows that the tie really carries the chain, not just that the joint
    // was set up.
    step(60);
    EXPECT_NEAR(l.back()->transform().position().x, 10, 0.1f) << "held at B";
}

TEST_F(ChainTest, TheRoutineGrowsTheLineOnePointPerLinkWithTheLinksOwnPicturesOff) {
    // A distance of 4 gives five links, and the last argument puts 0.1 s between them, which is 6
    // frames at 60 a second.
    load(4);
    dino->startRoutine(
        builder.BuildChainRoutine(holder, link, a, b, true, true, false, false, false, true, material(), 0.2f, 0.1f));
    UseLineRenderer* line = holder->getComponent<UseLineRenderer>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Links().size(), 1u) << "the first link comes at once";
    for (size_t n = 2; n <= 5; ++n) {
        step(6);
        EXPECT_EQ(line->Line()->positionCount(), static_cast<int>(n));
    }
    // Some frames beyond the last link let the routine finish before the links' own renderers are
    // checked.
    step(12);
    ASSERT_EQ(line->Links().size(), 5u);
    for (GameObject* g : line->Links()) EXPECT_FALSE(g->getComponent<Renderer>()->enabled());
    EXPECT_NEAR(line->Line()->position(4).x, 4, 0.3f);
}

// The count still follows the distance: 0.5 gives one link and 1.5 gives two. Both lengths take
// the warning path, where the ends are left as they are.
TEST_F(ChainTest, PointsTooCloseGiveTheWarningAndAShortUntreatedChain) {
    for (auto [bx, count] : {std::pair{0.5f, 1u}, {1.5f, 2u}}) {
        SCOPED_TRACE(bx);
        load(bx);
        Log::setEnabled(true);  // the Release build model keeps the log quiet
        LogCapture logs;
        build();
        EXPECT_EQ(links().size(), count);
        EXPECT_TRUE(logs.contains("Distance from pointA to pointB is very small, increase distance"));
        // In a chain of normal length the last link would be a trigger, so a plain collider here
        // shows that the end treatment was left out.
        if (count == 2) {
            EXPECT_FALSE(links()[1]->getComponent<Collider2D>()->isTrigger()) << "no end treatment";
        }
    }
}

// The angle is that of the line, not of its direction: swapping the ends gives the same result.
// From (0, 0) to (-1, -1) the direction is -135 degrees but the link gets 45; a rise of 1 over 2
// gives atan(0.5) = 26.565.
TEST_F(ChainTest, LinksTurnAboutTheViewAxisAlongTheLine) {
    struct Case {
        Vec2 a, b;
        float angle;
    };
    for (Case c : {Case{{0, 0}, {1, 0}, 0},
                   {{0, 0}, {1, -1}, -45},
                   {{0, 0}, {-1, -1}, 45},
                   {{0, 0}, {-1, 1}, -45},
                   {{2, 1}, {4, 2}, 26.565f}})
        EXPECT_NEAR(ChainBuilder::LinkAngle(c.a, c.b), c.angle, 1e-3f) << c.b.x << "," << c.b.y;
}

TEST_F(ChainTest, ThePoolHandsOutIdleCopiesAndGrowsWhenAllAreInUse) {
    load(10);
    builder.InitPool(link, 2);
    ASSERT_TRUE(builder.poolHolder);
    EXPECT_EQ(builder.poolHolder->name(), "Available Chains Holder");
    ObjectPool& pool = *builder.pool;
    ASSERT_EQ(pool.pooledObjects.size(), 2u);
    for (auto& w : pool.pooledObjects) {
        EXPECT_FALSE(w->activeSelf());
        EXPECT_EQ(w->name(), "availableChain");
    }
    // Get marks a copy as used by making it active. Two calls use up both idle copies, so the
    // third has to add one and the list grows from 2 to 3.
    GameObject* first = pool.Get();
    GameObject* second = pool.Get();
    EXPECT_NE(first, second);
    GameObject* third = pool.Get();
    EXPECT_EQ(pool.pooledObjects.size(), 3u);
    EXPECT_TRUE(third->activeSelf());
    // The released copy is the only idle one, so the next Get must return it.
    pool.Release(second);
    EXPECT_EQ(pool.Get(), second) << "a released copy is used again";
    // Remove takes the copy off the list altogether, 3 to 2, where Release would keep it there for
    // reuse.
    pool.Remove(first);
    EXPECT_EQ(pool.pooledObjects.size(), 2u);
}

TEST_F(ChainTest, ClearingReturnsTheMiddleLinksToThePoolAndDestroysTheRest) {
    load(10);
    // One copy for each of the eleven links, so building doesn't make the pool grow and the counts
    // below start from 11.
    builder.InitPool(link, 11);
    build();
    ASSERT_EQ(links().size(), 11u);
    // The holder is destroyed by the clearing, so it is watched through a weak pointer; the raw
    // one would dangle after the step.
    Weak<GameObject> h(holder);
    builder.ClearChain();
    step();
    EXPECT_FALSE(h);
    size_t idle = 0;
    // A copy counts as returned only if it is both inactive and back under the pool's holder.
    for (auto& w : builder.pool->pooledObjects)
        if (w && !w->activeSelf() && w->parent() == builder.poolHolder.get()) ++idle;
    // Ten hinges in hierarchy order (the second link carries two): positions 2 to 7, links 3 to 8,
    // go back; the five links left and the holder leave the pool's list.
    EXPECT_EQ(idle, 6u);
    // 11 copies less the 5 that were destroyed: the list keeps no entries for dead links.
    EXPECT_EQ(builder.pool->pooledObjects.size(), 6u);
}

namespace {
// Starts from a drawn chain of ten links, x = 0 to 9 at height 8. The two frames in SetUp pass
// before the line is used.
class CutTest : public ChainTest {
protected:
    void SetUp() override {
        ChainTest::SetUp();
        load(9);
        build(false, false, true);
        step(2);
        line = holder->getComponent<UseLineRenderer>();
        ASSERT_TRUE(line);
        ASSERT_EQ(line->Links().size(), 10u);
    }
    UseLineRenderer* line = nullptr;
};
}  // namespace

TEST_F(CutTest, CuttingTenLinksAtTheFifthKeepsFourMovesFiveAndDropsTheCutOne) {
    EXPECT_EQ(line->Line()->positionCount(), 10);
    EXPECT_NEAR(line->Line()->startWidth, 1.0f, 1e-4f) << "width of the first link";
    GameObject* cut = obj("chain 5");
    cut->getComponent<HingeJoint2D>()->setEnabled(false);  // as a break leaves it
    line->CutAt("chain 5", true);

    // The ten links are split as 4 + 1 + 5: 1 to 4 stay, 5 goes to the holder for broken links and
    // 6 to 10 move to the new part.
    ASSERT_EQ(links().size(), 4u);
    EXPECT_EQ(line->Line()->positionCount(), 4);
    // The texture scale shrinks with the link count, 10 * 4 / 10 = 4, so the pattern keeps its
    // size on each link instead of stretching over the shorter line.
    EXPECT_FLOAT_EQ(line->Line()->textureScale.x, 10 * 4 / 10.0f);
    GameObject* part = obj("new part");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children().size(), 5u);
    EXPECT_EQ(part->children().front()->name(), "chain 6");
    EXPECT_EQ(part->children().back()->name(), "chain 10") << "the end link goes with the part";
    EXPECT_EQ(cut->parent(), obj("Broken Chains Holder"));
    EXPECT_TRUE(cut->getComponent<Collider2D>()->isTrigger());

    // The new part's line is looked at only after two frames, which give its own component time to
    // set it up.
    step(2);
    UseLineRenderer* other = part->getComponent<UseLineRenderer>();
    ASSERT_TRUE(other && other->Line());
    EXPECT_FLOAT_EQ(other->Line()->textureScale.x, 10 * 5 / 10.0f);
    EXPECT_EQ(other->Line()->positionCount(), 5);
}

TEST_F(CutTest, WithoutNewMaterialsThePiecesShareOneAndAnUnknownNameMakesAPartThatGoes) {
    // No link has this name, so none moves, yet a holder for the cut-off part is still made. With
    // false, that part takes over the same material object.
    line->CutAt("chain 99", false);
    EXPECT_EQ(links().size(), 10u);
    EXPECT_EQ(line->Line()->positionCount(), 10);
    Weak<GameObject> part(obj("new part"));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->getComponent<UseLineRenderer>()->ropeMaterial, line->ropeMaterial);
    step(3);
    EXPECT_FALSE(part) << "an empty holder destroys itself";
}

namespace {
class BreakTest : public CutTest {
protected:
    // Pulls link 3 away from link 4 and lets the physics step see it.
    void stretch() {
        // Link 4 rests near (3, 8), so this pulls it about 2 units down from its joint with link
        // 3. Setting the body's position bypasses the solver, and the step then sees the gap.
        obj("chain 4")->getComponent<Rigidbody2D>()->setPosition({3, 6});
        step(1);
    }
    // Looks through the roots of all loaded scenes. Parts already marked for destruction are
    // skipped, as they can stay in the hierarchy for a while.
    int parts() const {
        int n = 0;
        for (Scene* s : Engine::current().scenes().scenes())
            for (auto& r : s->roots())
                if (r->name() == "new part" && !r->destroyPending()) ++n;
        return n;
    }
};
}  // namespace

TEST_F(BreakTest, NothingBreaksInTheFirstSecondThenAStretchedLinkBreaksOnce) {
    Breakable* b3 = obj("chain 3")->getComponent<Breakable>();
    stretch();
    EXPECT_FALSE(b3->Broken()) << "watched only after a second";
    // With the 2 frames of SetUp and the one in stretch() this makes 63, just past the second in
    // which links aren't watched.
    step(60);
    // Bent and stretched in one step: one break, one cut.
    obj("chain 4")->getComponent<Rigidbody2D>()->setPosition({3, 6});
    obj("chain 4")->getComponent<Rigidbody2D>()->setRotation(80);
    step(1);
    EXPECT_TRUE(b3->Broken());
    // The count goes up only when limitBreakCount is set, so it stays 0 even though the link has
    // broken.
    EXPECT_EQ(b3->breakCount, 0) << "no shared budget";
    EXPECT_FALSE(obj("chain 3")->getComponent<HingeJoint2D>()->enabled());
    EXPECT_FALSE(obj("chain 3")->getComponent<Renderer>()->enabled());
    EXPECT_EQ(parts(), 1);
    ASSERT_TRUE(Breakable::audioSrc);
    EXPECT_TRUE(Breakable::audioSrc->isPlaying());
}

TEST_F(BreakTest, ALinkTheCutterDisabledDoesNotBreakWhenBentLater) {
    GameObject* cut = obj("chain 3");
    // With these limits out of reach, a further part or break sound could come only from link 3.
    for (GameObject* l : links())  // only the cut link could break
        if (l != cut) l->getComponent<Breakable>()->breakAngle = 180, l->getComponent<Breakable>()->breakDistance = 100;
    step(61);
    // The cutter's cut: the hinge off, the link a trigger, the chain cut there.
    cut->getComponent<HingeJoint2D>()->setEnabled(false);
    cut->getComponent<Collider2D>()->setTrigger(true);
    line->CutAt("chain 3", true);
    ASSERT_EQ(parts(), 1);
    // The break sound's source is static and shared by the links. Once it is stopped, finding it
    // playing later would mean a new break.
    Breakable::audioSrc->stop();
    // Still joined to its neighbour's body by its (disabled) hinge, and bent far past breakAngle.
    cut->getComponent<Rigidbody2D>()->setRotation(80);
    step(2);
    EXPECT_EQ(parts(), 1) << "no second cut";
    EXPECT_FALSE(Breakable::audioSrc->isPlaying()) << "no second break sound";
    EXPECT_TRUE(cut->getComponent<Breakable>()->Broken());
}

TEST_F(BreakTest, ASharedBudgetStopsEveryLinkAfterMaxBreaks) {
    for (GameObject* l : links()) {
        Breakable* br = l->getComponent<Breakable>();
        br->limitBreakCount = true;
        br->maxBreakCount = 1;
    }
    step(61);
    obj("chain 3")->getComponent<Breakable>()->Break();
    // links() is read again after the break, so this covers the links still under the holder. Each
    // has counted the break of link 3 as its own.
    for (GameObject* l : links()) EXPECT_EQ(l->getComponent<Breakable>()->breakCount, 1) << l->name();
    const int before = parts();
    // Link 2 rests near (1, 8), so this is a pull of about 6 units, three times what breaks a link
    // in the test above. Only the used-up budget can hold its hinge.
    obj("chain 2")->getComponent<Rigidbody2D>()->setPosition({1, 2});
    step(2);
    EXPECT_TRUE(obj("chain 2")->getComponent<HingeJoint2D>()->enabled());
    EXPECT_EQ(parts(), before) << "no further break";
}

TEST_F(MechanismTest, TheHangingChainBridgeSagsDrawnAsOneLineWithoutBreakingAtRest) {
    UseLineRenderer::brokenChainsHolderCreated = false;
    loadLevel(R"({"template": "Prefabs/Hills/ChainBridge", "position": [0, 3, 0]})", -20);
    UseLineRenderer* line = findObjectOfType<UseLineRenderer>();
    ASSERT_TRUE(line);
    // 2.5 seconds: the bridge settles and hangs well beyond the first second, in which no link
    // could break anyway.
    step(150);
    ASSERT_TRUE(line->Line());
    EXPECT_EQ(line->Line()->positionCount(), 13);
    // Links without a hinge are left out, since they have no joint that could give way.
    for (Breakable* b : findObjectsOfType<Breakable>())
        EXPECT_FALSE(b->getComponent<HingeJoint2D>() && b->Broken()) << b->name();
    EXPECT_EQ(findGameObject("new part"), nullptr);
    EXPECT_LT(findGameObject("chain 7")->transform().position().y, 2.9f) << "the middle hangs down";
    EXPECT_NEAR(findGameObject("chain 1")->transform().position().y, 3, 1e-3f) << "the ends are held";
    // This test runs on MechanismTest, without ChainTest's cleanup, so it resets the static flag
    // itself.
    UseLineRenderer::brokenChainsHolderCreated = false;
}

namespace {
struct DropCase {
    const char* name;
    float height;  // above the bridge, where the finger lets go
    bool breaks;
};
class ChainBridgeDropTest : public MechanismTest, public ::testing::WithParamInterface<DropCase> {};
}  // namespace

TEST_P(ChainBridgeDropTest, ADinoLetGoLowLandsOnTheBridgeAndOneLetGoHighBreaksIt) {
    const DropCase& c = GetParam();
    UseLineRenderer::brokenChainsHolderCreated = false;
    loadLevel(R"({"template": "Prefabs/Hills/ChainBridge", "position": [0, 3, 0]})", -9);
    // 1.5 seconds take the links past their first second, in which even the high drop would break
    // nothing.
    step(90);
    // A finger picks the Dino up beside the bridge, lifts it, carries it over the middle and
    // lets go.
    const Vec2 from = screenOf(dino->gameObject());
    // The bridge hangs from height 3, so the two cases let go at 4 and at 11. The screen points
    // are worked out once, before the finger moves.
    const Vec2 up = screenOf(Vec3{-9, 3 + c.height, 0}), over = screenOf(Vec3{0, 3 + c.height, 0});
    ScriptedInput& f = fingers();
    f.touchDown(from);
    int at = 1;
    // Two legs of 30 moves fill frames 1 to 60, so the finger lifts at 61. All of it is queued at
    // once and plays during the step below, which leaves 150 frames for the fall.
    for (auto [a, b] : {std::pair{from, up}, {up, over}})
        for (int i = 1; i <= 30; ++i, ++at) f.touchMove(a + (b - a) * (i / 30.0f), 0, at);
    f.touchUp(0, at);
    step(at + 150);
    EXPECT_EQ(findGameObject("new part") != nullptr, c.breaks);
    // The two height limits lie on either side of the gap between ground and bridge, so a Dino on
    // the ground can't pass for one standing on the sagging links.
    if (c.breaks) {
        EXPECT_LT(dino->transform().position().y, 1.5f) << "fell through to the ground";
    } else {
        EXPECT_EQ(dino->GetState(), Dino::State::Stop) << "landed on the bridge";
        EXPECT_GT(dino->transform().position().y, 2.5f) << "standing on the bridge";
    }
    UseLineRenderer::brokenChainsHolderCreated = false;
}

INSTANTIATE_TEST_SUITE_P(Heights, ChainBridgeDropTest,
                         ::testing::Values(DropCase{"Low", 1.0f, false}, DropCase{"High", 8.0f, true}),
                         [](const auto& p) { return std::string(p.param.name); });
