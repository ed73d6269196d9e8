// UI tweens: direction, styles, restarting from the value reached, and lifetime.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/tweens.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

namespace {
// For values read midway, where the summed frame times carry rounding. End values are compared
// with EXPECT_FLOAT_EQ, because a finished tween lands on its end value.
constexpr float kTol = 1e-3f;

// Gives each test one object to animate. Scales are uniform, so the x component stands for all
// three.
class UITweenTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        go = GameObject::create("Button");
    }
    // Adds a new component on each call and fills it in before any frame runs, so the tween's
    // first update already sees these values. The object keeps the component; the returned pointer
    // is valid only as long as `go` lives.
    UITweenScale* scaleTween(float from, float to, float duration, TweenStyle style) {
        auto* t = go->addComponent<UITweenScale>();
        t->from = Vec3::one() * from;
        t->to = Vec3::one() * to;
        t->duration = duration;
        t->style = style;
        return t;
    }
    // Reads the transform and not the tween, so the tests check what was really applied.
    float sx() const { return go->transform().localScale().x; }
    GameObject* go = nullptr;
};
}  // namespace

TEST_F(UITweenTest, OnceForwardThenReverseEndsAtEachEndAndReportsEachEnding) {
    auto* t = scaleTween(1, 2, 0.5f, TweenStyle::Once);
    int finished = 0;
    t->addOnFinished(nullptr, [&] { ++finished; });
    stepSeconds(0.25);
    EXPECT_NEAR(sx(), 1.5f, kTol);
    EXPECT_TRUE(t->isPlaying());
    // 0.25 + 0.3 = 0.55 s overruns the 0.5 s duration; the scale must stop at 2, not reach 2.1.
    stepSeconds(0.3);
    EXPECT_FLOAT_EQ(sx(), 2.0f);
    EXPECT_FALSE(t->enabled());
    EXPECT_EQ(finished, 1);

    // Wakes the tween, which had disabled itself, and runs it back from 2. The callback was added
    // once and must report this second ending too.
    t->playReverse();
    stepSeconds(0.25);
    EXPECT_NEAR(sx(), 1.5f, kTol);
    stepSeconds(0.3);
    EXPECT_FLOAT_EQ(sx(), 1.0f);
    EXPECT_EQ(finished, 2);
}

