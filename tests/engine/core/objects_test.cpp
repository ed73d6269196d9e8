// Handles, life cycle, deferred destruction, hierarchy and transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "tests/engine/core/test_components.h"
#include "tests/support/engine_fixture.h"

using namespace dt;
using dt::test::journal;
using dt::test::Recorder;

// Runs game objects and their components through whole frames to check weak handles, hook order,
// destruction, activity, parenting, transforms and look-ups. Recorder components write entries
// such as "r:start" to one journal; a test acts, steps the engine and then compares or counts the
// entries. The journal is shared between components and tests, so SetUp() empties it, and the tag
// before the colon tells whose entry it is. destroy() only marks an object until the end of the
// frame, so its effects show after a step(), whereas destroyImmediate() acts at once.
class Objects : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        journal().clear();
    }
};

TEST_F(Objects, HandlesReadEmptyOnceTheObjectIsGone) {
    GameObject* g = GameObject::create("a");
    auto* r = g->addComponent<Recorder>();
    Weak<GameObject> wg(g);
    Weak<Recorder> wr(r);
    destroy(g);
    // Deferred: still usable in this frame, but marked.
    EXPECT_TRUE(wg);
    EXPECT_FALSE(wg.alive());
    step();
    EXPECT_FALSE(wg);
    // The component went with its object, so its handle is empty too.
    EXPECT_FALSE(wr);
    // A new object may reuse the slot; the old handle stays empty.
    GameObject* h = GameObject::create("b");
    EXPECT_FALSE(wg);
    EXPECT_EQ(Weak<GameObject>(h).get(), h);
    destroyImmediate(h);
}

// Reading through a handle with nothing behind it is a programmer error: -> and * stop the game
// with a message that names the way to ask, where get() and bool read as empty.
TEST(WeakDeathTest, ArrowAndStarOnAnEmptyOrGoneHandleAssertNamingTheWayToAsk) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are compiled out";
#endif
    // A bare Object on the stack: the end of the scope destroys it, with no engine or frame
    // involved.
    struct Thing : Object {
        int n = 7;
    };
    // Two ways to have nothing behind a handle: its object has died, or it was never given one.
    Weak<Thing> gone, empty;
    {
        Thing t;
        gone = &t;
        EXPECT_EQ(gone->n, 7);
        EXPECT_EQ((*gone).n, 7);
    }
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.get(), nullptr);
    // The statement runs in a child process, and its error output is matched as a regular
    // expression, hence the escaped parentheses here and the escaped star below.
    EXPECT_DEATH((void)gone->n, "-> on an empty handle or one whose object is gone; ask get\\(\\) or bool first");
    EXPECT_DEATH((void)(*gone).n, "\\* on an empty handle or one whose object is gone; ask get\\(\\) or bool first");
    EXPECT_DEATH((void)empty->n, "-> on an empty handle");
}

TEST_F(Objects, LifeCycleOrder) {
    GameObject* g = GameObject::create("a");
    auto* r = g->addComponent<Recorder>();
    // Both hooks run inside addComponent(), before any frame.
    EXPECT_EQ(journal(), (std::vector<std::string>{"r:awake", "r:enable"}));
    journal().clear();
    step();
    // start comes in the first frame, right before the first update.
    EXPECT_EQ(journal(), (std::vector<std::string>{"r:start", "r:update", "r:late"}));
    journal().clear();
    r->setEnabled(false);
    step();
    r->setEnabled(true);
    // The frame spent disabled adds no entries, and enabling again repeats neither awake nor
    // start.
    EXPECT_EQ(journal(), (std::vector<std::string>{"r:disable", "r:enable"}));
    journal().clear();
    g->setActive(false);
    step();
    g->setActive(true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"r:disable", "r:enable"}));
    journal().clear();
    destroy(g);
    step();
    // The object was marked before the step, yet it still gets that frame's update and late
    // update; disable and destroy follow.
    EXPECT_EQ(journal(), (std::vector<std::string>{"r:update", "r:late", "r:disable", "r:destroy"}));
}

