// The keyboard runner and the rope climber: running, facing and jumping from the ground; catching
// a rope link only in the air, climbing link by link within the rope, cut links, and letting go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/time.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "game/play/ropes/player_control.h"
#include "game/play/ropes/rope_control.h"
#include "tests/game/play/ropes/ropes_fixture.h"

using namespace dt;

namespace {
// The three pointers at the end are set by loadWithClimber, so a test has to call it, or
// hangOnRope which calls it, before using any other helper here. Keys are scripted through
// fingers() and take effect only as frames are stepped.
class ClimberTest : public RopesTest {
protected:
    // The climber at `at` (world), with climb times that fall between whole frames: a link every
    // 6 frames up and every 4 frames down.
    void loadWithClimber(Vec2 at, const std::string& more) {
        // At 1/60 s a frame, 0.09 s is 5.4 frames and 0.06 s is 3.6, so the first whole frames
        // past them are the 6th and the 4th. An interval that fell exactly on a frame would let
        // rounding decide between two counts.
        std::string climber = R"({"template": "Prefabs/Ropes/Climber", "name": "Climber", "position": [)" +
                              std::to_string(at.x) + ", " + std::to_string(at.y) +
                              R"(, 0], "components": [{"type": "RopeControl", "fields": {"climbUpInterval": 0.09,
                               "climbDownInterval": 0.06}}]})";
        loadScene(climber + (more.empty() ? "" : ",\n" + more));
        player = comp<PlayerControl>("Climber");
        rope = comp<RopeControl>("Climber");
        // Checked before the next line, which reads the body through player.
        ASSERT_TRUE(player && rope);
        body = player->getComponent<Rigidbody2D>();
    }
    // Drops the climber beside a hanging rope of 8 links (x 0, from y 7 down to y 3.5) while it
    // runs right, and waits for the catch.
    void hangOnRope() {
        // The links sit at y 7, 6.5, 6 and so on to 3.5, so a start at y 5.3 beside them leads to
        // a catch in the middle of the rope, with links to climb both above and below.
        loadWithClimber({-0.9f, 5.3f}, chainJson("Rope", {0, 7}, 8));
        fingers().keyDown(KeyCode::RightArrow);
        ASSERT_TRUE(stepUntil([&] { return rope->hanging(); }, 120)) << "never caught the rope";
        fingers().keyUp(KeyCode::RightArrow);
        // Half a second with no key held lets the swing from the catch die down before a test
        // measures positions or climb times.
        step(30);
    }
    bool collidersOn() const {
        for (Collider2D* c : player->gameObject()->getComponentsInChildren<Collider2D>(true))
            if (!c->enabled()) return false;
        return true;
    }
    // Not the opposite of collidersOn: with some colliders on and some off, both return false, so
    // a test must ask for the state it means.
    bool collidersOff() const {
        for (Collider2D* c : player->gameObject()->getComponentsInChildren<Collider2D>(true))
            if (c->enabled()) return false;
        return true;
    }
    // Frames between successive changes of the link held while `key` is held, up to `frames`.
    std::vector<int> climbGaps(KeyCode key, int frames) {
        // The first gap runs from the key press and not from a link change, so it depends on how
        // the climb timer stood at that moment. Callers therefore compare exact gaps from index 1
        // on.
        std::vector<int> gaps;
        fingers().keyDown(key);
        int last = rope->linkIndex(), since = 0;
        // Also ends when the climber lets go, so the result may cover fewer than `frames` frames.
        for (int i = 0; i < frames && rope->hanging(); ++i) {
            step();
            ++since;
            if (rope->linkIndex() != last) {
                gaps.push_back(since);
                since = 0;
                last = rope->linkIndex();
            }
        }
        fingers().keyUp(key);
        // Plays the key release, so a following call with another key does not start with both
        // held.
        step();
        return gaps;
    }
    // Borrowed from the loaded scene. Each loadWithClimber sets all three again, which a test that
    // loads twice relies on.
    PlayerControl* player = nullptr;
    RopeControl* rope = nullptr;
    Rigidbody2D* body = nullptr;
};
}  // namespace

