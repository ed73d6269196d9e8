// Contact messages: when they come, what they carry, and what handlers may do inside them.
#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "tests/engine/physics/physics_fixture.h"

using namespace dt;
using dt::test::ContactLog;

// Scenes of boxes and circles are stepped by hand, and the Contacts tests compare the messages
// their ContactLog components gather with exact lists. A typical test builds a floor or trigger
// zone and a moving body, steps until they touch, clears the log, changes one thing and steps
// again. Since many checks compare the whole log, an extra, missing or misordered message fails
// them as surely as a wrong one. Entries have the form message, colon, name of the other object,
// so object names are part of the expected results. Table-driven tests destroy their objects after
// each case so that the next one starts without them.
class Contacts : public dt::test::PhysicsTest {};

TEST_F(Contacts, LandingSendsEnterOnceThenStayEveryStepThenExit) {
    GameObject* floor = ground();
    GameObject* crate = box("crate", {0, 2}, {1, 1}, RigidbodyType2D::Dynamic);
    auto* contacts = crate->getComponent<ContactLog>();
    // The loop ends on the very step that brings the Enter, so it is still the last entry in both
    // logs below. The crate's centre drops from 2 to 1, about 0.45 s or 23 steps of 0.02 s; the
    // cap of 100 only keeps a missing message from hanging the test.
    for (int i = 0; i < 100 && contacts->count("OnCollisionEnter2D") == 0; ++i) steps();
    ASSERT_EQ(contacts->count("OnCollisionEnter2D"), 1);
    EXPECT_EQ(contacts->got.back(), "OnCollisionEnter2D:ground");
    EXPECT_EQ(floor->getComponent<ContactLog>()->got.back(), "OnCollisionEnter2D:crate");

    // The impact is reported as it was before the step resolved it: falling, with points on
    // the floor's top face and the normal pointing from the crate to the floor.
    const Collision2D& hit = contacts->collisions.at(0);
    EXPECT_EQ(hit.gameObject, floor);
    // A fall of 1 m ends at roughly 4.4 m/s, so a speed read after the solver had stopped the
    // crate would be near 0 and fail this bound.
    EXPECT_LT(hit.relativeVelocity.y, -3.0f);
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_NEAR(hit.contacts[0].point.y, 0.5f, 0.05f);
    EXPECT_NEAR(hit.contacts[0].normal.y, -1.0f, 1e-3f);
    // Each side gets the normal from its own point of view: -1 in the crate's report, +1 in the
    // floor's for the same contact.
    EXPECT_NEAR(floor->getComponent<ContactLog>()->collisions.at(0).contacts[0].normal.y, 1.0f, 1e-3f);

    contacts->clear();
    steps(7);
    EXPECT_EQ(contacts->count("OnCollisionStay2D"), 7);  // the crate sleeps on the floor: still each step
    // The total matches the Stay count, so no second Enter or stray Exit is hidden among the
    // messages.
    EXPECT_EQ(contacts->got.size(), 7u);

    contacts->clear();
    // Moving the transform teleports the body, and the very next step must notice that the pair
    // has come apart.
    crate->transform().setPosition({0, 10, 0});
    steps();
    EXPECT_EQ(contacts->got, (std::vector<std::string>{"OnCollisionExit2D:ground"}));
}

