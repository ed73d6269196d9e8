// The level camera: following, the aspect-corrected bounds and the held-Dino rule.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "game/play/level/camera_follow.h"
#include "tests/support/game_fixture.h"

using namespace dt;

namespace {
// Checks the follower frame by frame: make builds a camera and its target, cameraAfterFrame moves
// that target and steps once, and the camera's new position is compared with a worked-out one.
// Game time matters, because the follower eases at first and follows exactly later, so tests of
// exact places let a second pass beforehand. g_held is the answer heldForTest gives the follower,
// and TearDown sets it back.
bool g_held = false;
bool heldForTest(MgrScene*) { return g_held; }

class CameraFollowTest : public dt::test::GameTest {
protected:
    // The query is set through a static function and would outlive the fixture; withdrawn here, it
    // is gone even after a failed assertion.
    void TearDown() override {
        CameraFollow::SetHeldQuery(nullptr);
        g_held = false;
        GameTest::TearDown();
    }
    // A camera (4:3 when narrow, else the 16:9 default screen) with a follower whose fields are
    // set before its creation step, as a scene file would.
    CameraFollow* make(Vec2 maxXY, Vec2 minXY, bool narrow = false, float xOffset = 0, float yOffset = 0) {
        // Each call replaces the fixture's target, and cameraAfterFrame moves only the newest, so
        // a follower from an earlier make would not react to it.
        target = GameObject::create("Dino");
        GameObject* g = GameObject::create("Main Camera");
        g->setActive(false);
        g->transform().setPosition({0, 0, -10});
        auto* cam = g->addComponent<Camera>();
        cam->orthographicSize = 5;
        // Three quarters of a 16:9 screen's width is 4:3, since 16/9 x 0.75 = 4/3.
        if (narrow) cam->rect = {0, 0, 0.75f, 1};  // 960 x 720
        auto* f = g->addComponent<CameraFollow>();
        f->m_MaxXAndY = maxXY;
        f->m_MinXAndY = minXY;
        f->m_XOffset = xOffset;
        f->m_YOffset = yOffset;
        f->m_Target = target;
        g->setActive(true);
        return f;
    }
    Vec3 cameraAfterFrame(CameraFollow* f, Vec3 targetPos) {
        target->transform().setPosition(targetPos);
        step();
        return f->transform().position();
    }
    GameObject* target = nullptr;
};
}  // namespace

TEST_F(CameraFollowTest, WideScreenNarrowsTheHorizontalBoundsOnce) {
    CameraFollow* wide = make({20, 10}, {-20, 0});
    // Half the view's height is 5, so its half width is 8.89 at 16:9 and 6.67 at 4:3; each bound
    // moves inward by the difference, 2.22.
    EXPECT_NEAR(wide->m_MaxXAndY.x, 20 - (16.0f / 9 - 4.0f / 3) * 5, 1e-3f);  // 17.78
    EXPECT_NEAR(wide->m_MinXAndY.x, -20 + 2.2222f, 1e-3f);
    CameraFollow* same = make({20, 10}, {-20, 0}, true);
    EXPECT_NEAR(same->m_MaxXAndY.x, 20, 1e-4f);
    EXPECT_NEAR(same->m_MinXAndY.x, -20, 1e-4f);
    // All-zero bounds mean no bounds, and the correction must not turn them into -2.22 and 2.22.
    CameraFollow* none = make({0, 0}, {0, 0});
    EXPECT_FALSE(none->UsesBounds());
}

TEST_F(CameraFollowTest, FollowsExactlyWithinTheBoundsOnceTheGameHasRunASecond) {
    CameraFollow* f = make({20, 10}, {-20, 0}, false, 1, 2);
    stepSeconds(1);
    struct Case {
        Vec3 target;
        Vec2 want;
    };
    // The offset (1, 2) is added before the clamp: x 30 becomes 31 and is cut to 17.78, and y -9
    // becomes -7 and is raised to 0.
    const Case cases[] = {
        {{3, 4, 0}, {4, 6}},            // inside: target plus offset
        {{30, 4, 0}, {17.7778f, 6}},    // right end (corrected)
        {{-30, 4, 0}, {-17.7778f, 6}},  // left end (corrected)
        {{0, 20, 0}, {1, 10}},          // above the upper bound
        {{0, -9, 0}, {1, 0}},           // below the lower bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.x);
        Vec3 p = cameraAfterFrame(f, c.target);
        EXPECT_NEAR(p.x, c.want.x, 1e-3f);
        EXPECT_NEAR(p.y, c.want.y, 1e-3f);
        EXPECT_FLOAT_EQ(p.z, -10);  // the camera keeps its own depth
    }

    CameraFollow* free = make({0, 0}, {0, 0});
    Vec3 p = cameraAfterFrame(free, {500, -300, 7});
    EXPECT_EQ(p, (Vec3{500, -300, -10}));
}