TEST_F(Objects, InactiveObjectsWakeWhenFirstActivated) {
    GameObject* parent = GameObject::create("p");
    parent->setActive(false);
    GameObject* child = GameObject::create("c", parent);
    auto* r = child->addComponent<Recorder>();
    // The child is not switched off itself; its inactive parent alone holds back awake and start.
    step(3);
    EXPECT_TRUE(journal().empty());
    // Destroying a component that never woke calls nothing.
    auto* never = child->addComponent<Recorder>();
    never->tag = "n";
    destroyImmediate(never);
    EXPECT_TRUE(journal().empty());
    parent->setActive(true);
    // The hooks run inside setActive(), without a step.
    EXPECT_EQ(journal(), (std::vector<std::string>{"r:awake", "r:enable"}));
    (void)r;
}

TEST_F(Objects, ComponentsAddedDuringAPassJoinTheNextOne) {
    struct Spawner : Recorder {
        void update() override {
            // Without this guard, another component would be added in every frame.
            if (!spawned) {
                spawned = true;
                // The tag is set after addComponent() has returned, so the new component's awake
                // and enable were still written under the default tag.
                gameObject()->addComponent<Recorder>()->tag = "late";
            }
        }
        bool spawned = false;
    };
    GameObject* g = GameObject::create("a");
    g->addComponent<Spawner>()->tag = "s";
    step();  // s starts and spawns; the new one wakes at once but starts next frame
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "late:update"), 0);
    step();
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "late:start"), 1);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "late:update"), 1);
}

TEST_F(Objects, PassesReachEachHookOnlyOnActiveEnabledComponents) {
    // A class without a type record of its own, and one whose hooks come from its base.
    struct FixedAndGui : Recorder {
        void fixedUpdate() override { journal().push_back(tag + ":fixed"); }
        void onGui() override { journal().push_back(tag + ":gui"); }
    };
    GameObject* p = GameObject::create("p");
    GameObject* c = GameObject::create("c", p);
    GameObject* q = GameObject::create("q");
    auto* loud = c->addComponent<dt::test::LoudRecorder>();
    loud->tag = "loud";
    q->addComponent<FixedAndGui>()->tag = "fg";
    step(2);  // two frames, 1/30 s: one physics step
    const std::pair<const char*, int> calls[] = {
        {"loud:update", 2}, {"loud:late", 2}, {"fg:fixed", 1}, {"fg:update", 2}, {"fg:gui", 2}};
    for (auto [e, n] : calls) EXPECT_EQ(std::count(journal().begin(), journal().end(), e), n) << e;

    struct Case {
        const char* what;
        // A std::function, because the actions below capture the objects of this test.
        std::function<void()> act;
        bool updates;  // loud's update runs in the next frame
    };
    // The cases build on one another, each starting from the state the one before left, so their
    // order matters.
    const Case cases[] = {
        {"its parent deactivated", [&] { p->setActive(false); }, false},
        {"moved under an active root", [&] { c->setParent(q); }, true},
        {"that root deactivated", [&] { q->setActive(false); }, false},
        {"made a root itself", [&] { c->setParent(nullptr); }, true},
        {"moved under the inactive parent", [&] { c->setParent(p); }, false},
        {"the parent active again", [&] { p->setActive(true); }, true},
        {"disabled", [&] { loud->setEnabled(false); }, false},
        {"enabled", [&] { loud->setEnabled(true); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.act();
        // An object's activity does not depend on its components. In the "disabled" case no update
        // is expected, yet the object is still active, and the second half of the condition allows
        // for that.
        EXPECT_EQ(c->activeInHierarchy(), k.updates || !loud->enabled());
        EXPECT_EQ(loud->isActiveAndEnabled(), k.updates);
        // Cleared after the action, so that only the coming frame is counted.
        journal().clear();
        step();
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "loud:update"), k.updates ? 1 : 0);
    }
}

TEST_F(Objects, DestroyTakesChildrenAndRunsHandlersOnce) {
    GameObject* p = GameObject::create("p");
    GameObject* c = GameObject::create("c", p);
    p->addComponent<Recorder>()->tag = "p";
    c->addComponent<Recorder>()->tag = "c";
    journal().clear();
    destroy(p);
    destroy(p);  // twice is harmless
    // c already goes with its parent; asking for it separately must not run its handler a second
    // time.
    destroy(c);
    step();
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "p:destroy"), 1);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "c:destroy"), 1);
    EXPECT_EQ(findGameObject("c"), nullptr);
}