// None of these pairs has a dynamic body, so nothing is pushed and the messages alone show that
// the overlap was found. One trigger in the pair is enough, on either side.
TEST_F(Contacts, TriggerPairsBetweenNonDynamicBodiesEnterAndExit) {
    struct Case {
        const char* name;
        RigidbodyType2D zone;  // the second body (Static also stands for a collider without a body)
        bool zoneHasBody;
        bool moverIsTrigger, zoneIsTrigger;
    };
    const Case cases[] = {
        {"kinematic trigger into kinematic trigger", RigidbodyType2D::Kinematic, true, true, true},
        {"kinematic trigger into kinematic solid", RigidbodyType2D::Kinematic, true, true, false},
        {"kinematic solid into static trigger", RigidbodyType2D::Static, false, false, true},
        {"kinematic trigger into static body", RigidbodyType2D::Static, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* mover = box("mover", {-5, 0}, {1, 1}, RigidbodyType2D::Kinematic, c.moverIsTrigger);
        GameObject* zone =
            c.zoneHasBody ? box("zone", {0, 0}, {2, 2}, c.zone, c.zoneIsTrigger) : GameObject::create("zone");
        // The zone without a body is put together by hand, as a collider and a log. Its row's body
        // type is not read, and its trigger flag is set here directly, matching the row.
        if (!c.zoneHasBody) {
            auto* bc = zone->addComponent<BoxCollider2D>();
            bc->setSize({2, 2});
            bc->setTrigger(true);
            zone->addComponent<ContactLog>();
        }
        auto* ml = mover->getComponent<ContactLog>();
        auto* zl = zone->getComponent<ContactLog>();
        steps();
        EXPECT_TRUE(ml->got.empty());
        // The mover now spans x 0 to 1, inside the zone's -1 to 1; at -5 it ended at -4.5, well
        // clear. Three steps then give one Enter and two Stays.
        mover->transform().setPosition({0.5f, 0, 0});
        steps(3);
        EXPECT_EQ(ml->got,
                  (std::vector<std::string>{"OnTriggerEnter2D:zone", "OnTriggerStay2D:zone", "OnTriggerStay2D:zone"}));
        EXPECT_EQ(zl->count("OnTriggerEnter2D"), 1);
        ml->clear();
        mover->transform().setPosition({5, 0, 0});
        // The second step shows that the Exit is not repeated once the pair is gone.
        steps(2);
        EXPECT_EQ(ml->got, (std::vector<std::string>{"OnTriggerExit2D:zone"}));
        EXPECT_EQ(zl->count("OnTriggerExit2D"), 1);
        destroyImmediate(mover);
        destroyImmediate(zone);
        steps();
    }
}

TEST_F(Contacts, ACollidersRemovalEndsEachPairWithOneExit) {
    // What the trigger zone hears when the body inside goes away in each way, and that the body
    // comes back with a fresh Enter where it can.
    enum How { DestroyObject, DestroyCollider, DisableCollider, DeactivateObject, StopSimulating };
    const std::pair<const char*, How> cases[] = {{"destroy object", DestroyObject},
                                                 {"destroy collider", DestroyCollider},
                                                 {"disable collider", DisableCollider},
                                                 {"deactivate object", DeactivateObject},
                                                 {"simulation off", StopSimulating}};
    for (auto [name, how] : cases) {
        SCOPED_TRACE(name);
        GameObject* zone = box("zone", {0, 0}, {4, 4}, RigidbodyType2D::Static, true);
        GameObject* ball = box("ball", {0, 0}, {1, 1}, RigidbodyType2D::Dynamic);
        // The ball is destroyed in one of the cases, so the cleanup at the end of the loop must
        // not use the raw pointer. The weak handle reads as null by then.
        Weak<GameObject> alive(ball);
        // Without gravity the ball stays in the middle of the zone, so only the change made in the
        // switch can end the contact.
        ball->getComponent<Rigidbody2D>()->setGravityScale(0);
        auto* zl = zone->getComponent<ContactLog>();
        steps(2);
        ASSERT_EQ(zl->got, (std::vector<std::string>{"OnTriggerEnter2D:ball", "OnTriggerStay2D:ball"}));
        zl->clear();
        switch (how) {
            case DestroyObject: destroy(ball); break;
            case DestroyCollider: destroy(ball->getComponent<BoxCollider2D>()); break;
            case DisableCollider: ball->getComponent<BoxCollider2D>()->setEnabled(false); break;
            case DeactivateObject: ball->setActive(false); break;
            case StopSimulating: ball->getComponent<Rigidbody2D>()->setSimulated(false); break;
        }
        steps(3);
        // destroy() takes effect at the end of the frame, after that frame's step.
        std::vector<std::string> want = {"OnTriggerExit2D:ball"};
        // With destroy() the first of the three steps still finds the ball inside and sends a
        // Stay, the second sends the Exit and the third nothing. The other three ways act before
        // the first step, so no Stay comes ahead of their Exit.
        if (how == DestroyObject || how == DestroyCollider) want.insert(want.begin(), "OnTriggerStay2D:ball");
        EXPECT_EQ(zl->got, want);
        // Only the reversible ways are tried again. Coming back counts as a new contact: the
        // single step must give Enter, not a Stay that carries on the old pair.
        if (how == DisableCollider || how == DeactivateObject || how == StopSimulating) {
            zl->clear();
            if (how == DisableCollider) ball->getComponent<BoxCollider2D>()->setEnabled(true);
            if (how == DeactivateObject) ball->setActive(true);
            if (how == StopSimulating) ball->getComponent<Rigidbody2D>()->setSimulated(true);
            steps();
            EXPECT_EQ(zl->got, (std::vector<std::string>{"OnTriggerEnter2D:ball"}));
        }
        destroyImmediate(zone);
        steps();
        if (GameObject* b = alive.get()) destroyImmediate(b);
    }
}

// Three boxes land on the same floor, and each changes the world from inside its own Enter
// handler: one changes its body type, one creates a body and destroys itself, one turns its
// collider off.
TEST_F(Contacts, HandlersMayChangeTypesAndCreateOrDestroyBodies) {
    GameObject* floor = ground();
    GameObject* a = box("a", {-2, 1.2f}, {1, 1}, RigidbodyType2D::Dynamic);
    GameObject* b = box("b", {0, 1.2f}, {1, 1}, RigidbodyType2D::Dynamic);
    GameObject* c = box("c", {2, 1.2f}, {1, 1}, RigidbodyType2D::Dynamic);
    // Both handles are read after the stepping, when b is expected to be gone. The handlers
    // capture these locals by reference, so the locals have to outlive the steps that call them.
    Weak<GameObject> spawned, bAlive(b);
    a->getComponent<ContactLog>()->react = [&](const std::string& msg, GameObject*) {
        if (msg == "OnCollisionEnter2D") a->getComponent<Rigidbody2D>()->setBodyType(RigidbodyType2D::Static);
    };
    b->getComponent<ContactLog>()->react = [&](const std::string& msg, GameObject*) {
        if (msg == "OnCollisionEnter2D") {
            // The new box has its own log without this reaction, so its landing does not spawn
            // another. It starts high enough for b, destroyed at the end of the frame, to be out
            // of its way.
            GameObject* n = box("spawned", {0, 4}, {1, 1}, RigidbodyType2D::Dynamic);
            spawned = n;
            destroy(b);
        }
    };
    c->getComponent<ContactLog>()->react = [&](const std::string& msg, GameObject*) {
        if (msg == "OnCollisionEnter2D") c->getComponent<BoxCollider2D>()->setEnabled(false);
    };
    // b falls 0.2 m in about 10 steps, then the spawned box falls 3 m, from 4 to 1, in about 39
    // more. Far fewer than 60 steps would end the test before the second landing.
    steps(60);
    EXPECT_EQ(a->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Static);
    // Two static bodies make no contact: the type change ended a's.
    EXPECT_EQ(a->getComponent<ContactLog>()->got,
              (std::vector<std::string>{"OnCollisionEnter2D:ground", "OnCollisionExit2D:ground"}));
    EXPECT_FALSE(bAlive.get());
    ASSERT_TRUE(spawned.get());
    EXPECT_EQ(spawned->getComponent<ContactLog>()->count("OnCollisionEnter2D"), 1);  // it landed on the floor
    EXPECT_EQ(c->getComponent<ContactLog>()->got,
              (std::vector<std::string>{"OnCollisionEnter2D:ground", "OnCollisionExit2D:ground"}));
    EXPECT_LT(c->transform().position().y, -1.0f);  // fell through once its collider was off
    auto* fl = floor->getComponent<ContactLog>();
    // The spawned box is still resting on the floor, so it adds an Enter here but no Exit.
    EXPECT_EQ(fl->count("OnCollisionExit2D"), 3);  // a's type, b's destruction, c's collider
}

TEST_F(Contacts, LayerMatrixAndPairIgnoringTakeEffectAtTheNextStep) {
    Layers::setName(20, "Crates");
    // Both ways of ignoring go through the same steps and must behave alike: one Exit at the next
    // step, a fall through the floor, and a normal landing once switched back.
    for (bool byLayer : {true, false}) {
        SCOPED_TRACE(byLayer ? "layer matrix" : "collider pair");
        GameObject* floor = ground();
        // The crate's bottom, at 0.5, starts level with the floor's top, so it rests almost at
        // once and its centre stays near 1.
        GameObject* crate = box("crate", {0, 1.0f}, {1, 1}, RigidbodyType2D::Dynamic);
        crate->setLayer(20);
        auto* contacts = crate->getComponent<ContactLog>();
        steps(30);
        ASSERT_EQ(contacts->count("OnCollisionEnter2D"), 1);
        float restY = crate->transform().position().y;
        EXPECT_NEAR(restY, 1.0f, 0.05f);
        contacts->clear();
        if (byLayer)
            Physics2D::ignoreLayerCollision(0, 20);
        else
            Physics2D::ignoreCollision(floor->getComponent<Collider2D>(), crate->getComponent<Collider2D>());
        steps();
        EXPECT_EQ(contacts->got, (std::vector<std::string>{"OnCollisionExit2D:ground"}));
        steps(20);
        // After 21 steps, 0.42 s, free fall covers nearly 0.9 m, so a drop of 0.5 m leaves room
        // while ruling out a crate that is still held up.
        EXPECT_LT(crate->transform().position().y, restY - 0.5f);
        // Switched back on, a crate put back on the floor lands there again.
        if (byLayer)
            Physics2D::ignoreLayerCollision(0, 20, false);
        else
            Physics2D::ignoreCollision(floor->getComponent<Collider2D>(), crate->getComponent<Collider2D>(), false);
        // The layer setting does not belong to the objects destroyed below, so it has to be off
        // again before the second pass. In that pass this also shows that ignoring a collider pair
        // leaves the layer matrix alone.
        EXPECT_FALSE(Physics2D::getIgnoreLayerCollision(0, 20));
        // The crate is falling at about 4 m/s and sits inside the floor by now. It is stopped and
        // lifted to 1.2, clear of the top, so that it lands again from above.
        crate->getComponent<Rigidbody2D>()->setVelocity({0, 0});
        crate->transform().setPosition({0, 1.2f, 0});
        steps(30);
        EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.05f);
        destroyImmediate(crate);
        destroyImmediate(floor);
    }
}

