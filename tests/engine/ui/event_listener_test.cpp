// Event listeners: handler lists changed while a click is being dispatched, owner binding,
// and the press and drag slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/widgets.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

// Every test gets its own object and listener. Handlers append a word to `calls`, so comparing
// that vector checks both which handlers ran and in what order.
class UIEventListenerTest : public dt::test::EngineTest {
protected:
    // The base setup goes first; the object and its listener are made only after it.
    void SetUp() override {
        EngineTest::SetUp();
        button = GameObject::create("Button");
        listener = UIEventListener::Get(button);
    }
    GameObject* button = nullptr;
    UIEventListener* listener = nullptr;
    std::vector<std::string> calls;
};

// Slots are reached by message name through the object, not by calling the listener, so the
// routing from message to slot is covered too.
TEST_F(UIEventListenerTest, GetAddsOnceAndMessagesReachTheSlots) {
    EXPECT_EQ(UIEventListener::Get(button), listener);
    EXPECT_EQ(UIEventListener::Get(nullptr), nullptr);
    GameObject* clicked = nullptr;
    listener->addClick(nullptr, [&](GameObject* g) { clicked = g; });
    std::vector<bool> presses;
    listener->setPress(nullptr, [&](GameObject*, bool down) { presses.push_back(down); });
    // Records the negated flag so that the two handlers can be told apart: one press with true
    // must leave {false}. If both were kept, the result would be {true, false}.
    listener->setPress(nullptr, [&](GameObject*, bool down) { presses.push_back(!down); });  // replaces
    Vec2 dragged;
    // Sums the deltas, so a lost or repeated drag shows: (3, -2) + (1, 1) = (4, -1).
    listener->setDrag(nullptr, [&](GameObject*, Vec2 d) { dragged += d; });
    button->sendMessage("OnClick");
    button->sendMessage("OnPress", true);
    button->sendMessage("OnDrag", Vec2{3, -2});
    button->sendMessage("OnDrag", Vec2{1, 1});
    EXPECT_EQ(clicked, button);
    EXPECT_EQ(presses, std::vector<bool>{false});
    EXPECT_EQ(dragged, (Vec2{4, -1}));
}

TEST_F(UIEventListenerTest, ChangesDuringDispatch) {
    // Declared before the handlers because these capture the ids by reference. An id is assigned
    // only when addClick returns, and is read later, while the click runs.
    int selfId = 0, laterId = 0;
    selfId = listener->addClick(nullptr, [&](GameObject*) {
        calls.push_back("self");
        listener->removeClick(selfId);
        // Adds to the list that is being walked. The new handler has to wait for the next click,
        // where it comes last, in order of adding.
        listener->addClick(nullptr, [&](GameObject*) { calls.push_back("added"); });
    });
    listener->addClick(nullptr, [&](GameObject*) {
        calls.push_back("remover");
        // `laterId` is still 0 when this handler is made; the capture by reference lets it see the
        // value assigned below.
        listener->removeClick(laterId);
    });
    laterId = listener->addClick(nullptr, [&](GameObject*) { calls.push_back("later"); });
    listener->addClick(nullptr, [&](GameObject*) { calls.push_back("last"); });

    listener->OnClick();
    // Removed before its turn: not called; added during the click: first called next time.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "remover", "last"}));
    calls.clear();
    listener->OnClick();
    // "self" removed itself and "later" was removed by "remover", which now removes the same id a
    // second time; that must have no effect. As "self" ran only once, there is only one "added".
    EXPECT_EQ(calls, (std::vector<std::string>{"remover", "last", "added"}));

    // Empties the list from inside the walk: the handler after this one must not run, although it
    // was registered when the click began.
    listener->addClick(nullptr, [&](GameObject*) { listener->clearClick(); });
    listener->addClick(nullptr, [&](GameObject*) { calls.push_back("after clear"); });
    calls.clear();
    listener->OnClick();
    EXPECT_EQ(listener->clickCount(), 0u);
    // The three older handlers still record their words before the clear, so only the absence of
    // this one is checked.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "after clear"), 0);
}