TEST_F(Objects, DestroyAfterADelayCountsGameTime) {
    GameObject* g = GameObject::create("a");
    Weak<GameObject> w(g);
    destroy(g, 0.5f);
    Time::setTimeScale(0);
    // A full second of frames passes, but with the scale at 0 no game time does, so none of the
    // delay is used up.
    step(60);
    EXPECT_TRUE(w);
    Time::setTimeScale(1);
    // 29 frames are 0.483 s, just short of the delay; two more make 0.517 s.
    step(29);
    EXPECT_TRUE(w);
    step(2);
    EXPECT_FALSE(w);
}

TEST_F(Objects, HandlersThatDestroyOthersDuringDestruction) {
    struct Chain : Recorder {
        Weak<GameObject> next;
        void onDestroy() override {
            // Runs while the destruction of its own object is being carried out. The single step()
            // below shows that an object marked at this point still goes in the same frame.
            if (GameObject* n = next.get()) destroy(n);
        }
    };
    GameObject* a = GameObject::create("a");
    GameObject* b = GameObject::create("b");
    a->addComponent<Chain>()->next = b;
    Weak<GameObject> wb(b);
    destroy(a);
    step();
    EXPECT_FALSE(wb);
}

TEST_F(Objects, TransformsAcrossParents) {
    GameObject* p = GameObject::create("p");
    p->transform().setLocalPosition({10, 0, 0});
    p->transform().setLocalEulerAngles({0, 0, 90});
    p->transform().setLocalScale({2, 2, 1});
    GameObject* c = GameObject::create("c", p);
    c->transform().setLocalPosition({1, 0, 0});
    // The local point (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and then
    // moved by the parent's position to (10, 2, 0).
    Vec3 w = c->transform().position();
    EXPECT_NEAR(w.x, 10, 1e-4);
    EXPECT_NEAR(w.y, 2, 1e-4);
    EXPECT_NEAR(c->transform().eulerAngles().z, 90, 1e-3);
    // Re-parenting keeps the world pose, or the local one when asked.
    c->setParent(nullptr, true);
    EXPECT_NEAR(c->transform().position().y, 2, 1e-4);
    EXPECT_NEAR(c->transform().lossyScale().x, 2, 1e-4);
    c->setParent(p, false);
    // Detaching made the world position (10, 2, 0) the local one. Passing false keeps those local
    // numbers under the parent, so this time it is the world pose that changes.
    EXPECT_NEAR(c->transform().localPosition().x, 10, 1e-4);
    // Negative scale mirrors; a zero scale never divides.
    p->transform().setLocalEulerAngles({0, 0, 0});
    p->transform().setLocalScale({-1, 1, 1});
    c->transform().setLocalPosition({3, 0, 0});
    // 10 + (-1 * 3) = 7.
    EXPECT_NEAR(c->transform().position().x, 7, 1e-4);
    p->transform().setLocalScale({0, 1, 1});
    // A scale of zero on x has no inverse, so the test asks only for finite numbers and not for a
    // particular point.
    Vec3 back = c->transform().inverseTransformPoint({5, 5, 0});
    EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y));
    EXPECT_EQ(p->transform().find("c"), &c->transform());
    EXPECT_EQ(p->transform().find("nope"), nullptr);
}

TEST_F(Objects, ReparentingUnderOwnDescendantIsRefused) {
    GameObject* p = GameObject::create("p");
    GameObject* c = GameObject::create("c", p);
    // Accepting this would make a cycle, with p as its own ancestor; the call leaves p a root and
    // logs the refusal.
    p->setParent(c);
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_TRUE(log->contains("own descendant"));
}

TEST_F(Objects, LookUps) {
    GameObject* root = GameObject::create("root");
    GameObject* a = GameObject::create("a", root);
    GameObject* b = GameObject::create("b", a);
    auto* rb = b->addComponent<Recorder>();
    EXPECT_EQ(root->getComponentInChildren<Recorder>(), rb);
    // The search upwards begins at the object itself, so b finds its own component.
    EXPECT_EQ(b->getComponentInParent<Recorder>(), rb);
    // Switches off b as well, through the hierarchy. Look-ups then miss its component unless they
    // are passed true to include inactive objects.
    a->setActive(false);
    EXPECT_EQ(root->getComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<Recorder>(true), rb);
    EXPECT_EQ(findObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(findObjectOfType<Recorder>(true), rb);
    a->setActive(true);
    EXPECT_EQ(findObjectOfType<Recorder>(), rb);
    b->setTag("Dino");
    EXPECT_EQ(findGameObjectsWithTag("Dino").size(), 1u);
}