TEST_F(CameraFollowTest, EarlyFramesEaseByGameTimeSinceStart) {
    CameraFollow* f = make({0, 0}, {0, 0});
    Vec3 p = cameraAfterFrame(f, {60, 0, 0});
    float t = Time::time();
    // Between 0 and 1 s the time itself is the easing factor: at 1/60 s the camera has gone 1 of
    // the 60 units.
    ASSERT_GT(t, 0);
    ASSERT_LT(t, 1);
    EXPECT_NEAR(p.x, 60 * t, 1e-3f);
}

TEST_F(CameraFollowTest, EarlyFramesEaseTowardTheOffsetGoalWithoutPilingTheOffsetUp) {
    // A run that starts in a level: the easing factor is below 1 for its first third of a second.
    CameraFollow* f = make({0, 0}, {0, 0}, false, 1, 1.5f);
    // The goal is target plus offset, (-3, -0.5). From (0, 0) the camera may only move left and
    // down, and not past the goal; an offset added again each frame would push it the other way.
    Vec3 prev = f->transform().position();
    for (int i = 0; i < 30; ++i) {
        Vec3 p = cameraAfterFrame(f, {-4, -2, 0});
        EXPECT_LE(p.x, prev.x + 1e-5f) << "frame " << i << ": moving away from the goal";
        EXPECT_LE(p.y, prev.y + 1e-5f) << "frame " << i << ": moving away from the goal";
        EXPECT_GE(p.x, -3 - 1e-4f);
        EXPECT_GE(p.y, -0.5f - 1e-4f);
        prev = p;
    }
    EXPECT_NEAR(prev.x, -3, 1e-3f);
    EXPECT_NEAR(prev.y, -0.5f, 1e-3f);
}

TEST_F(CameraFollowTest, LevelNarrowerThanTheScreenSitsAtTheMinimum) {
    CameraFollow* f = make({3, 10}, {1, 0});  // corrected: max 0.78, min 3.22
    stepSeconds(1);
    // The corrected maximum lies below the minimum, and the minimum wins for a target left of,
    // between or right of the two.
    for (float x : {-10.0f, 2.0f, 10.0f}) EXPECT_NEAR(cameraAfterFrame(f, {x, 5, 0}).x, 3.2222f, 1e-3f);
}

TEST_F(CameraFollowTest, UpperBoundHoldsWhileTheDinoIsHeldThenEasesByFrameTime) {
    CameraFollow::SetHeldQuery(&heldForTest);
    CameraFollow* f = make({20, 6}, {-20, 0});
    stepSeconds(1);
    EXPECT_FLOAT_EQ(f->CurrentMaxY(), 6);

    g_held = true;
    // This is the wanted bound, while CurrentMaxY is the one in force; it stays at 6 as long as
    // the Dino is held.
    f->m_MaxXAndY.y = 16;  // the lifted Dino's height + 6 would raise it
    stepSeconds(0.5);
    EXPECT_FLOAT_EQ(f->CurrentMaxY(), 6);
    EXPECT_NEAR(cameraAfterFrame(f, {0, 30, 0}).y, 6, 1e-4f);

    g_held = false;
    step();
    const float dt = Time::deltaTime();
    // One frame closes a share dt of the gap: at 1/60 s, from 6 to about 6.17. After 10 s less
    // than 0.001 is left.
    EXPECT_NEAR(f->CurrentMaxY(), 6 + (16 - 6) * dt, 1e-4f);
    stepSeconds(10);
    EXPECT_NEAR(f->CurrentMaxY(), 16, 0.1f);
}

TEST_F(CameraFollowTest, NothingToFollowLeavesTheCameraAlone) {
    CameraFollow* f = make({20, 10}, {-20, 0});
    destroyImmediate(target);
    // The fixture's target pointer is stale now, so the test steps directly instead of through
    // cameraAfterFrame, which would use it.
    step(3);
    EXPECT_EQ(f->transform().position(), (Vec3{0, 0, -10}));
}
