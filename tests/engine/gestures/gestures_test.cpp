// Gesture events from scripted touches and the mouse, and subscriptions changing mid-delivery.
#include <gtest/gtest.h>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/gestures/gesture_controller.h"
#include "engine/input/input.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

namespace {
const char* name(GestureEvent e) {
    switch (e) {
        case GestureEvent::FingerDown: return "down";
        case GestureEvent::FingerUp: return "up";
        case GestureEvent::DragStart: return "dragstart";
        case GestureEvent::Drag: return "drag";
        case GestureEvent::DragEnd: return "dragend";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // still warn when a new event is not handled.
    return "?";
}
}  // namespace

class GesturesTest : public dt::test::EngineTest {
protected:
    // The base fixture is set up first, because the input module is added to its engine. SDL is
    // switched off so that the scripted source drives these tests without a window system.
    void SetUp() override {
        EngineTest::SetUp();
        InputConfig cfg;
        cfg.useSdl = false;
        input = engine->addModule(std::make_unique<InputSystem>(cfg));
        controller = GameObject::create("Gestures")->addComponent<GestureController>();
    }
    // Records every event of `who` as "<tag>:<event> <index> <x>,<y> [d<dx>,<dy>]".
    void listen(Object* who, const std::string& tag) {
        for (GestureEvent e : {GestureEvent::FingerDown, GestureEvent::FingerUp, GestureEvent::DragStart,
                               GestureEvent::Drag, GestureEvent::DragEnd}) {
            // The handler outlives this loop, so it copies tag and e; it keeps the fixture pointer
            // to append to seen. The subscription belongs to who, which is what unsubscribeAll
            // uses later to drop all five at once.
            Gestures::subscribe(e, who, [this, tag, e](const Finger& f) {
                // The casts cut coordinates towards zero, so 210.9 would print as 210. The tests
                // use whole pixels to keep the strings exact.
                std::string s = tag + ":" + name(e) + " " + std::to_string(f.index) + " " +
                                std::to_string(static_cast<int>(f.screenPosition.x)) + "," +
                                std::to_string(static_cast<int>(f.screenPosition.y));
                if (e == GestureEvent::Drag)
                    s += " d" + std::to_string(static_cast<int>(f.delta.x)) + "," +
                         std::to_string(static_cast<int>(f.delta.y));
                if (f.canceled) s += " canceled";
                seen.push_back(s);
            });
        }
    }
    ScriptedInput& script() { return input->script(); }
    InputSystem* input = nullptr;
    GestureController* controller = nullptr;
    std::vector<std::string> seen;
};

// All three fingers go down on the first frame. The tap lifts on the second, the held finger on
// the fourth and the dragging finger on the fifth, so six steps play everything with one to spare.
TEST_F(GesturesTest, FingersGoDownAndUpAndDragPastTheThreshold) {
    GameObject* dino = GameObject::create("dino");
    listen(dino, "d");
    script().tap({100, 50});
    script().drag({200, 50}, {230, 50}, 3, 1);  // 10 pixels a frame
    script().hold({400, 50}, 3, 2);
    script().touchMove({405, 50}, 2, 1);  // under the threshold: no drag
    step(6);
    // Within a frame the events follow the finger index: on the fourth frame finger 1 drags to 230
    // before finger 2 lifts. The first 10 pixel move gives both dragstart and drag, and that drag
    // carries the full 10 pixels. Finger 2 moved only 5, so it lifts with no dragend.
    std::vector<std::string> want = {
        "d:down 0 100,50",      "d:down 1 200,50",       "d:down 2 400,50",       "d:up 0 100,50",
        "d:dragstart 1 210,50", "d:drag 1 210,50 d10,0", "d:drag 1 220,50 d10,0", "d:drag 1 230,50 d10,0",
        "d:up 2 405,50",        "d:dragend 1 230,50",    "d:up 1 230,50",
    };
    EXPECT_EQ(seen, want);
}

TEST_F(GesturesTest, ASwitchedOffControllerDeliversNothing) {
    GameObject* dino = GameObject::create("dino");
    listen(dino, "d");
    controller->setEnabled(false);
    // The finger goes down on the first step and lifts on the third, so its down falls in the time
    // the controller is off and its lift after it is on again.
    script().hold({10, 10}, 2);
    step(2);
    controller->setEnabled(true);
    step(2);  // the finger that went down while off lifts now: no up either
    EXPECT_TRUE(seen.empty());

    script().hold({20, 20}, 2);
    step();
    // The finger lifts on the second of the next two steps, while the controller is off, so that
    // up is never delivered. The tap afterwards uses index 0 again and must start with a fresh
    // down, not a leftover up or drag.
    controller->setEnabled(false);  // switched off while a finger is down
    step(2);
    controller->setEnabled(true);
    script().tap({30, 30});
    step(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"d:down 0 20,20", "d:down 0 30,30", "d:up 0 30,30"}));
}