TEST_F(ClimberTest, RunsUpToItsTopSpeedFacingTheWayItRuns) {
    loadWithClimber({-6, 0.6f}, "");
    step(20);
    ASSERT_TRUE(player->grounded);
    // The second pass starts while the climber still moves right, so its 60 frames cover the turn
    // as well as the run up to speed.
    for (auto [key, sign] : {std::pair{KeyCode::RightArrow, 1.0f}, std::pair{KeyCode::LeftArrow, -1.0f}}) {
        fingers().keyDown(key);
        step(60);
        // The cap is applied before each step's push, so between steps the speed may exceed it
        // by one push at most.
        const float push = player->moveForce / body->mass() * Time::fixedDeltaTime();
        // Speeds are multiplied by sign, so running the right way counts as positive in both
        // passes. A run the wrong way would make lo negative and fail the first check, even though
        // hi never drops below its starting 0.
        float lo = 1e9f, hi = 0;
        for (int i = 0; i < 30; ++i) {
            step();
            lo = std::min(lo, sign * body->velocity().x);
            hi = std::max(hi, sign * body->velocity().x);
        }
        EXPECT_GT(lo, player->maxSpeed * 0.9f);
        EXPECT_LE(hi, player->maxSpeed + push + 0.01f);
        EXPECT_EQ(player->facingRight, sign > 0);
        EXPECT_EQ(player->transform().localScale().x > 0, sign > 0) << "the picture faces the run";
        fingers().keyUp(key);
        step();
    }
}

TEST_F(ClimberTest, JumpsFromTheGroundOnlyWithOneOfItsClips) {
    loadWithClimber({0, 0.6f}, "");
    step(20);
    // Cleared after landing, so the log holds only what the jump plays and its size can be
    // compared exactly.
    AudioSystem::current()->clearPlayLog();
    fingers().keyPress(KeyCode::Space);
    ASSERT_TRUE(stepUntil([&] { return body->velocity().y > 5; }, 10)) << "no jump from the ground";
    const auto& plays = AudioSystem::current()->playLog();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].clip == "item_jump" || plays[0].clip == "spring_boing") << plays[0].clip;

    // In the air "Jump" does nothing.
    step(10);
    ASSERT_FALSE(player->grounded);
    // Three frames after the second press the upward speed must be lower than this, as gravity
    // alone makes it. A second jump would push it up and would also add a second entry to the play
    // log.
    const float vy = body->velocity().y;
    fingers().keyPress(KeyCode::Space);
    step(3);
    EXPECT_LT(body->velocity().y, vy);
    EXPECT_EQ(AudioSystem::current()->playLog().size(), 1u);
}

namespace {
struct CatchCase {
    const char* name;
    Vec2 climber;  // start, running right into the link
    float linkY;   // centre of a single upright link at x 0
    bool hingeOn;
    bool caught;
};
class ClimberCatchTest : public ClimberTest, public ::testing::WithParamInterface<CatchCase> {};
}  // namespace

TEST_P(ClimberCatchTest, CatchesAHingedLinkOnlyInTheAir) {
    // The post is 1.2 high, so with its centre at y 4 it reaches from 3.4 to 4.6, and at 0.6 it
    // stands on the ground from 0 to 1.2. It is kinematic and stays put without a rope, and its
    // hinge is switched on or off by the case, which is how a cut link is told from a whole one.
    const CatchCase& c = GetParam();
    loadWithClimber(c.climber, R"({"name": "Holder", "children": [{"name": "Post", "tag": "rope2D", "layer": "Rope",
        "position": [0, )" + std::to_string(c.linkY) +
                                   R"(, 0], "components": [
        {"type": "Rigidbody2D", "fields": {"bodyType": "Kinematic"}},
        {"type": "BoxCollider2D", "fields": {"size": [0.2, 1.2]}},
        {"type": "HingeJoint2D", "enabled": )" +
                                   (c.hingeOn ? "true" : "false") + "}]}]}");
    fingers().keyDown(KeyCode::RightArrow);
    step(50);
    GameObject* post = obj("Post");
    // Being caught shows in three places that must agree: the rope control reports hanging, the
    // climber becomes a child of the link, and PlayerControl is switched off.
    EXPECT_EQ(rope->hanging(), c.caught);
    EXPECT_EQ(player->gameObject()->parent() == post, c.caught);
    EXPECT_EQ(player->enabled(), !c.caught);
    if (c.caught) {
        EXPECT_TRUE(collidersOff());
        EXPECT_EQ(rope->currentLink(), post);
        EXPECT_NEAR(player->transform().position().x, 0, 1e-3f) << "sits on the link";
        EXPECT_NEAR(player->transform().localEulerAngles().z, 90, 1e-2f) << "turned to the hanging side";
    } else {
        EXPECT_TRUE(collidersOn());
    }
}

