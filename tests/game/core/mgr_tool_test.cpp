// Delayed calls, end-of-frame calls and random repeaters.
#include <gtest/gtest.h>
#include "engine/core/find.h"

#include <stdexcept>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/gestures/gesture_controller.h"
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

TEST_F(MgrToolTest, EndOfFrameCallsRunAfterTheFrameIsDrawn) {
    std::vector<uint64_t> frames;
    tool->CallAtEndOfFrame(owner, [&] { frames.push_back(Time::frameCount()); });
    EXPECT_TRUE(frames.empty());
    step();
    EXPECT_EQ(frames, (std::vector<uint64_t>{1}));
}

TEST_F(MgrToolTest, RepeaterFiringTimesCountRealTime) {
    std::vector<uint64_t> fired;
    std::vector<float> intervals;
    tool->AddRandomRepeat(
        owner, [&] { fired.push_back(Time::frameCount()); }, 2.0f, 2.0f);
    tool->AddRandomRepeat(
        owner, [&](float i) { intervals.push_back(i); }, 0.5f, 1.5f);
    Time::setTimeScale(0);  // real time: paused games still repeat
    step(60 * 5);
    // Elapsed grows by 1/60 per frame except on firing frames; it must exceed 2 s: the first
    // firing is on the frame after 121 frames of counting, and each later one 121 frames on.
    ASSERT_GE(fired.size(), 2u);
    EXPECT_EQ(fired[0], 122u);
    EXPECT_EQ(fired[1] - fired[0], 122u);
    ASSERT_FALSE(intervals.empty());
    for (float i : intervals) {
        EXPECT_GE(i, 0.5f);
        EXPECT_LE(i, 1.5f);
    }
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
