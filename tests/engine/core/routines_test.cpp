// Stepwise routines: waits, time scale, ownership, failures, nesting.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/time.h"
#include "tests/engine/core/test_components.h"
#include "tests/support/engine_fixture.h"

using namespace dt;
using dt::test::Recorder;

namespace {

struct Trace {
    std::vector<std::string> events;
    void add(const std::string& s) { events.push_back(s + "@" + std::to_string(Time::frameCount())); }
};

Routine waits(Trace* t) {
    t->add("begin");
    co_await WaitSeconds{0.1f};
    t->add("seconds");
    co_await NextFrame{};
    t->add("next");
    co_await EndOfFrame{};
    t->add("eof");
    co_await NextFixedStep{};
    t->add("fixed");
}

Routine gameSeconds(Trace* t, float s) {
    co_await WaitSeconds{s};
    t->add("game");
}
Routine realSeconds(Trace* t, float s) {
    co_await WaitRealSeconds{s};
    t->add("real");
}
Routine failing(Trace* t) {
    co_await NextFrame{};
    t->add("before-throw");
    throw std::runtime_error("boom");
}
Routine child(Trace* t) {
    co_await NextFrame{};
    t->add("child");
}
Routine parent(Trace* t) {
    co_await child(t);
    t->add("parent");
}
Routine untilFlag(Trace* t, bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    t->add("flag");
}

class Routines : public dt::test::EngineTest {
protected:
    Recorder* owner() {
        if (!owner_) owner_ = GameObject::create("o")->addComponent<Recorder>();
        return owner_;
    }
    Recorder* owner_ = nullptr;
    Trace t;
};

}  // namespace

TEST_F(Routines, FirstStepRunsInsideStartAndWaitsResumeInOrder) {
    owner()->startRoutine(waits(&t));
    ASSERT_EQ(t.events, (std::vector<std::string>{"begin@0"}));
    step(10);
    // 0.1 s of game time ends on frame 6 (6/60 >= 0.1); then next frame 7, its end, then the
    // first fixed step of frame 8 (frame 8 holds a fixed step: 8/60 s > 0.14).
    ASSERT_GE(t.events.size(), 5u);
    EXPECT_EQ(t.events[1], "seconds@6");
    EXPECT_EQ(t.events[2], "next@7");
    EXPECT_EQ(t.events[3], "eof@7");
    EXPECT_EQ(t.events[4], "fixed@8");
}

TEST_F(Routines, GameTimeStandsStillAtTimeScaleZeroButRealTimeRuns) {
    owner()->startRoutine(gameSeconds(&t, 0.5f));
    owner()->startRoutine(realSeconds(&t, 0.5f));
    Time::setTimeScale(0);
    step(60);
    EXPECT_EQ(t.events, (std::vector<std::string>{"real@30"}));
    Time::setTimeScale(1);
    step(30);
    EXPECT_EQ(t.events.back(), "game@90");
}

TEST_F(Routines, DestroyedOrDeactivatedOwnerDropsTheRoutineSilently) {
    Recorder* a = owner();
    a->startRoutine(gameSeconds(&t, 0.05f));
    GameObject* other = GameObject::create("other");
    other->addComponent<Recorder>()->startRoutine(gameSeconds(&t, 0.05f));
    destroy(a->gameObject());
    other->setActive(false);
    step(10);
    EXPECT_TRUE(t.events.empty());
    EXPECT_EQ(engine->routines().count(), 0u);
}

TEST_F(Routines, AFailingRoutineEndsAloneAndIsLogged) {
    owner()->startRoutine(failing(&t));
    owner()->startRoutine(gameSeconds(&t, 0.1f));
    step(10);
    EXPECT_EQ(t.events, (std::vector<std::string>{"before-throw@1", "game@6"}));
    EXPECT_EQ(log->count("boom"), 1);
}

