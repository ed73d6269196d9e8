// The tool manager's press effects: the guard of the four bounces, their sequences, the
// squash, the pulse, the hop into a new parent, and their ends.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/box_collider.h"
#include "engine/ui/tweens.h"
#include "game/core/app.h"
#include "game/core/mgr_tool.h"
#include "tests/support/game_fixture.h"

using namespace dt;

namespace {
class PressTweenTest : public dt::test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        App::Overrides().exportModel = ExportModel::Debug;
        ASSERT_TRUE(App::CheckInstance());
        tool = App::GetMgrTool();
        a = GameObject::create("A");
        b = GameObject::create("B");
    }
    bool shaking(GameObject* g) const {
        for (auto& w : tool->_ShakeLists)
            if (w.get() == g) return true;
        return false;
    }
    static float sx(GameObject* g) { return g->transform().localScale().x; }
    MgrTool* tool = nullptr;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
};
}  // namespace

TEST_F(PressTweenTest, GuardRefusesRepeatedPresses) {
    // A second bounce 0.2 s after the first is refused; 0.6 s after, once the first has ended, it runs.
    tool->Bounce(a);
    EXPECT_TRUE(shaking(a));
    stepSeconds(0.2);
    const float stamp = tool->_LastShakeTime;
    tool->Bounce(a);
    EXPECT_FLOAT_EQ(tool->_LastShakeTime, stamp);
    stepSeconds(0.4);
    EXPECT_FALSE(shaking(a));
    tool->Bounce(a);
    EXPECT_TRUE(shaking(a));
    EXPECT_GT(tool->_LastShakeTime, stamp);
    stepSeconds(0.5);

    // A, then B, then A 0.1 s later: refused while A's own bounce runs, accepted once it ended.
    struct Case {
        bool big;
        double waitBeforeB;
        bool thirdRuns;
    };
    for (Case c : {Case{false, 0.25, true}, Case{true, 0.1, false}}) {
        SCOPED_TRACE(c.thirdRuns);
        auto press = [&] { c.big ? tool->BounceBig(a) : tool->Pop(a); };
        press();
        stepSeconds(c.waitBeforeB);
        tool->Pop(b);
        stepSeconds(0.1);
        press();
        EXPECT_EQ(tool->_LastShake.get() == a, c.thirdRuns);
        stepSeconds(1);
    }
}

TEST_F(PressTweenTest, PausedGameTimeKeepsTheLastObjectBlockedUntilAnotherIsPressed) {
    Time::setTimeScale(0);
    tool->Pop(a, 0, true);
    stepSeconds(0.5);  // real-time waits: the bounce has ended
    EXPECT_FALSE(shaking(a));
    tool->Pop(a, 0, true);
    EXPECT_FALSE(shaking(a));
    tool->Pop(b, 0, true);
    tool->Pop(a, 0, true);
    EXPECT_TRUE(shaking(a));
    Time::setTimeScale(1);
}

TEST_F(PressTweenTest, SequencesScaleFromTheScaleAtTheEndOfTheDelay) {
    using Op = void (*)(MgrTool&, GameObject*);
    struct Case {
        const char* name;
        Op op;
        float firstPeak;  // multiple of the start scale after 0.1 s
        double total;
    };
    const Case cases[] = {
        {"BounceBig", [](MgrTool& t, GameObject* g) { t.BounceBig(g); }, 1.3f, 0.45},
        {"Bounce", [](MgrTool& t, GameObject* g) { t.Bounce(g); }, 1.1f, 0.34},
        {"Pop", [](MgrTool& t, GameObject* g) { t.Pop(g); }, 1.1f, 0.2},
        {"PopSmall", [](MgrTool& t, GameObject* g) { t.PopSmall(g); }, 1.05f, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = GameObject::create(c.name);
        g->transform().setLocalScale({2, 2, 2});
        c.op(*tool, g);
        stepSeconds(0.1);
        EXPECT_NEAR(sx(g), 2 * c.firstPeak, 0.02f);
        stepSeconds(c.total - 0.1 + 0.1);  // each row's wait may end up to a frame late
        EXPECT_FALSE(shaking(g));
        EXPECT_NEAR(sx(g), 2.0f, 1e-3f);
    }
    // With a delay, the scale it returns to is the one when the delay ends.
    GameObject* late = GameObject::create("late");
    tool->Bounce(late, 1);
    stepSeconds(0.5);
    late->transform().setLocalScale({3, 3, 3});
    stepSeconds(0.6);
    EXPECT_NEAR(sx(late), 3.3f, 0.05f);
    stepSeconds(0.4);
    EXPECT_NEAR(sx(late), 3.0f, 1e-3f);
}

TEST_F(PressTweenTest, SquashEndsFlatAndStaysHittable) {
    a->transform().setLocalScale({2, 2, 2});
    a->addComponent<BoxCollider>()->size = {1, 1, 1};
    tool->Squash(a);
    EXPECT_EQ(a->transform().localScale(), Vec3::one());
    EXPECT_EQ(tool->_LastShake.get(), a);
    EXPECT_FALSE(shaking(a));
    stepSeconds(0.5);
    Vec3 s = a->transform().localScale();
    EXPECT_NEAR(s.x, 1, 1e-3f);
    EXPECT_NEAR(s.y, 1, 1e-3f);
    EXPECT_EQ(s.z, 0);
    // A depth scale of 0 must not break hit finding or inverse transforms.
    float d = -1;
    EXPECT_TRUE(a->getComponent<BoxCollider>()->raycast({{0.2f, 0.2f, -5}, {0, 0, 1}}, d));
    EXPECT_NEAR(d, 5, 1e-4f);
    Vec3 back = a->transform().inverseTransformPoint({0.3f, 0.1f, 2});
    EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y) && std::isfinite(back.z));
}