// A sleeping body does not move, so the new overlap has to be found from the zone's side, although
// the zone has no body of its own.
TEST_F(Contacts, AZoneMovedOntoASleepingBodyFindsIt) {
    ground();
    GameObject* crate = box("crate", {0, 1.0f}, {1, 1}, RigidbodyType2D::Dynamic);
    GameObject* zone = GameObject::create("zone");
    zone->transform().setPosition({10, 1, 0});
    auto* zc = zone->addComponent<BoxCollider2D>();
    zc->setTrigger(true);
    zone->addComponent<ContactLog>();
    steps(120);
    // The 120 steps are 2.4 s of rest. If the crate were still awake, the check below would pass
    // without testing the sleeping case, so the test stops here.
    ASSERT_TRUE(crate->getComponent<Rigidbody2D>()->isSleeping());
    zone->transform().setPosition({0, 1, 0});
    steps();
    // The log was never cleared, so this also shows that the zone heard nothing while it stood
    // apart at x 10.
    EXPECT_EQ(zone->getComponent<ContactLog>()->got, (std::vector<std::string>{"OnTriggerEnter2D:crate"}));
}

TEST_F(Contacts, FlippingTheTriggerFlagSwitchesTheKindOfContact) {
    ground();
    GameObject* crate = box("crate", {0, 1.0f}, {1, 1}, RigidbodyType2D::Kinematic);
    // The probe sits wholly inside the crate and its bottom, at 0.75, stays above the floor's top
    // at 0.5, so the crate is the only thing it touches.
    GameObject* probe = box("probe", {0, 1.0f}, {0.5f, 0.5f}, RigidbodyType2D::Dynamic);
    probe->getComponent<Rigidbody2D>()->setGravityScale(0);
    auto* contacts = probe->getComponent<ContactLog>();
    steps();
    EXPECT_EQ(contacts->got, (std::vector<std::string>{"OnCollisionEnter2D:crate"}));
    contacts->clear();
    crate->getComponent<BoxCollider2D>()->setTrigger(true);
    // The solid contact may have pushed the probe out of the crate. Stopping it and putting it
    // back makes sure the two overlap when the flag change is taken up.
    probe->getComponent<Rigidbody2D>()->setVelocity({0, 0});
    probe->transform().setPosition({0, 1.0f, 0});
    steps();
    // One step closes the old kind of contact and opens the new one, in that order. A handler that
    // pairs Enter with Exit never sees both kinds open at once.
    EXPECT_EQ(contacts->got, (std::vector<std::string>{"OnCollisionExit2D:crate", "OnTriggerEnter2D:crate"}));
}

