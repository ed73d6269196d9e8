// Delayed calls, end-of-frame calls and random repeaters.
#include <gtest/gtest.h>
#include "engine/core/find.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/gestures/gesture_controller.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "game/core/app.h"
#include "game/core/mgr_tool.h"
#include "tests/support/game_fixture.h"

using namespace dt;

class MgrToolTest : public dt::test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        App::Overrides().exportModel = ExportModel::Debug;
        tool = App::GetMgrTool();
        ASSERT_NE(tool, nullptr);
        owner = GameObject::create("owner");
    }
    MgrTool* tool = nullptr;
    GameObject* owner = nullptr;
};

TEST_F(MgrToolTest, DelayedCallsRunOnALaterFrameInTheirTime) {
    int zero = 0, game = 0, real = 0;
    tool->DelayCall(owner, 0, [&] { ++zero; });
    EXPECT_EQ(zero, 0);  // never inside the call
    tool->DelayCall(owner, 0.5f, [&] { ++game; });
    tool->DelayCall(
        owner, 0.5f, [&] { ++real; }, true);
    step();
    EXPECT_EQ(zero, 1);
    Time::setTimeScale(0);
    step(40);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 1);
    Time::setTimeScale(1);
    step(30);
    EXPECT_EQ(game, 1);
}

TEST_F(MgrToolTest, AGoneOwnerOrAResetDropsPendingCalls) {
    int ran = 0;
    GameObject* other = GameObject::create("other");
    tool->DelayCall(owner, 0.1f, [&] { ++ran; });
    tool->DelayCall(other->addComponent<GestureController>(), 0.1f, [&] { ++ran; });
    tool->CallAtEndOfFrame(owner, [&] { ++ran; });
    // Gone before the calls are due (a deferred destroy would let this frame's end-of-frame
    // call still see its owner, as it should).
    destroyImmediate(owner);
    destroyImmediate(other);
    step(30);
    EXPECT_EQ(ran, 0);

    tool->DelayCall(nullptr, 0.1f, [&] { ++ran; });
    tool->AddRandomRepeat(
        App::GetInstance()->gameObject(), [&] { ++ran; }, 0.01f, 0.01f);
    tool->ResetAll();
    step(30);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(tool->_RepeatLists.empty());
}

TEST_F(MgrToolTest, AFailingActionEndsOnlyItsOwnCall) {
    int ran = 0;
    tool->DelayCall(owner, 0.1f, [] { throw std::runtime_error("oops"); });
    tool->DelayCall(owner, 0.1f, [&] { ++ran; });
    step(10);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(log->count("oops"), 1);
}

// An end-of-frame call sees the picture of its own frame: drawn, and drawn with what the frame
// held (a call made before the drawing would see the frame before, or none at all).
TEST_F(MgrToolTest, EndOfFrameCallsRunAfterTheFrameIsDrawn) {
    RenderOptions r;
    r.width = 64;
    r.height = 36;
    auto* render = engine->addModule(std::make_unique<RenderSystem>(r));
    GameObject* cam = GameObject::create("camera");
    cam->setTag("MainCamera");
    auto* camera = cam->addComponent<Camera>();
    for (Color colour : {Color{1, 0, 0, 1}, Color{0, 0, 1, 1}}) {
        camera->backgroundColor = colour;
        std::vector<std::pair<uint64_t, Color>> seen;
        tool->CallAtEndOfFrame(owner, [&] {
            std::optional<FrameImage> f = render->lastFrame();
            seen.emplace_back(render->framesDrawn(), f ? f->pixel(32, 18) : Color{});
        });
        const uint64_t drawn = render->framesDrawn();
        EXPECT_TRUE(seen.empty());
        step();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, drawn + 1) << "this frame was drawn";
        EXPECT_NEAR(seen[0].second.r, colour.r, 0.01f);
        EXPECT_NEAR(seen[0].second.b, colour.b, 0.01f);
        step();
        EXPECT_EQ(seen.size(), 1u) << "once";
    }
}

