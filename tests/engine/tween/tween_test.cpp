// Tweens stepped by the engine under the manual clock (1/60 s frames).
#include <gtest/gtest.h>

#include "engine/core/loader.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/tween/tween.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

namespace {

// Answers the messages a tween sends by name.
class Walker : public Component {
    DT_COMPONENT(Walker, Component)
public:
    static void describe(TypeBuilder<Walker>& b) {
        // Binds the names that tweens send to the methods. The first passes on the tween's value,
        // the second takes no argument.
        b.message("FadeWalkSpeed", &Walker::FadeWalkSpeed).message("OnComplete", &Walker::OnComplete);
    }
    std::vector<float> speeds;
    int completed = 0;
    void FadeWalkSpeed(float v) { speeds.push_back(v); }
    void OnComplete() { ++completed; }
};
DT_DEFINE_COMPONENT(Walker)

}  // namespace

class TweenTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine->addModule(std::make_unique<TweenSystem>());
        obj = GameObject::create("obj");
    }
    GameObject* obj = nullptr;
};

// Every kind lands exactly on its target in its last frame and not a frame before.
TEST_F(TweenTest, EachKindLandsExactlyOnTime) {
    // One row per kind: make starts the tween, read fetches the property it changes, and want is
    // its value at the end. All objects start at (1, 1, 0), turned 90 degrees about z, with scale
    // 2.
    struct Case {
        const char* what;
        std::function<Tween(GameObject*)> make;
        std::function<Vec3(GameObject*)> read;
        Vec3 want;
    };
    const Case cases[] = {
        {"moveTo",
         [](GameObject* g) {
             return Tween::moveTo(g, {3, -2, 0}, 0.5f);
         },
         [](GameObject* g) { return g->transform().position(); },
         {3, -2, 0}},
        {"moveBy",
         [](GameObject* g) {
             return Tween::moveBy(g, {0.1f, 0.7f, 0}, 0.5f);
         },
         [](GameObject* g) { return g->transform().position(); },
         {1.1f, 1.7f, 0}},
        {"moveBy along its own axes",
         [](GameObject* g) {
             // Turned by 90 degrees, the object's own +y points along world -x, so 2 units take it
             // from (1, 1) to (-1, 1).
             return Tween::moveBy(g, {0, 2, 0}, 0.5f).local();
         },
         [](GameObject* g) { return g->transform().localPosition(); },
         {-1, 1, 0}},
        // The short way from 90 to 0 is backwards.
        {"rotateTo",
         [](GameObject* g) {
             return Tween::rotateTo(g, {0, 0, 0}, 0.5f);
         },
         [](GameObject* g) { return g->transform().eulerAngles(); },
         {0, 0, 0}},
        {"rotateBy",
         [](GameObject* g) {
             // Added to the starting angle: 90 + 45 = 135.
             return Tween::rotateBy(g, {0, 0, 45}, 0.5f);
         },
         [](GameObject* g) { return g->transform().eulerAngles(); },
         {0, 0, 135}},
        {"scaleTo",
         [](GameObject* g) {
             return Tween::scaleTo(g, {0.1f, 0.1f, 1}, 0.5f);
         },
         [](GameObject* g) { return g->transform().localScale(); },
         {0.1f, 0.1f, 1}},
        {"scaleBy",
         [](GameObject* g) {
             // Multiplies the starting scale: 2 * 1.2 = 2.4 in x and y, and 2 * 1 in z.
             return Tween::scaleBy(g, {1.2f, 1.2f, 1}, 0.5f);
         },
         [](GameObject* g) { return g->transform().localScale(); },
         {2.4f, 2.4f, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* g = GameObject::create(c.what);
        g->transform().setPosition({1, 1, 0});
        g->transform().setEulerAngles({0, 0, 90});
        g->transform().setLocalScale({2, 2, 2});
        TweenHandle h = c.make(g).ease(Ease::CubicInOut);
        // 0.5 s is 30 frames. After 29 the eased progress is 1 - 4 * (1/30)^3, about 0.99985, so
        // the value is close to the target but not on it.
        step(29);
        EXPECT_TRUE(h.active());
        EXPECT_NE(c.read(g), c.want);
        step();
        Vec3 got = c.read(g);
        EXPECT_NEAR(got.x, c.want.x, 1e-4f);
        EXPECT_NEAR(got.y, c.want.y, 1e-4f);
        EXPECT_NEAR(got.z, c.want.z, 1e-4f);
        EXPECT_FALSE(h.active());
    }
}

TEST_F(TweenTest, ValueTweenReportsEveryStepAndEndsOnItsTarget) {
    std::vector<float> seen;
    Tween::value(obj, 10, 0, 0.1f).ease(Ease::QuadOut).onUpdate([&](float v) { seen.push_back(v); });
    step(10);
    // 0.1 s is 6 frames, so the last 4 of the 10 steps must report nothing more.
    ASSERT_EQ(seen.size(), 6u);
    // The first report comes after one frame of progress, not at the start value: QuadOut(1/6) = 1
    // - (5/6)^2 = 11/36, which gives about 6.94.
    EXPECT_FLOAT_EQ(seen[0], 10 - 10 * applyEase(Ease::QuadOut, 1.0f / 6));
    EXPECT_EQ(seen.back(), 0.0f);  // exactly, not nearly
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i], seen[i - 1]);
}