TEST_F(Contacts, PairsNobodyAnswersAreNotKeptAndALaterAnswererHearsStayThenExit) {
    struct Case {
        const char* name;
        bool trigger;  // the floor is a trigger zone the crate floats in
    };
    for (Case c : {Case{"collision", false}, Case{"trigger", true}}) {
        SCOPED_TRACE(c.name);
        GameObject* floor = ground();
        floor->getComponent<Collider2D>()->setTrigger(c.trigger);
        // In the trigger case the crate floats at the floor's own height, with gravity off because
        // a trigger does not hold it up. In the collision case it rests on top with its centre at
        // 1.
        GameObject* crate = box("crate", {0, c.trigger ? 0.0f : 1.0f}, {1, 1}, RigidbodyType2D::Dynamic);
        if (c.trigger) crate->getComponent<Rigidbody2D>()->setGravityScale(0);
        // Both logs go before the first step, so no side of the pair has a component that answers
        // contact messages.
        destroyImmediate(floor->getComponent<ContactLog>());
        destroyImmediate(crate->getComponent<ContactLog>());
        steps(30);
        EXPECT_EQ(physics->contactPairCount(), 0u) << "no one answers: nothing is filed";

        // Touching since long before it came: the answerer hears the contact go on, then end.
        auto* contacts = crate->addComponent<ContactLog>();
        steps(3);
        const std::string stay = std::string(c.trigger ? "OnTriggerStay2D" : "OnCollisionStay2D") + ":ground";
        // Three steps give three Stays. An Enter for the newcomer would be wrong, because the
        // contact began some 30 steps before it was added.
        EXPECT_EQ(contacts->got, (std::vector<std::string>(3, stay)));
        contacts->clear();
        crate->transform().setPosition({0, 10, 0});
        steps();
        EXPECT_EQ(
            contacts->got,
            (std::vector<std::string>{std::string(c.trigger ? "OnTriggerExit2D" : "OnCollisionExit2D") + ":ground"}));
        destroyImmediate(floor);
        destroyImmediate(crate);
        steps();
    }
}