TEST_F(GesturesTest, SubscriptionsMayChangeDuringDelivery) {
    GameObject* a = GameObject::create("a");
    GameObject* b = GameObject::create("b");
    GameObject* c = GameObject::create("c");
    GameObject* d = GameObject::create("d");
    std::vector<std::string> calls;
    uint64_t first = 0;
    // The id is known only after the subscribe call returns, so the handler captures first by
    // reference and reads it when the event arrives. This handler subscribes before b and d, which
    // puts it ahead of them in the delivery.
    first = Gestures::onFingerDown(a, [&](const Finger&) {
        calls.push_back("a");
        destroyImmediate(b);           // a later subscriber dies mid-delivery
        destroy(d);                    // and one is marked for destruction
        Gestures::unsubscribe(first);  // removes itself
        Gestures::onFingerDown(c, [&](const Finger&) { calls.push_back("c"); });  // hears the next one
    });
    Gestures::onFingerDown(b, [&](const Finger&) { calls.push_back("b"); });
    Gestures::onFingerDown(d, [&](const Finger&) { calls.push_back("d"); });
    script().tap({1, 1});
    // Finger 0 is up again by then: the first tap goes down on frame one and lifts on frame two,
    // and this one goes down on frame three.
    script().tap({1, 1}, 0, 2);
    step(3);
    // The first tap reaches only a: b is gone, d is marked for destruction, and c joined too late
    // for that event. The second tap reaches only c, since a has removed itself.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Gestures::count(GestureEvent::FingerDown), 1);  // only c is left
}

TEST_F(GesturesTest, AHandlerSwitchingTheControllerOffStopsTheRestOfTheFrame) {
    GameObject* a = GameObject::create("a");
    GameObject* b = GameObject::create("b");
    // Subscribed ahead of b, so the controller is already off when b's turn comes. b must miss
    // both this finger and the second one that goes down in the same frame.
    Gestures::onFingerDown(a, [&](const Finger&) { controller->setEnabled(false); });
    listen(b, "b");
    script().tap({5, 5});
    script().tap({9, 9}, 1);
    step(2);
    EXPECT_TRUE(seen.empty());

    // Destroying the controller from inside a handler stops it just the same.
    controller->setEnabled(true);
    // Both owners are cleared and subscribed again, so that a's new handler is still ahead of b's
    // and b does not record events twice.
    Gestures::unsubscribeAll(a);
    Gestures::unsubscribeAll(b);
    // After the step that runs this handler, controller must not be used again in the test.
    Gestures::onFingerDown(a, [&](const Finger&) { destroy(controller->gameObject()); });
    listen(b, "b");
    script().tap({5, 5});
    step(2);
    EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
}

TEST_F(GesturesTest, TheMouseStandsInForFingerZeroAndCanceledTouchesStillLift) {
    GameObject* dino = GameObject::create("dino");
    listen(dino, "d");
    script().mouseMove({50, 60});
    script().mouseButton(0, true);
    script().mouseMove({80, 60}, 1);
    // The button goes down at 50,60 on the first frame, the pointer moves 30 pixels on the second,
    // and the button lifts on the third. A mouse drag thus gives the same event order as a finger.
    script().mouseButton(0, false, 2);
    step(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"d:down 0 50,60", "d:dragstart 0 80,60", "d:drag 0 80,60 d30,0",
                                              "d:dragend 0 80,60", "d:up 0 80,60"}));
    seen.clear();
    // No release is scripted, so only the focus loss can end this touch. The finger never moved,
    // so its canceled up comes without a dragend.
    script().touchDown({10, 10});
    InputEvent lost;
    lost.kind = InputEvent::Kind::FocusLost;
    script().push(lost, 1);
    step(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"d:down 0 10,10", "d:up 0 10,10 canceled"}));
}

TEST_F(GesturesTest, TheControllerOutlivesSceneChanges) {
    // Every scene name gets the same text with one object and no controller in it, so a controller
    // found after the load can only be the one made in SetUp.
    engine->scenes().setSceneSource([](const std::string& n) -> std::optional<std::pair<std::string, std::string>> {
        return std::make_pair(std::string(R"({"objects": [{"name": "ground"}]})"), n);
    });
    step();  // its first frame
    engine->scenes().loadScene("level");
    step();
    ASSERT_NE(findObjectOfType<GestureController>(), nullptr);
    // The subscriber is made after the scene change, so the check depends on the controller
    // surviving and still delivering, not on the subscriber surviving too.
    GameObject* dino = GameObject::create("dino");
    listen(dino, "d");
    script().tap({1, 1});
    step(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"d:down 0 1,1", "d:up 0 1,1"}));
}