TEST_F(UITweenTest, RepeatingStylesNeverFinish) {
    struct Case {
        TweenStyle style;
        double at;
        // Loop keeps the fraction: 1.25 gives 0.25 and 2.5 gives 0.5. PingPong needs 2 s for there
        // and back: 1.25 is 0.25 into the way back, so 0.75, and 2.25 is 0.25 into the next way
        // out.
        float expected;
    };
    // Duration 1 s from 0 to 1: Loop wraps to the start, PingPong comes back.
    for (Case c : {Case{TweenStyle::Loop, 1.25, 0.25f}, Case{TweenStyle::Loop, 2.5, 0.5f},
                   Case{TweenStyle::PingPong, 1.25, 0.75f}, Case{TweenStyle::PingPong, 2.25, 0.25f}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        SCOPED_TRACE(c.at);
        // The callback below captures a variable local to one pass of the loop, so the object
        // holding it goes before the next pass.
        destroyImmediate(go);
        go = GameObject::create("Pulse");
        int finished = 0;
        auto* t = scaleTween(0, 1, 1, c.style);
        t->addOnFinished(nullptr, [&] { ++finished; });
        stepSeconds(c.at);
        // The value changes by 1 per second, so this tolerance allows 0.02 s of timing difference.
        EXPECT_NEAR(sx(), c.expected, 0.02f);
        EXPECT_TRUE(t->enabled());
        EXPECT_EQ(finished, 0);
    }
}

TEST_F(UITweenTest, BeginRestartsFromTheValueReachedAndJumpsForZeroDuration) {
    UITweenScale::Begin(go, 0.2f, Vec3::one() * 3);  // 1 -> 3
    stepSeconds(0.1);
    // The value really reached is kept, not the ideal 2, because the second Begin must start from
    // exactly this number.
    const float midway = sx();
    EXPECT_NEAR(midway, 2.0f, 0.05f);
    auto* again = UITweenScale::Begin(go, 0.2f, Vec3::one());  // back from where it stands
    // Begin reuses the tween already on the object; two of them would both write the scale.
    EXPECT_EQ(go->getComponents<UITweenScale>().size(), 1u);
    EXPECT_FLOAT_EQ(again->from.x, midway);
    stepSeconds(0.1);
    EXPECT_NEAR(sx(), (midway + 1) / 2, 0.05f);
    // 0.1 + 0.15 = 0.25 s passes the 0.2 s duration, so the tween has ended.
    stepSeconds(0.15);
    EXPECT_FLOAT_EQ(sx(), 1.0f);

    // With no duration there is no frame to wait for: the scale is applied inside the call, and
    // the tween is left disabled.
    UITweenScale::Begin(go, 0, Vec3::one() * 4);
    EXPECT_FLOAT_EQ(sx(), 4.0f);
    EXPECT_FALSE(go->getComponent<UITweenScale>()->enabled());
}

TEST_F(UITweenTest, DelayAndClockChoice) {
    auto* t = scaleTween(1, 2, 0.5f, TweenStyle::Once);
    t->delay = 0.5f;
    stepSeconds(0.45);
    EXPECT_FLOAT_EQ(sx(), 1.0f);
    // Paused game: a real-time tween goes on, a game-time one stands still.
    Time::setTimeScale(0);
    // 0.75 s in all, of which 0.5 s is delay, so the scale is about halfway, near 1.5. The tween
    // was never told to ignore the time scale: real time is its default.
    stepSeconds(0.3);
    EXPECT_GT(sx(), 1.1f);
    auto* pos = go->addComponent<UITweenPosition>();
    pos->to = {10, 0, 0};
    pos->ignoreTimeScale = false;
    stepSeconds(0.5);
    EXPECT_FLOAT_EQ(go->transform().localPosition().x, 0.0f);
    // Only now does the position tween's clock run; the 0.5 s spent paused must not count towards
    // its progress.
    Time::setTimeScale(1);
    stepSeconds(0.5);
    EXPECT_NEAR(go->transform().localPosition().x, 5.0f, 0.2f);  // half of its 1 s
}

TEST_F(UITweenTest, CurveShapesTheBlend) {
    auto* t = go->addComponent<UITweenPosition>();
    t->to = {1, 0, 0};
    t->animationCurve = UICurve::easeInOut();
    // sample() applies a given progress directly, without a frame, so the curve is tested apart
    // from any clock.
    t->sample(0.25f);
    EXPECT_LT(go->transform().localPosition().x, 0.25f);
    t->sample(0.5f);
    EXPECT_NEAR(go->transform().localPosition().x, 0.5f, kTol);
    // Keys beyond 0..1 overshoot, as a springy curve does.
    t->animationCurve = UICurve({{0, 0, 0, 0}, {0.5f, 1.2f, 0, 0}, {1, 1, 0, 0}});
    // The middle key sits at 0.5 with value 1.2, so the position must be 1.2; a blend clamped to
    // 0..1 would stop at 1.
    t->sample(0.5f);
    EXPECT_NEAR(go->transform().localPosition().x, 1.2f, kTol);
}

TEST_F(UITweenTest, DestroyedOwnersAndObjectsEndSilently) {
    auto* t = scaleTween(1, 2, 0.2f, TweenStyle::Once);
    GameObject* listener = GameObject::create("Listener");
    int ownerCalls = 0, freeCalls = 0;
    t->addOnFinished(listener, [&] { ++ownerCalls; });
    // A callback may destroy the tween's own object; later callbacks of that ending still run
    // (destruction is deferred), none runs twice.
    t->addOnFinished(nullptr, [&] { destroy(go); });
    t->addOnFinished(nullptr, [&] { ++freeCalls; });
    // Goes before the tween ends, so its callback must be skipped while the other two still run.
    destroyImmediate(listener);
    stepSeconds(0.3);
    EXPECT_EQ(ownerCalls, 0);
    EXPECT_EQ(freeCalls, 1);
    // Completes the deferred destruction; `go` and `t` are not used from here on.
    step();

    // An object destroyed mid-tween takes its tween with it.
    GameObject* other = GameObject::create("Other");
    UITweenAlpha::Begin(other, 1, 0);
    step(5);
    destroy(other);
    // Gives a tween that outlived its object many frames in which to log an error.
    step(60);
    EXPECT_TRUE(log->texts(LogLevel::Error).empty());
}

TEST_F(UITweenTest, StopAllFreezesEveryTween) {
    // PingPong never ends by itself, so if this tween is disabled, stopAll did it. The second
    // tween has another type and sits on another object, to show that the stop reaches both.
    auto* a = scaleTween(1, 2, 1, TweenStyle::PingPong);
    auto* b = GameObject::create("B")->addComponent<UITweenRotation>();
    b->to = {0, 0, 90};
    step(10);
    UITween::stopAll();
    const float s = sx();
    step(10);
    EXPECT_FLOAT_EQ(sx(), s);
    EXPECT_FALSE(a->enabled());
    EXPECT_FALSE(b->enabled());
}