TEST_F(Contacts, EachListenerHearsEveryContactOnceWhicheverSideListens) {
    // The pair is tracked from whichever side listens (a circle is always the second shape of
    // its contact with a box, the box the first), and counted once when both do: a box landing
    // flat has two contact points, not four.
    enum Listener { Both, CrateOnly, FloorOnly, BodyOfAChildCollider };
    struct Case {
        const char* name;
        Listener who;
        bool round;
    };
    // The round cases settle which shape listens: with a circle on a box, the crate alone is the
    // second shape and the floor alone the first. Between them they cover tracking from either
    // end.
    const Case cases[] = {{"both sides", Both, false},
                          {"the round crate only", CrateOnly, true},
                          {"the floor only, under a round crate", FloorOnly, true},
                          {"the body's object of a child collider", BodyOfAChildCollider, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* floor = ground();
        GameObject* crate = GameObject::create("crate");
        crate->transform().setPosition({0, 2, 0});
        crate->addComponent<Rigidbody2D>();
        // In the last case the collider sits on a child while the body and the log are on the
        // parent, so messages must reach the body's object and not just the collider's.
        GameObject* shape = c.who == BodyOfAChildCollider ? GameObject::create("shape", crate) : crate;
        if (c.round)
            shape->addComponent<CircleCollider2D>();
        else
            shape->addComponent<BoxCollider2D>();
        if (c.who != FloorOnly) crate->addComponent<ContactLog>();
        if (c.who != Both && c.who != FloorOnly) destroyImmediate(floor->getComponent<ContactLog>());
        // Every case leaves at least one log, which the use of logs[0] below relies on. The floor
        // comes first, so it is the one watched when both sides listen.
        std::vector<ContactLog*> logs;
        for (GameObject* g : {floor, crate})
            if (auto* l = g->getComponent<ContactLog>()) logs.push_back(l);

        for (int i = 0; i < 100 && logs[0]->got.empty(); ++i) steps();
        // The loop stopped on the step with the Enter, so four more steps make five messages: one
        // Enter and four Stays.
        steps(4);
        for (ContactLog* l : logs) {
            ASSERT_EQ(l->got.size(), 5u);
            EXPECT_EQ(l->count("OnCollisionEnter2D"), 1);
            EXPECT_EQ(l->count("OnCollisionStay2D"), 4);
            // The points are checked in the Stays as well as the Enter: one under a circle, two
            // under a flat box. A pair counted from both sides would show up here as four.
            for (const Collision2D& hit : l->collisions) EXPECT_EQ(hit.contacts.size(), c.round ? 1u : 2u);
            l->clear();
        }
        // Both sides listening still makes a single pair, not one for each listener.
        EXPECT_EQ(physics->contactPairCount(), 1u);
        crate->transform().setPosition({0, 10, 0});
        steps(2);
        for (ContactLog* l : logs)
            EXPECT_EQ(l->got, (std::vector<std::string>{std::string("OnCollisionExit2D:") +
                                                        (l->gameObject() == floor ? "crate" : "ground")}));
        EXPECT_EQ(physics->contactPairCount(), 0u);
        destroyImmediate(floor);
        destroyImmediate(crate);
    }
}

TEST_F(Contacts, AListenerHearsOnlyWhatHappensWhileItListens) {
    // A listener that leaves hears nothing more; one that comes (back) during a contact hears it
    // go on and end, never a begin it did not see, and never an end of a contact that ended
    // while no one listened.
    enum Case { GoneWhileItEnds, BackWhileTouching, SecondSideJoins };
    const std::pair<const char*, Case> cases[] = {{"the contact ends while no one listens", GoneWhileItEnds},
                                                  {"back while still touching", BackWhileTouching},
                                                  {"the other side starts listening", SecondSideJoins}};
    for (auto [name, how] : cases) {
        SCOPED_TRACE(name);
        // Every case starts with the crate as the only listener and a contact already three steps
        // old, so its Enter is past before anyone leaves or joins.
        GameObject* floor = ground();
        destroyImmediate(floor->getComponent<ContactLog>());
        GameObject* crate = box("crate", {0, 1.0f}, {1, 1}, RigidbodyType2D::Dynamic);
        steps(3);
        ASSERT_EQ(crate->getComponent<ContactLog>()->count("OnCollisionEnter2D"), 1);
        const std::string stay = "OnCollisionStay2D:", exit = "OnCollisionExit2D:";
        ContactLog* late = nullptr;
        if (how == SecondSideJoins) {
            late = floor->addComponent<ContactLog>();
            steps(2);
            EXPECT_EQ(late->got, (std::vector<std::string>{stay + "crate", stay + "crate"}));
        } else {
            destroyImmediate(crate->getComponent<ContactLog>());
            // These two steps pass with nobody listening, so the contact either goes on unheard
            // or, in the first case, ends unheard just after.
            steps(2);
            if (how == GoneWhileItEnds) {
                crate->transform().setPosition({0, 10, 0});
                steps();
            }
            late = crate->addComponent<ContactLog>();
            steps(2);
            if (how == GoneWhileItEnds) {
                // Two steps after the new log came the crate is still high in the air. An Exit
                // here would belong to the contact that ended before the log existed.
                EXPECT_TRUE(late->got.empty());
                // The fall from 10 to 1 takes about 68 steps, so the limit of 100 leaves room for
                // the second landing.
                for (int i = 0; i < 100 && late->got.empty(); ++i) steps();
                EXPECT_EQ(late->got, (std::vector<std::string>{"OnCollisionEnter2D:ground"}));  // it landed again
            } else {
                EXPECT_EQ(late->got, (std::vector<std::string>{stay + "ground", stay + "ground"}));
            }
        }
        late->clear();
        crate->transform().setPosition({0, 10, 0});
        steps();
        // Having joined late does not cost a listener the end of the contact: it gets its Exit
        // even where it never heard an Enter.
        EXPECT_EQ(late->got, (std::vector<std::string>{exit + (late->gameObject() == floor ? "crate" : "ground")}));
        destroyImmediate(floor);
        destroyImmediate(crate);
        steps();
    }
}

// The handler uses destroyImmediate, so a body and its pair vanish while the step's messages are
// still being sent. The messages that remain must still go out, and none may reach for the
// destroyed object.
TEST_F(Contacts, AHandlerMayDestroyAnotherListeningBodyAtOnce) {
    GameObject* zone = box("zone", {0, 0}, {4, 4}, RigidbodyType2D::Static, true);
    GameObject* first = box("first", {-1, 0}, {1, 1}, RigidbodyType2D::Dynamic);
    // The two boxes span -1.5 to -0.5 and 0.5 to 1.5, both inside the zone and 1 m apart, so
    // neither hears about the other.
    GameObject* second = box("second", {1, 0}, {1, 1}, RigidbodyType2D::Dynamic);
    for (GameObject* g : {first, second}) g->getComponent<Rigidbody2D>()->setGravityScale(0);
    auto* zl = zone->getComponent<ContactLog>();
    zl->react = [&](const std::string& msg, GameObject* other) {
        if (msg == "OnTriggerEnter2D" && other && other->name() == "first") destroyImmediate(other);
    };
    // One step brings both Enters, so the first box is destroyed while the second box's message is
    // still to come.
    steps();
    // The pair of the body that went ends at once, inside the handler; the other goes on.
    EXPECT_EQ(zl->got,
              (std::vector<std::string>{"OnTriggerEnter2D:first", "OnTriggerExit2D:first", "OnTriggerEnter2D:second"}));
    EXPECT_EQ(second->getComponent<ContactLog>()->got, (std::vector<std::string>{"OnTriggerEnter2D:zone"}));
    zl->clear();
    steps(3);
    EXPECT_EQ(zl->got, (std::vector<std::string>(3, "OnTriggerStay2D:second")));
    // Only the pair of the zone and the second box is left; the destroyed box leaves no entry
    // behind.
    EXPECT_EQ(physics->contactPairCount(), 1u);
}
