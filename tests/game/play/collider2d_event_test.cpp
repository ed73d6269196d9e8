// The contact relay: one handler serving several zones, order, owners, and the collision side.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "game/play/level/collider2d_event.h"
#include "tests/support/game_fixture.h"

using namespace dt;

// Shared scene pieces for the relay tests. The base SetUp must run first, since the physics module
// is added to the engine the base class provides. Time advances only through steps(), in whole
// fixed steps, so the expected counts of enters and stays are exact.
class Collider2DEventTest : public dt::test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine->addModule(std::make_unique<Physics2D>());
    }
    void steps(int n) { engine->step(n, Engine::kFixedStep); }
    // A static trigger zone (no body of its own) under parent.
    GameObject* zone(const char* name, GameObject* parent, float x) {
        GameObject* z = GameObject::create(name, parent);
        z->transform().setPosition({x, 0, 0});
        auto* c = z->addComponent<BoxCollider2D>();
        c->setTrigger(true);
        return z;
    }
    // Kinematic, so gravity leaves it where a test puts it, and setting its position is the only
    // thing that moves it in or out of a zone.
    GameObject* mover(float x) {
        GameObject* g = GameObject::create("mover");
        g->transform().setPosition({x, 0, 0});
        g->addComponent<Rigidbody2D>()->setBodyType(RigidbodyType2D::Kinematic);
        g->addComponent<BoxCollider2D>();
        return g;
    }
};

TEST_F(Collider2DEventTest, GetAddsTheRelayOnceAndReturnsItAfterwards) {
    GameObject* g = GameObject::create("z");
    Collider2DEvent* a = Collider2DEvent::Get(g);
    ASSERT_TRUE(a);
    EXPECT_EQ(Collider2DEvent::Get(g), a);
    // Comparing pointers alone would miss a duplicate: Get could add a second relay and still
    // return the first one found.
    EXPECT_EQ(g->getComponents<Collider2DEvent>().size(), 1u);
    EXPECT_EQ(Collider2DEvent::Get(nullptr), nullptr);
}

TEST_F(Collider2DEventTest, HandlersRunInOrderWithTheZoneTheyServe) {
    GameObject* machine = GameObject::create("machine");
    GameObject* left = zone("left", machine, 0);
    GameObject* right = zone("right", machine, 10);
    std::vector<std::string> calls;
    // Builds a handler that logs "who:zone:visitor". The log is captured by reference and must
    // outlive the relays' use of it; who is copied as a pointer, which holds because the callers
    // pass string literals.
    auto note = [&](const char* who) {
        return [&calls, who](GameObject* self, Collider2D* other) {
            calls.push_back(std::string(who) + ":" + self->name() + ":" + other->gameObject()->name());
        };
    };
    Collider2DEvent::Get(left)->Event_TriggerEnter2D.add(machine, note("first"));
    Collider2DEvent::Get(left)->Event_TriggerEnter2D.add(machine, note("second"));
    // The same kind of handler under the same owner serves a second zone, so only the self
    // argument tells the two apart in the log.
    Collider2DEvent::Get(right)->Event_TriggerEnter2D.add(machine, note("first"));
    Collider2DEvent::Get(left)->Event_TriggerExit2D.add(nullptr, note("exit"));
    int stays = 0;
    Collider2DEvent::Get(left)->Event_TriggerStay2D.add(nullptr, [&](GameObject*, Collider2D*) { ++stays; });

    GameObject* m = mover(0);
    steps(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:left:mover", "second:left:mover"}));
    // Of the three steps, the first reports the enter and the other two report a stay each.
    EXPECT_EQ(stays, 2);
    calls.clear();
    // One jump from x 0 to x 10 leaves the left zone and lands in the right one within a single
    // step, which fixes the order: the exit is reported before the enter.
    m->transform().setPosition({10, 0, 0});
    steps(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"exit:left:mover", "first:right:mover"}));
}

TEST_F(Collider2DEventTest, HandlersOfDestroyedOwnersAndRemovedOnesDoNotRun) {
    GameObject* z = zone("zone", nullptr, 0);
    GameObject* owner = GameObject::create("owner");
    auto* relay = Collider2DEvent::Get(z);
    std::vector<std::string> calls;
    relay->Event_TriggerEnter2D.add(owner, [&](GameObject*, Collider2D*) { calls.push_back("owned"); });
    // This one removes every enter handler while the event runs; the rest of this event still
    // runs, the next one finds none.
    relay->Event_TriggerEnter2D.add(nullptr, [&](GameObject*, Collider2D*) {
        calls.push_back("clearing");
        relay->Event_TriggerEnter2D.clear();
    });
    relay->Event_TriggerEnter2D.add(nullptr, [&](GameObject*, Collider2D*) { calls.push_back("last"); });
    // The owner goes before anything touches the zone, so "owned" must be missing from the very
    // first event.
    destroyImmediate(owner);
    GameObject* m = mover(0);
    steps(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"clearing", "last"}));
    // Out to x 5 and back to 0 forces a fresh enter; staying inside would only continue the old
    // overlap and prove nothing about the cleared list.
    m->transform().setPosition({5, 0, 0});
    steps(1);
    m->transform().setPosition({0, 0, 0});
    steps(1);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(relay->Event_TriggerEnter2D.empty());
}

TEST_F(Collider2DEventTest, CollisionsReachTheCollisionLists) {
    GameObject* floor = GameObject::create("floor");
    // The floor has no body and stays put. Its top is at y 0.5, half its height of 1, so the ball
    // starting at y 1.5 has to fall onto it.
    floor->addComponent<BoxCollider2D>()->setSize({10, 1});
    GameObject* ball = GameObject::create("ball");
    ball->transform().setPosition({0, 1.5f, 0});
    ball->addComponent<Rigidbody2D>();
    ball->addComponent<CircleCollider2D>();
    std::vector<std::string> calls;
    auto* relay = Collider2DEvent::Get(floor);
    // The relay sits on the floor, so self is the floor while the collision describes the other
    // side, the ball.
    relay->Event_ColliderEnter2D.add(nullptr, [&](GameObject* self, const Collision2D& c) {
        calls.push_back("enter:" + self->name() + ":" + c.gameObject->name());
    });
    relay->Event_ColliderExit2D.add(nullptr, [&](GameObject*, const Collision2D& c) {
        calls.push_back("exit:" + c.collider->gameObject()->name());
    });
    steps(40);
    // The whole list is compared, so a ball resting on the floor must not report a second enter.
    EXPECT_EQ(calls, (std::vector<std::string>{"enter:floor:ball"}));
    ball->transform().setPosition({0, 8, 0});
    steps(1);
    EXPECT_EQ(calls.back(), "exit:ball");
}