// Repeaters count real time, so paused games still repeat. A repeater fires on the first frame
// whose counted time exceeds its interval, and the firing frame adds none: a fixed 2 s fires on
// the frame after 121 frames of counting, and each later one 122 frames on. A timed repeater is
// handed, at each firing, the interval that has just run out: the frames since its last firing
// bound it.
TEST_F(MgrToolTest, RepeaterFiringTimesCountRealTime) {
    Random::seed(7);
    std::vector<uint64_t> fired;
    std::vector<std::pair<uint64_t, float>> timed;
    const uint64_t t0 = Time::frameCount();
    tool->AddRandomRepeat(
        owner, [&] { fired.push_back(Time::frameCount() - t0); }, 2.0f, 2.0f);
    tool->AddRandomRepeat(
        owner, [&](float i) { timed.emplace_back(Time::frameCount() - t0, i); }, 0.5f, 1.5f);
    Time::setTimeScale(0);
    step(60 * 12);
    ASSERT_GE(fired.size(), 2u);
    EXPECT_EQ(fired[0], 122u);
    EXPECT_EQ(fired[1] - fired[0], 122u);
    ASSERT_GE(timed.size(), 8u);
    uint64_t last = 0;
    float lo = 2, hi = 0;
    for (auto [frame, interval] : timed) {
        SCOPED_TRACE(frame);
        const float counted = static_cast<float>(frame - last - 1);  // frames that added time
        EXPECT_LE((counted - 1) / 60, interval + 1e-4f);
        EXPECT_GT(counted / 60, interval - 1e-4f);
        EXPECT_GE(interval, 0.5f);
        EXPECT_LE(interval, 1.5f);
        lo = std::min(lo, interval), hi = std::max(hi, interval);
        last = frame;
    }
    EXPECT_GT(hi - lo, 0.1f) << "each interval is drawn anew";
}

TEST_F(MgrToolTest, RepeatersOfDestroyedOwnersLeaveWithoutStoppingTheWalk) {
    GameObject* a = GameObject::create("a");
    GameObject* b = GameObject::create("b");
    GameObject* c = GameObject::create("c");
    b->setActive(false);  // inactive owners keep their repeaters
    int fa = 0, fb = 0, fc = 0;
    tool->AddRandomRepeat(
        a, [&] { ++fa; }, 0.05f, 0.05f);
    tool->AddRandomRepeat(
        b, [&] { ++fb; }, 0.05f, 0.05f);
    tool->AddRandomRepeat(
        c, [&] { ++fc; }, 0.05f, 0.05f);
    step(2);
    destroy(a);
    step(8);
    EXPECT_EQ(fa, 0);
    EXPECT_GT(fb, 0);
    EXPECT_EQ(fb, fc);
    EXPECT_EQ(tool->_RepeatLists.size(), 2u);
}

TEST_F(MgrToolTest, RepeaterActionsMayAddRepeatersFailOrReset) {
    int added = 0, failing = 0;
    tool->AddRandomRepeat(
        owner,
        [&] {
            if (added++ == 0)
                tool->AddRandomRepeat(
                    owner, [&] { ++added; }, 0.0f, 0.0f);
        },
        0.0f, 0.0f);
    tool->AddRandomRepeat(
        owner,
        [&] {
            ++failing;
            throw std::runtime_error("bad repeat");
        },
        0.1f, 0.1f);
    step(13);
    EXPECT_EQ(tool->_RepeatLists.size(), 3u);
    // The failing one fired about once per 0.1 s, not every frame.
    EXPECT_LE(failing, 2);
    EXPECT_GE(failing, 1);
    tool->AddRandomRepeat(
        owner, [&] { tool->ResetAll(); }, 0.0f, 0.0f);
    step(3);
    EXPECT_TRUE(tool->_RepeatLists.empty());
}

TEST_F(MgrToolTest, RandomExcept) {
    for (int i = 0; i < 300; ++i) {
        int v = MgrTool::RandomExcept(1, 5, 2);
        ASSERT_TRUE(v == 1 || v == 3 || v == 4) << v;
    }
    // No other value in the range: an error and the minimum, never a hang.
    EXPECT_EQ(MgrTool::RandomExcept(3, 4, 3), 3);
    EXPECT_EQ(MgrTool::RandomExcept(5, 5, 0), 5);
    EXPECT_EQ(log->count("holds no value other than"), 2);
    EXPECT_EQ(MgrTool::RandomExcept(3, 4, 7), 3);
}

TEST_F(MgrToolTest, GestureSwitch) {
    // Without a controller the switch does nothing.
    for (auto* c : dt::findObjectsOfType<GestureController>(false)) destroyImmediate(c->gameObject());
    tool->DisableGestures(true);
    auto* gc = GameObject::create("g")->addComponent<GestureController>();
    tool->DisableGestures(false);
    EXPECT_TRUE(gc->enabled());
    tool->DisableGestures(true);
    EXPECT_FALSE(gc->enabled());
    tool->EnableGestures(false);
    EXPECT_FALSE(gc->enabled());
    tool->EnableGestures(true);
    EXPECT_TRUE(gc->enabled());
}