// The two air cases differ only in the hinge, so the hinge alone decides between them. The ground
// case has a working hinge and still must not catch.
INSTANTIATE_TEST_SUITE_P(Links, ClimberCatchTest,
                         ::testing::Values(CatchCase{"InTheAir", {-0.9f, 4.6f}, 4.0f, true, true},
                                           CatchCase{"OnTheGround", {-2.5f, 0.6f}, 0.6f, true, false},
                                           CatchCase{"CutLinkInTheAir", {-0.9f, 4.6f}, 4.0f, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ClimberTest, ClimbsOneLinkPerIntervalUpToTheSecondLinkAndLetsGoBelowTheLast) {
    hangOnRope();
    const int caughtAt = rope->linkIndex();
    // Above 2 there are at least two link changes on the way up to link 1, so at least one gap is
    // left to compare after the first is skipped.
    ASSERT_GT(caughtAt, 2);
    ASSERT_EQ(rope->links().size(), 8u);
    EXPECT_NEAR(player->transform().position().x, rope->currentLink()->transform().position().x, 1e-4f);
    EXPECT_NEAR(player->transform().position().y, rope->currentLink()->transform().position().y, 1e-4f);

    // Climbing stops at index 1, so a catch at index 4 gives the changes 4 to 3, 3 to 2 and 2 to
    // 1: three gaps, which is caughtAt - 1.
    std::vector<int> up = climbGaps(KeyCode::UpArrow, 120);
    EXPECT_EQ(rope->linkIndex(), 1) << "never onto the top link";
    ASSERT_EQ(up.size(), static_cast<size_t>(caughtAt - 1));
    for (size_t i = 1; i < up.size(); ++i) EXPECT_EQ(up[i], 6) << "climb " << i;
    EXPECT_EQ(player->gameObject()->parent(), rope->currentLink());

    std::vector<int> down = climbGaps(KeyCode::DownArrow, 120);
    // From index 1 to index 7 are six changes. Letting go below the last link adds no seventh, so
    // the index must stay as it is when the climber drops.
    ASSERT_EQ(down.size(), 6u) << "down to the last link";
    for (size_t i = 1; i < down.size(); ++i) EXPECT_EQ(down[i], 4) << "climb " << i;
    EXPECT_FALSE(rope->hanging()) << "holding down at the last link lets go";
    EXPECT_EQ(player->gameObject()->parent(), nullptr);
}

TEST_F(ClimberTest, JumpingOffLetsGoJumpsAndCatchesNothingDuringThePause) {
    hangOnRope();
    AudioSystem::current()->clearPlayLog();
    fingers().keyPress(KeyCode::Space);
    // A single frame is enough for the whole release: the climber must already be off the link,
    // enabled and upright after it.
    step();
    EXPECT_FALSE(rope->hanging());
    EXPECT_EQ(player->gameObject()->parent(), nullptr);
    EXPECT_TRUE(player->enabled());
    EXPECT_NEAR(player->transform().eulerAngles().z, 0, 1e-3f) << "upright again";
    EXPECT_TRUE(stepUntil([&] { return body->velocity().y > 3; }, 5)) << "the jump needs no ground";
    EXPECT_EQ(AudioSystem::current()->playLog().size(), 1u);

    // The colliders stay off for the pause (0.4 s), so nothing is caught, then come back.
    stepSeconds(0.3);
    // This check comes 0.3 s and a few frames after the release and the next one 0.2 s later, so
    // the two lie on either side of the pause.
    EXPECT_TRUE(collidersOff());
    stepSeconds(0.2);
    EXPECT_TRUE(collidersOn());
}

TEST_F(ClimberTest, ACutLinkStopsTheClimbUpAndDropsTheClimberOnTheWayDown) {
    for (bool upwards : {true, false}) {
        SCOPED_TRACE(upwards ? "up" : "down");
        hangOnRope();
        const int at = rope->linkIndex();
        // These bounds keep the other rules of the rope out of the result. The link above is at
        // least index 1, so the ban on the top link cannot be what stops the climb, and the link
        // below exists, so the drop is not the one past the rope's end.
        ASSERT_GT(at, 1);
        ASSERT_LT(at, 7);
        GameObject* next = rope->links()[static_cast<size_t>(upwards ? at - 1 : at + 1)].get();
        // Switching off the hinge is all it takes for the climber to treat a link as cut; its
        // collider and picture stay as they were.
        next->getComponent<HingeJoint2D>()->setEnabled(false);
        if (upwards) {
            // Called directly and not by key, so neither the climb interval nor a physics step
            // comes between the cut and the checks.
            rope->ClimbUp();
            EXPECT_TRUE(rope->hanging());
            EXPECT_EQ(rope->linkIndex(), at);
        } else {
            rope->ClimbDown();
            EXPECT_FALSE(rope->hanging());
            EXPECT_EQ(player->gameObject()->parent(), nullptr);
        }
    }
}