TEST_F(Routines, AwaitingAChildResumesWhenItEnds) {
    owner()->startRoutine(parent(&t));
    step(2);
    EXPECT_EQ(t.events, (std::vector<std::string>{"child@1", "parent@1"}));
}

namespace {
// Throws in its first step (inside the start) or a frame later.
Routine throwing(Trace* t, bool atOnce) {
    if (!atOnce) co_await NextFrame{};
    t->add("throw");
    throw std::runtime_error("boom");
}
Routine goesOnAfter(Trace* t, bool atOnce) {
    co_await throwing(t, atOnce);
    t->add("went on");
}
Routine catches(Trace* t, bool atOnce) {
    try {
        co_await throwing(t, atOnce);
        t->add("went on");
    } catch (const std::exception& e) {
        t->add(std::string("caught ") + e.what());
    }
}
// Waits on a child that runs on another component, by its handle.
Routine waitsOnHandle(Trace* t, Recorder* other) {
    RoutineHandle h = other->startRoutine(throwing(t, false));
    co_await h;
    t->add("went on");
}
}  // namespace

// A parent waiting on a child that throws never goes on as if the child had done its work: it
// gets the exception at its co_await, and the failure is logged once, where nobody catches it.
TEST_F(Routines, AParentSeesItsChildsFailure) {
    for (bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "throws in its first step" : "throws a frame later");
        const std::string at = atOnce ? "@0" : "@1";
        restart();
        owner_ = nullptr;
        t.events.clear();
        owner()->startRoutine(goesOnAfter(&t, atOnce));
        step(3);
        EXPECT_EQ(t.events, (std::vector<std::string>{"throw" + at}));
        EXPECT_EQ(log->count("boom"), 1);
        EXPECT_TRUE(log->contains("routine failed on"));
        EXPECT_EQ(engine->routines().count(), 0u);

        log->clear();
        t.events.clear();
        owner()->startRoutine(catches(&t, atOnce));
        step(3);
        const std::string later = atOnce ? "@3" : "@4";
        EXPECT_EQ(t.events, (std::vector<std::string>{"throw" + later, "caught boom" + later}));
        EXPECT_EQ(log->count("boom"), 0);
    }
    t.events.clear();
    log->clear();
    Recorder* other = GameObject::create("other")->addComponent<Recorder>();
    owner()->startRoutine(waitsOnHandle(&t, other));
    step(3);
    EXPECT_EQ(t.events, (std::vector<std::string>{"throw@7"}));
    EXPECT_EQ(log->count("boom"), 1);
}

TEST_F(Routines, ConditionsAndStopping) {
    bool flag = false;
    RoutineHandle h = owner()->startRoutine(untilFlag(&t, &flag));
    step(3);
    EXPECT_TRUE(h.running());
    flag = true;
    step();
    EXPECT_EQ(t.events, (std::vector<std::string>{"flag@4"}));
    EXPECT_FALSE(h.running());

    RoutineHandle g = owner()->startRoutine(gameSeconds(&t, 0.1f));
    owner()->stopRoutine(g);
    step(20);
    EXPECT_EQ(t.events.size(), 1u);
}

namespace {
// A routine whose own step stops every routine of its owner (as a reset from inside a delayed
// call does): it must finish its step and never resume.
Routine selfStopping(Trace* t, Recorder* owner) {
    co_await NextFrame{};
    owner->stopAllRoutines();
    t->add("after-stop");
    co_await NextFrame{};
    t->add("never");
}
}  // namespace

TEST_F(Routines, StoppingAllFromInsideARoutineIsSafe) {
    owner()->startRoutine(selfStopping(&t, owner()));
    owner()->startRoutine(gameSeconds(&t, 1.0f));
    step(90);
    EXPECT_EQ(t.events, (std::vector<std::string>{"after-stop@1"}));
}

TEST_F(Routines, StartOnAnInactiveObjectIsRefused) {
    owner()->gameObject()->setActive(false);
    RoutineHandle h = owner()->startRoutine(gameSeconds(&t, 0));
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(log->contains("inactive"));
}