TEST_F(PressTweenTest, PulseStopsTheRunningTweenAndComesBackFromWhereItGot) {
    auto* old = UITweenScale::Begin(a, 5, Vec3::one() * 10);
    step();
    Weak<UITweenScale> oldTween(old);
    const float s0 = sx(a);
    tool->PulseScale(a, 0.2f, 1.2f);
    EXPECT_FALSE(oldTween);
    stepSeconds(0.1);
    EXPECT_NEAR(sx(a), s0 * 1.1f, 0.02f);
    stepSeconds(0.05);
    EXPECT_LT(sx(a), s0 * 1.1f);  // already on its way back
    stepSeconds(0.15 + 1.0 / 60);
    EXPECT_NEAR(sx(a), s0, 1e-3f);
}

TEST_F(PressTweenTest, OverlappingPulsesReturnToTheScaleBeforeTheFirst) {
    // Fast taps: each pulse starts while the one before is out or on its way back.
    struct Case {
        int framesApart;
        int pulses;
    };
    for (Case c : {Case{3, 3}, Case{1, 5}, Case{9, 4}}) {
        SCOPED_TRACE(c.framesApart);
        a->transform().setLocalScale(Vec3::one() * 2);
        for (int i = 0; i < c.pulses; ++i) {
            tool->PulseScale(a, 0.2f, 1.2f);
            EXPECT_LE(sx(a), 2 * 1.2f + 1e-4f);  // never grows past one pulse's reach
            step(c.framesApart);
        }
        stepSeconds(0.5);
        EXPECT_NEAR(sx(a), 2, 1e-4f);
    }

    // Once the pulses are over, a new one measures the scale the game has set since.
    a->transform().setLocalScale(Vec3::one() * 3);
    tool->PulseScale(a, 0.2f, 1.2f);
    step(3);
    tool->PulseScale(a, 0.2f, 1.2f);
    stepSeconds(0.5);
    EXPECT_NEAR(sx(a), 3, 1e-4f);
}

TEST_F(PressTweenTest, ReparentWithHop) {
    GameObject* slot = GameObject::create("Slot");
    slot->transform().setPosition({5, 1, 0});
    GameObject* item = GameObject::create("Item");
    item->transform().setPosition({0, 3, 0});
    GameObject* look = GameObject::create("Look", item);  // the part that hops
    int done = 0;
    tool->ReparentWithHop(&slot->transform(), item, look, 2, 0.4f, 0.1f, [&] { ++done; });
    stepSeconds(0.1);
    EXPECT_EQ(item->parent(), slot);
    stepSeconds(0.2);
    EXPECT_NEAR(look->transform().localPosition().y, 2.0f, 0.05f);  // at the top of the hop
    EXPECT_EQ(done, 0);
    stepSeconds(0.25);
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(look->transform().localPosition().y, 0, 1e-3f);
    EXPECT_NEAR(item->transform().position().x, 5, 1e-3f);
    EXPECT_NEAR(item->transform().position().y, 1, 1e-3f);

    // A mover gone before the delay ends: nothing happens, silently.
    GameObject* gone = GameObject::create("Gone");
    tool->ReparentWithHop(&slot->transform(), gone, gone, 1, 0.2f, 0.2f, [&] { ++done; });
    destroy(gone);
    stepSeconds(0.5);
    EXPECT_EQ(done, 1);
}

TEST_F(PressTweenTest, EndsOnDestroyedObjectsAndAtReset) {
    step();
    const size_t errorsBefore = log->texts(LogLevel::Error).size();
    tool->BounceBig(a);
    tool->Bounce(b);
    destroy(a);
    stepSeconds(0.5);
    EXPECT_TRUE(tool->_ShakeLists.empty());

    GameObject* c = GameObject::create("C");
    tool->BounceBig(c);
    tool->Squash(b);
    step();
    tool->ResetAll();
    EXPECT_TRUE(tool->_ShakeLists.empty());
    EXPECT_EQ(tool->_LastShake.get(), b);
    const float frozen = sx(c);
    stepSeconds(0.5);
    // The running tween may finish its own row, but no further row starts.
    EXPECT_NEAR(sx(c), std::max(frozen, 1.3f), 0.02f);
    EXPECT_EQ(log->texts(LogLevel::Error).size(), errorsBefore);
}