TEST_F(TweenTest, EasesKeepTheirEndsAndShape) {
    for (Ease e : {Ease::Linear, Ease::QuadIn, Ease::QuadOut, Ease::QuadInOut, Ease::CubicIn, Ease::CubicOut,
                   Ease::CubicInOut}) {
        EXPECT_EQ(applyEase(e, 0), 0.0f);
        EXPECT_EQ(applyEase(e, 1), 1.0f);
    }
    EXPECT_FLOAT_EQ(applyEase(Ease::QuadIn, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(applyEase(Ease::QuadOut, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(applyEase(Ease::CubicIn, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(applyEase(Ease::CubicOut, 0.5f), 0.875f);
    EXPECT_FLOAT_EQ(applyEase(Ease::QuadInOut, 0.25f), 0.125f);
    // The second half mirrors the first: at 0.75 a quarter remains, so the result is 1 - 4 *
    // 0.25^3 = 0.9375.
    EXPECT_FLOAT_EQ(applyEase(Ease::CubicInOut, 0.75f), 1 - 4 * 0.25f * 0.25f * 0.25f);
}

TEST_F(TweenTest, BySpeedTakesDistanceOverSpeed) {
    obj->transform().setPosition({1, 0, 0});
    // The speed replaces the duration, so the 99 seconds given here have no effect.
    Tween::moveTo(obj, {4, 0, 0}, 99).speed(6);  // 3 units at 6 per second: 0.5 s
    std::vector<float> v;
    // For a value tween the distance is the difference of its ends: 2 at 4 per second is 0.5 s, or
    // 30 updates.
    Tween::value(obj, 0, 2, 99).speed(4).onUpdate([&](float x) { v.push_back(x); });
    step(15);
    // Half the time is half the way, 1 + 1.5, as a tween without an ease runs linearly.
    EXPECT_NEAR(obj->transform().position().x, 2.5f, 1e-4f);
    step(15);
    EXPECT_EQ(obj->transform().position().x, 4.0f);
    EXPECT_EQ(v.size(), 30u);
    EXPECT_EQ(v.back(), 2.0f);
    EXPECT_EQ(Tween::count(obj), 0);
}

TEST_F(TweenTest, DelayWaitsAndTakesTheStartWhenItEnds) {
    Tween::moveTo(obj, {2, 0, 0}, 0.5f).delay(0.2f);
    step(6);
    EXPECT_EQ(obj->transform().position(), Vec3{});
    obj->transform().setPosition({1, 0, 0});  // moved by something else during the delay
    // The 0.2 s delay is 12 frames, and at its end the tween has not yet moved the object.
    step(6);
    EXPECT_EQ(obj->transform().position().x, 1.0f);
    step(15);
    // Halfway from 1 to 2. A start taken when the tween was made, at 0, would give 1.0 here.
    EXPECT_NEAR(obj->transform().position().x, 1.5f, 1e-4f);
    step(15);
    EXPECT_EQ(obj->transform().position().x, 2.0f);
}

TEST_F(TweenTest, CallbacksAndMessagesFireOnceAndOwnerBoundOnesEndWithTheirOwner) {
    auto* w = obj->addComponent<Walker>();
    GameObject* listener = GameObject::create("listener");
    GameObject* gone = GameObject::create("gone");
    int done = 0, goneCalls = 0;
    Tween::value(w, 1, 0, 0.05f)
        .onUpdateMessage("FadeWalkSpeed")
        .onCompleteMessage("OnComplete")
        .onComplete(listener, [&] { ++done; })
        .onComplete(gone, [&] { ++goneCalls; })
        .onUpdate(gone, [&](float) { ++goneCalls; });
    // Goes before the first step, so neither its update nor its completion callback may run, while
    // the tween and the other listeners carry on.
    destroyImmediate(gone);
    step(10);
    // 0.05 s is 3 frames, each reported to the component by message; the later steps add nothing.
    EXPECT_EQ(w->speeds, (std::vector<float>{1 - 1.0f / 3, 1 - 2.0f / 3, 0}));
    EXPECT_EQ(w->completed, 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(goneCalls, 0);
}

TEST_F(TweenTest, AnObjectDestroyedMidwayEndsItsTweensSilently) {
    auto* w = obj->addComponent<Walker>();
    GameObject* other = GameObject::create("other");
    int calls = 0;
    Tween::moveTo(obj, {5, 0, 0}, 0.5f).onComplete([&] { ++calls; }).onCompleteMessage("OnComplete");
    // The callback belongs to other, which stays alive. Its silence later can therefore only come
    // from the end of the tween's owner.
    Tween::value(w, 0, 1, 0.5f).onUpdate(other, [&](float) { ++calls; });
    step(10);
    // Ten updates of the value tween; the move is not finished, so its completion has added
    // nothing.
    EXPECT_EQ(calls, 10);
    calls = 0;
    destroy(obj);  // deferred: still there for the rest of this frame
    // Long enough for both tweens to have ended normally, so a completion that still fired would
    // be counted.
    step(60);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(TweenSystem::get()->activeCount(), 0);

    // A value tween owned by a component ends with the component alone.
    auto* w2 = other->addComponent<Walker>();
    // Here the game object stays and only the component that owns the tween is destroyed.
    TweenHandle h = Tween::value(w2, 0, 1, 1).onUpdateMessage("FadeWalkSpeed");
    step();
    destroyImmediate(w2);
    step();
    EXPECT_FALSE(h.active());
}

TEST_F(TweenTest, PauseResumeAndStopActOnAllTweensOfOneObject) {
    GameObject* bystander = GameObject::create("bystander");
    int completes = 0;
    Tween::moveTo(obj, {1, 0, 0}, 0.5f).onComplete([&] { ++completes; });
    Tween::value(obj, 0, 1, 0.5f).onComplete([&] { ++completes; });
    Tween::moveTo(bystander, {1, 0, 0}, 0.5f);
    // Halfway through all three tweens.
    step(15);
    Tween::pauseAll(obj);
    float x = obj->transform().position().x;
    // Long enough for the bystander to arrive, which shows that the pause holds for one object
    // only.
    step(30);
    EXPECT_EQ(obj->transform().position().x, x);
    EXPECT_EQ(bystander->transform().position().x, 1.0f);
    // Paused tweens still count as belonging to the object.
    EXPECT_EQ(Tween::count(obj), 2);
    Tween::resumeAll(obj);
    // The 15 frames that were left before the pause are enough, so the paused time was not counted
    // as progress.
    step(15);
    EXPECT_EQ(obj->transform().position().x, 1.0f);
    EXPECT_EQ(completes, 2);

    TweenHandle h = Tween::moveTo(obj, {0, 0, 0}, 0.5f).onComplete([&] { ++completes; });
    Tween::scaleTo(obj, {2, 2, 2}, 0.5f).onComplete([&] { ++completes; });
    // Five of 30 frames bring x from 1 to about 0.83.
    step(5);
    Tween::stopAll(obj);
    EXPECT_FALSE(h.active());
    step(60);
    EXPECT_EQ(completes, 2);
    // A stop leaves the object where it was, neither back at the start nor on at the target, and
    // calls no completion.
    EXPECT_LT(obj->transform().position().x, 1.0f);
    EXPECT_GT(obj->transform().position().x, 0.0f);

    Tween::moveTo(obj, {9, 0, 0}, 0.5f).onComplete([&] { ++completes; });
    Tween::value(bystander, 0, 1, 0.5f).onComplete([&] { ++completes; });
    // Ends the tweens of every object, with no completion for either of the two just started.
    Tween::killAll();
    step(60);
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(TweenSystem::get()->activeCount(), 0);
}

TEST_F(TweenTest, ANewMoveReplacesTheRunningMoveOfTheSameObject) {
    int firstDone = 0;
    Tween::moveTo(obj, {10, 0, 0}, 1).onComplete([&] { ++firstDone; });
    Tween::rotateTo(obj, {0, 0, 30}, 1);
    step(30);
    // The first move has reached x = 5, and the new one starts from there. Were both to run, they
    // would write the position against each other.
    Tween::moveTo(obj, {0, 5, 0}, 0.5f);
    step(30);
    EXPECT_EQ(obj->transform().position(), (Vec3{0, 5, 0}));
    // Well past the first move's full second, so its completion would have shown by now; being
    // replaced does not count as completing.
    step(30);
    EXPECT_EQ(firstDone, 0);
    EXPECT_NEAR(obj->transform().eulerAngles().z, 30, 1e-3f);  // other kinds keep running
}

TEST_F(TweenTest, CompletionMayChainAndStopFromInsideACallback) {
    Tween::moveTo(obj, {1, 0, 0}, 0.1f).onComplete([&] {
        // Made from inside a completion callback, this tween stops all tweens of the object,
        // itself included, from its own update. Both change the set of tweens while the system is
        // stepping it.
        Tween::moveTo(obj, {1, 1, 0}, 0.1f).onUpdate([&](float) { Tween::stopAll(obj); });
    });
    step(6);
    // The chained tween exists now but does not move in the frame that made it, so y is still 0.
    EXPECT_EQ(obj->transform().position(), (Vec3{1, 0, 0}));
    step();
    EXPECT_EQ(Tween::count(obj), 0);  // the chained tween stopped itself on its first step
    // The position is written before the update callback runs, so the first sixth of the way stays
    // although the tween was stopped in it.
    EXPECT_GT(obj->transform().position().y, 0.0f);
}

TEST_F(TweenTest, UnscaledTweensRunWhileGameTimeStandsStill) {
    GameObject* popup = GameObject::create("popup");
    Tween::moveTo(obj, {1, 0, 0}, 0.5f);
    Tween::moveTo(popup, {1, 0, 0}, 0.5f).unscaled();
    // The scale is static state, so it is set back to 1 as soon as the steps are done.
    Time::setTimeScale(0);
    step(30);
    Time::setTimeScale(1);
    EXPECT_EQ(obj->transform().position().x, 0.0f);
    EXPECT_EQ(popup->transform().position().x, 1.0f);
}

TEST_F(TweenTest, MovesAlongANamedPathAtEvenSpeed) {
    registerTweenComponents();
    GameObject* holder = GameObject::create("path");
    auto* p = holder->addComponent<TweenPath>();
    p->pathName = "crab";
    p->nodes = {{3, 0, 0}, {3, 4, 0}};  // with the start at the origin: 7 units long
    auto* w = obj->addComponent<Walker>();
    // 7 units in 0.7 s is 10 units a second, the same on both legs although one is 3 long and the
    // other 4. The steps below add up to 5 + 25 + 12 = 42 frames, the whole duration.
    Tween::movePath(obj, "crab", 0.7f).onCompleteMessage("OnComplete");
    step(5);  // 0.0833 s: 5/6 of a unit along the first leg
    EXPECT_NEAR(obj->transform().position().x, 5.0f / 6, 1e-4f);
    EXPECT_NEAR(obj->transform().position().y, 0, 1e-4f);
    step(25);  // 0.5 s: 5 units, 2 up the second leg
    EXPECT_NEAR(obj->transform().position().x, 3, 1e-4f);
    EXPECT_NEAR(obj->transform().position().y, 2, 1e-4f);
    step(12);
    EXPECT_EQ(obj->transform().position(), (Vec3{3, 4, 0}));
    EXPECT_EQ(w->completed, 1);

    // Paths are found only while enabled; an unknown name is one log line and no completion.
    p->setEnabled(false);
    Tween::movePath(obj, "crab", 0.5f).onCompleteMessage("OnComplete");
    // Longer than the 0.5 s asked for, so a completion sent in spite of the missing path would
    // show in the count.
    step(60);
    EXPECT_EQ(w->completed, 1);
    EXPECT_EQ(log->count("no path named \"crab\""), 1);
}

TEST_F(TweenTest, PathsComeFromSceneFiles) {
    // The JSON names the component type as text, so the type has to be registered before the
    // objects are built.
    registerTweenComponents();
    auto objects = nlohmann::json::parse(R"([{"name": "route", "components": [
        {"type": "TweenPath", "fields": {"pathName": "snake", "nodes": [[1, 0], [1, 2, 0]]}}]}])");
    LoadContext ctx("paths.json");
    std::vector<std::unique_ptr<GameObject>> built;
    std::string err;
    ASSERT_TRUE(SceneBuilder::build(objects, ctx, built, err)) << err;
    // Building only makes the objects; activating hands them over to the scene, and the path is
    // looked up by name after that.
    SceneBuilder::activate(std::move(built), engine->scenes().activeScene(), nullptr);
    TweenPath* p = TweenPath::find("snake");
    ASSERT_NE(p, nullptr);
    // The first node has two numbers in the file and gets z = 0.
    EXPECT_EQ(p->nodes, (std::vector<Vec3>{{1, 0, 0}, {1, 2, 0}}));
}