TEST_F(UIEventListenerTest, DestroyingTheObjectFromAHandler) {
    // Deferred: the rest of this click still runs, the object is gone after the frame.
    listener->addClick(nullptr, [&](GameObject* g) {
        calls.push_back("destroy");
        destroy(g);
    });
    listener->addClick(nullptr, [&](GameObject*) { calls.push_back("next"); });
    button->sendMessage("OnClick");
    EXPECT_EQ(calls, (std::vector<std::string>{"destroy", "next"}));
    // Taken while the object still exists, since destroy() only marks it; the frame run by step()
    // then clears the reference. `button` and `listener` are not used after that, so the second
    // half makes an object of its own.
    Weak<GameObject> gone(button);
    step();
    EXPECT_FALSE(gone);

    // Immediate, from a direct call: dispatch stops without touching the freed listener.
    GameObject* other = GameObject::create("Other");
    auto* l = UIEventListener::Get(other);
    calls.clear();
    l->addClick(nullptr, [&](GameObject* g) {
        calls.push_back("free");
        destroyImmediate(g);
    });
    l->addClick(nullptr, [&](GameObject*) { calls.push_back("never"); });
    // The handler frees the listener whose OnClick is still running. Afterwards `l` and `other`
    // dangle, so the check reads only `calls`, which belongs to the fixture.
    l->OnClick();
    EXPECT_EQ(calls, std::vector<std::string>{"free"});
}

// The first argument of addClick and setPress ties a handler to an object's lifetime; nullptr ties
// it to nothing.
TEST_F(UIEventListenerTest, HandlersOfDestroyedOwnersAreSkipped) {
    GameObject* owner = GameObject::create("Food");
    listener->addClick(owner, [&](GameObject*) { calls.push_back("click"); });
    listener->setPress(owner, [&](GameObject*, bool) { calls.push_back("press"); });
    listener->addClick(nullptr, [&](GameObject*) { calls.push_back("free"); });
    EXPECT_EQ(listener->clickCount(), 2u);
    // Immediate, so the count must drop from 2 to 1 on the next line, with no frame or click in
    // between to tidy the list.
    destroyImmediate(owner);
    EXPECT_EQ(listener->clickCount(), 1u);
    listener->OnClick();
    // Sent though the owner of the press handler is gone: "press" must not appear in `calls`, and
    // the slot then reports itself empty.
    listener->OnPress(true);
    EXPECT_EQ(calls, std::vector<std::string>{"free"});
    EXPECT_FALSE(listener->hasPress());
}

TEST_F(UIEventListenerTest, ButtonTintsAndScalesItsTargetAndClicksOnlyWhileEnabled) {
    auto* sprite = button->addComponent<UISprite>();
    // An alpha other than 1 makes it visible whether a tint overwrites the whole colour or only
    // its red, green and blue.
    sprite->color = Color{1, 1, 1, 0.5f};
    auto* b = button->addComponent<UIButton>();
    b->duration = 0;  // jump, so the test reads the final look at once
    int clicks = 0;
    b->addClick(nullptr, [&] { ++clicks; });
    GameObject* owner = GameObject::create("Owner");
    // Adds 100 rather than 1, so a call for the destroyed owner would give 101 instead of the
    // expected 1.
    b->addClick(owner, [&] { clicks += 100; });
    destroyImmediate(owner);

    button->sendMessage("OnHover", true);
    EXPECT_FLOAT_EQ(sprite->color.r, b->hover.r);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);  // tints keep the widget's alpha
    EXPECT_FLOAT_EQ(button->transform().localScale().x, b->hoverScale.x);
    button->sendMessage("OnPress", true);
    EXPECT_FLOAT_EQ(sprite->color.r, b->pressed.r);
    button->sendMessage("OnPress", false);
    // No OnHover(false) has been sent, so the release goes back to the hover colour and not to the
    // normal one.
    EXPECT_FLOAT_EQ(sprite->color.r, b->hover.r);  // still hovered
    button->sendMessage("OnClick");
    EXPECT_EQ(clicks, 1);

    // Disabling acts at once, while the button is still hovered: the disabled colour replaces the
    // tint and the scale returns to 1.
    b->setIsEnabled(false);
    EXPECT_FLOAT_EQ(sprite->color.r, b->disabledColor.r);
    EXPECT_FLOAT_EQ(button->transform().localScale().x, 1.0f);
    button->sendMessage("OnClick");
    // Leaving a disabled button must not bring the normal colour back.
    button->sendMessage("OnHover", false);
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(sprite->color.r, b->disabledColor.r);
}
