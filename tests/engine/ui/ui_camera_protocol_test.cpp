// The message protocol of touches and the mouse: taps, drags, slides, long presses, double
// clicks, several fingers, processing on demand and receivers that destroy objects.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "tests/engine/ui/ui_camera_fixture.h"

using namespace dt;
using Texts = std::vector<std::string>;

namespace {
// A (x -250..-150) and C (-150..-50) side by side, B far to the right (150..250).
std::string threeButtons() {
    return UICameraTest::uiScene(UICameraTest::widget("A", -200, 0, 100, 100) + ", " +
                                 UICameraTest::widget("C", -100, 0, 100, 100) + ", " +
                                 UICameraTest::widget("B", 200, 0, 100, 100));
}
}  // namespace

TEST_F(UICameraTest, ATapPressesReleasesAndClicksTheSameObject) {
    load(threeButtons());
    script().tap(px(-200, 0));
    step(3);
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnPress(true)", "A:OnSelect(true)", "A:OnPress(false)", "A:OnClick()"}));
    EXPECT_EQ(events->selection.get(), obj("A"));
    EXPECT_TRUE(events->activeTouches.empty());  // the record went with its touch
    EXPECT_EQ(events->currentTouch, nullptr);
    EXPECT_EQ(events->currentTouchID, -100);

    // A touch that moves 30 pixels stays a tap.
    stepSeconds(1);  // not a second tap of a double tap
    Probe::clear();
    script().drag(px(-220, 0), px(-190, 0), 3);
    step(6);
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnPress(true)", "A:OnPress(false)", "A:OnClick()"}));
}

TEST_F(UICameraTest, AFiftyPixelDragEndsWithoutClickAndDropsOnlyOnAnotherObject) {
    struct Case {
        const char* name;
        Vec2 to;
        Texts endsWith;
    };
    const Case cases[] = {
        {"released over the dragged object", px(-175, 0), {"A:OnDragOut(A)", "A:OnDragEnd()", "A:OnPress(false)"}},
        {"released over another object",
         px(200, 0),
         {"A:OnDragOut(A)", "B:OnDragOver(A)", "A:OnDrag(375,0)", "B:OnDragOut(A)", "A:OnDragEnd()", "A:OnPress(false)",
          "B:OnDrop(A)"}},
    };
    load(threeButtons());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe::clear();
        // 5 frames of 10 px: the drag starts at 50 px, beyond the 40 px threshold.
        stepSeconds(1);
        script().touchDown(px(-225, 0));
        for (int f = 1; f <= 5; ++f) script().touchMove(px(-225.0f + 10.0f * static_cast<float>(f), 0), 0, f);
        step(6);
        if (!(c.to == px(-175, 0))) script().touchMove(c.to);
        step();
        script().touchUp();
        step(2);
        Texts all;
        for (auto& t : Probe::texts())
            if (t.find("OnSelect") == std::string::npos) all.push_back(t);
        Texts start(all.begin(), all.begin() + std::min<size_t>(4, all.size()));
        EXPECT_EQ(start, (Texts{"A:OnPress(true)", "A:OnDragStart()", "A:OnDragOver(A)", "A:OnDrag(50,0)"}));
        ASSERT_GE(all.size(), c.endsWith.size());
        EXPECT_EQ(Texts(all.end() - static_cast<std::ptrdiff_t>(c.endsWith.size()), all.end()), c.endsWith);
        EXPECT_TRUE(Probe::texts("OnClick").empty());
        EXPECT_EQ(Probe::texts("OnDrop").size(), c.to == px(200, 0) ? 1u : 0u);
        EXPECT_FALSE(events->isDragging);
    }
}

TEST_F(UICameraTest, SlidingOffThePressedObjectStartsTheDragAtOnceAndNeitherClicksNorDrops) {
    load(threeButtons());
    script().touchDown(px(-155, 0));
    script().touchMove(px(-145, 0), 0, 1);  // 10 px, onto C
    script().touchUp(0, 2);
    step(4);
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnPress(true)", "A:OnSelect(true)",
                                     // the drag starts at once, over the object left...
                                     "A:OnDragStart()", "A:OnDragOver(A)",
                                     // ...then crosses onto the new one in the same step
                                     "A:OnDragOut(A)", "C:OnDragOver(A)", "A:OnDrag(10,0)",
                                     // the release over C
                                     "C:OnDragOut(A)", "A:OnDragEnd()", "A:OnPress(false)"}));
}

TEST_F(UICameraTest, ALongPressCancelsTheClick) {
    load(threeButtons());
    script().hold(px(-200, 0), 70);  // more than the 1 s tooltip delay
    step(72);
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnPress(true)", "A:OnSelect(true)", "A:OnLongPress()", "A:OnPress(false)"}));

    // A receiver may cancel the click itself while the finger is down.
    Probe::clear();
    probe("B")->on["OnPress"] = [this] {
        if (events->currentTouch) events->currentTouch->clickNotification = UICamera::ClickMode::None;
    };
    script().tap(px(200, 0));
    step(3);
    EXPECT_TRUE(Probe::texts("OnClick").empty());
    EXPECT_EQ(Probe::texts("OnPress").size(), 2u);
}

TEST_F(UICameraTest, TheMouseHoversClicksAndDoubleClicks) {
    load(threeButtons());
    script().mouseMove(px(-200, 0));
    step();
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnHover(true)"}));
    EXPECT_EQ(events->mouseHover.get(), obj("A"));
    EXPECT_EQ(events->currentScheme, UICamera::InputScheme::Mouse);

    Probe::clear();
    for (int i = 0; i < 2; ++i) {  // two clicks 4 frames apart
        script().mouseButton(0, true);
        script().mouseButton(0, false, 1);
        step(4);
    }
    EXPECT_EQ(Probe::texts(),
              (Texts{"A:OnPress(true)", "A:OnSelect(true)", "A:OnPress(false)", "A:OnHover(true)", "A:OnClick()",
                     "A:OnPress(true)", "A:OnPress(false)", "A:OnHover(true)", "A:OnClick()", "A:OnDoubleClick()"}));
    for (const auto& e : Probe::log()) EXPECT_EQ(e.touchId, -1) << e.text;

    // A slow second click is no double click; leaving the object ends the hover.
    Probe::clear();
    stepSeconds(0.5);
    script().mouseButton(0, true);
    script().mouseButton(0, false, 1);
    step(3);
    EXPECT_TRUE(Probe::texts("OnDoubleClick").empty());
    script().mouseMove(px(0, 200));
    step();
    EXPECT_EQ(Probe::texts("OnHover").back(), "A:OnHover(false)");
    EXPECT_EQ(events->hoveredObject.get(), obj("UI Root"));  // empty space falls through
}

TEST_F(UICameraTest, ADoubleClickTakesTwoClicks) {
    load(threeButtons());
    script().mouseMove(px(-151, 0));
    step();
    script().mouseButton(0, true);
    script().mouseButton(0, false, 1);
    step(3);
    // Quickly again, but the press slides 3 px onto C: a release that is neither click nor drop,
    // so no double click either.
    Probe::clear();
    script().mouseButton(0, true);
    script().mouseMove(px(-148, 0), 1);
    script().mouseButton(0, false, 2);
    step(4);
    EXPECT_TRUE(Probe::texts("OnClick").empty());
    EXPECT_TRUE(Probe::texts("OnDoubleClick").empty());
    EXPECT_TRUE(Probe::texts("OnDrop").empty());
}

TEST_F(UICameraTest, AMouseDragRunsWhileTheButtonIsHeld) {
    load(threeButtons());
    script().mouseMove(px(-220, 0));
    step();
    script().mouseButton(0, true);
    step();
    Probe::clear();
    script().mouseMove(px(-214, 0));  // 6 px: beyond the 4 px mouse drag threshold
    step();
    script().mouseMove(px(200, 0));
    step();
    script().mouseButton(0, false);
    step(2);
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnDragStart()", "A:OnDragOver(A)", "A:OnDrag(6,0)", "A:OnDragOut(A)",
                                     "B:OnDragOver(A)", "A:OnDrag(414,0)", "B:OnDragOut(A)", "A:OnDragEnd()",
                                     "A:OnPress(false)", "B:OnHover(true)", "B:OnDrop(A)"}));
}

TEST_F(UICameraTest, EachFingerHasItsOwnRecordUnlessMultiTouchIsOff) {
    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        load(uiScene(widget("A", -200, 0, 100, 100) + ", " + widget("B", 200, 0, 100, 100), "",
                     multi ? "" : R"("allowMultiTouch": false)"));
        Probe::clear();
        script().touchDown(px(-200, 0), 0);
        script().touchDown(px(200, 0), 1);
        script().touchUp(0, 2);
        script().touchUp(1, 2);
        step(4);
        std::vector<std::pair<std::string, int>> got;
        for (auto& e : Probe::log())
            if (e.text.find("OnSelect") == std::string::npos) got.emplace_back(e.text, e.touchId);
        if (multi) {
            EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"A:OnPress(true)", 0},
                                                                     {"B:OnPress(true)", 1},
                                                                     {"A:OnPress(false)", 0},
                                                                     {"A:OnClick()", 0},
                                                                     {"B:OnPress(false)", 1},
                                                                     {"B:OnClick()", 1}}));
        } else {
            EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                               {"A:OnPress(true)", 1}, {"A:OnPress(false)", 1}, {"A:OnClick()", 1}}));
        }
    }
}

TEST_F(UICameraTest, ANewPressOnADraggingRecordEndsTheDragFirst) {
    load(threeButtons());
    // A touch source that reports a second "began" for the same finger in the middle of a drag
    // (a lost lift on some devices).
    std::vector<UICamera::TouchRecord> frames[] = {
        {{0, TouchPhase::Began, px(-200, 0), 1}},
        {{0, TouchPhase::Moved, px(200, 0), 1}},
        {{0, TouchPhase::Began, px(-100, 0), 1}},
        {{0, TouchPhase::Ended, px(-100, 0), 1}},
    };
    int frame = -1;
    events->GetInputTouchCount = [&] { return static_cast<int>(frames[frame].size()); };
    events->GetInputTouch = [&](int i) { return frames[frame][static_cast<size_t>(i)]; };
    for (frame = 0; frame < 4; ++frame) step();
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnPress(true)", "A:OnSelect(true)", "A:OnDragStart()", "A:OnDragOver(A)",
                                     "A:OnDragOut(A)", "B:OnDragOver(A)", "A:OnDrag(400,0)",
                                     // the second press: the drag ends before the old press does
                                     "B:OnDragOut(A)", "A:OnDragEnd()", "A:OnPress(false)", "C:OnPress(true)",
                                     "A:OnSelect(false)", "C:OnSelect(true)", "C:OnPress(false)", "C:OnClick()"}));
    events->GetInputTouchCount = nullptr;
    events->GetInputTouch = nullptr;
}

TEST_F(UICameraTest, ATouchFirstReportedAfterItsBeginningStillPresses) {
    // Some devices report a touch for the first time in its moved or stationary phase.
    for (TouchPhase firstPhase : {TouchPhase::Moved, TouchPhase::Stationary}) {
        SCOPED_TRACE(static_cast<int>(firstPhase));
        load(threeButtons());
        stepSeconds(1);
        Probe::clear();
        std::vector<UICamera::TouchRecord> frames[] = {
            {{3, firstPhase, px(-200, 0), 1}},
            {{3, TouchPhase::Moved, px(-195, 0), 1}},
            {{3, TouchPhase::Ended, px(-195, 0), 1}},
        };
        int frame = -1;
        events->GetInputTouchCount = [&] { return static_cast<int>(frames[frame].size()); };
        events->GetInputTouch = [&](int i) { return frames[frame][static_cast<size_t>(i)]; };
        for (frame = 0; frame < 3; ++frame) step();
        events->GetInputTouchCount = nullptr;
        events->GetInputTouch = nullptr;
        EXPECT_EQ(Probe::texts(), (Texts{"A:OnPress(true)", "A:OnSelect(true)", "A:OnPress(false)", "A:OnClick()"}));
        for (const auto& e : Probe::log()) EXPECT_EQ(e.touchId, 3) << e.text;
        EXPECT_TRUE(events->activeTouches.empty());
    }
}

TEST_F(UICameraTest, TheFrameAfterTheLastTouchEndsProcessesNoMouse) {
    // A tap on A (down in frame 0, up in frame 1), then a mouse click on B whose press comes in
    // frame `mouseFrame`: in the frame right after the touch's end the mouse is not processed,
    // so that press is lost; one frame later it is a click.
    struct Case {
        int mouseFrame;
        Texts onB;
    };
    const Case cases[] = {
        {2, {}},
        {3, {"B:OnPress(true)", "B:OnSelect(true)", "B:OnPress(false)", "B:OnHover(true)", "B:OnClick()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mouseFrame);
        load(threeButtons());
        stepSeconds(1);
        Probe::clear();
        script().tap(px(-200, 0));
        script().mouseMove(px(200, 0), c.mouseFrame);
        script().mouseButton(0, true, c.mouseFrame);
        script().mouseButton(0, false, c.mouseFrame + 1);
        step(c.mouseFrame + 4);
        Texts onB;
        for (auto& t : Probe::texts())
            if (t.rfind("B:", 0) == 0) onB.push_back(t);
        EXPECT_EQ(onB, c.onB);
        EXPECT_EQ(Probe::texts("OnClick").front(), "A:OnClick()");
    }
}

TEST_F(UICameraTest, ATouchDoubleTapNeedsThePlatformsTapCount) {
    // The platform counts a second tap near the first within 0.35 s as tap 2; only that touch
    // adds OnDoubleClick after its click (a touch record is new for every touch).
    struct Case {
        const char* name;
        int framesBetween;
        Vec2 second;
        Texts clicks;
    };
    const Case cases[] = {
        {"quick, same place", 10, px(-195, 0), {"A:OnClick()", "A:OnClick()", "A:OnDoubleClick()"}},
        {"slow", 30, px(-200, 0), {"A:OnClick()", "A:OnClick()"}},
        {"quick, on another button", 10, px(-110, 0), {"A:OnClick()", "C:OnClick()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(threeButtons());
        stepSeconds(1);
        Probe::clear();
        script().tap(px(-200, 0));
        script().tap(c.second, 0, c.framesBetween);
        step(c.framesBetween + 4);
        Texts clicks = Probe::texts("OnClick");
        for (auto& t : Probe::texts("OnDoubleClick")) clicks.push_back(t);
        EXPECT_EQ(clicks, c.clicks);
        if (c.clicks.size() == 3) {
            EXPECT_EQ(Probe::texts().back(), "A:OnDoubleClick()");  // right after the second click
        }
    }
}

namespace {
// Calls UICameraSystem::ProcessInputNow from its update, as the Dino's finger-down handler does,
// and keeps what it saw.
class EarlyReader : public Component {
    DT_COMPONENT(EarlyReader, Component)
public:
    std::vector<std::string> seen;
    bool active = true;

protected:
    void update() override {
        if (!active || Input::touchCount() == 0 || Input::touch(0).phase != TouchPhase::Began) return;
        UICameraSystem* events = UICameraSystem::get();
        events->ProcessInputNow();
        GameObject* h = events->hoveredObject.get();
        seen.push_back(h ? h->name() : "-");
    }
};
DT_DEFINE_COMPONENT(EarlyReader)
}  // namespace

TEST_F(UICameraTest, ProcessingOnDemandDoesNotRepeatAPressOrAReleaseInTheSameFrame) {
    // The reader's update runs before the frame step (made first) or after it (made later).
    for (bool before : {true, false}) {
        SCOPED_TRACE(before);
        restart();
        EarlyReader* reader = nullptr;
        if (before) {
            GameObject* g = GameObject::create("Reader");
            g->markSurviveSceneChange();
            reader = g->addComponent<EarlyReader>();
        }
        load(threeButtons());
        if (!before) {
            reader = GameObject::create("Reader")->addComponent<EarlyReader>();
            step();
        }
        stepSeconds(1);  // each tap a single one
        Probe::clear();
        script().tap(px(-200, 0));
        step(3);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->seen, (Texts{"A"}));
        EXPECT_EQ(Probe::texts(), (Texts{"A:OnPress(true)", "A:OnSelect(true)", "A:OnPress(false)", "A:OnClick()"}));
        destroy(reader->gameObject());
    }

    // Called from inside a message handler: every message once, and the event context of the
    // message being handled is back afterwards.
    int idInside = 0;
    UICamera::PointerState* touchInside = nullptr;
    probe("A")->on["OnPress"] = [&] {
        UICamera::PointerState* before = events->currentTouch;
        events->ProcessInputNow();
        idInside = events->currentTouchID;
        touchInside = events->currentTouch == before ? before : nullptr;
    };
    probe("A")->on["OnClick"] = [this] { events->ProcessInputNow(); };
    stepSeconds(1);
    Probe::clear();
    script().tap(px(-200, 0));
    step(3);
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnPress(true)", "A:OnPress(false)", "A:OnClick()"}));
    EXPECT_EQ(idInside, 0);
    EXPECT_NE(touchInside, nullptr);
}

TEST_F(UICameraTest, ReceiversMayDestroyObjectsWhileAMessageIsDelivered) {
    // Each case: while `message` reaches A, A's handler destroys `victim` (now or at the end of
    // the frame). A finger then presses A, slides over C and B and lifts over B; no message may
    // reach a destroyed object and nothing may crash.
    struct Case {
        const char* message;
        const char* victim;
        bool immediate;
    };
    const Case cases[] = {
        {"OnPress", "A", false}, {"OnPress", "Listener", true}, {"OnDragStart", "C", true}, {"OnDragStart", "B", true},
        {"OnDrag", "A", false},  {"OnDragEnd", "B", true},      {"OnSelect", "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " destroys " + c.victim);
        restart();
        load(uiScene(widget("A", -200, 0, 100, 100) + ", " + widget("C", -100, 0, 100, 100) + ", " +
                     widget("B", 200, 0, 100, 100) + R"(, {"name": "Listener", "components": [{"type": "Probe"}]})"));
        events->genericListener = obj("Listener");
        Weak<GameObject> victim = obj(c.victim);
        bool immediate = c.immediate;
        std::string victimName = c.victim;
        size_t destroyedAt = ~size_t{0};
        uint64_t destroyedInFrame = 0;
        probe("A")->on[c.message] = [&, immediate] {
            if (!victim.get() || destroyedAt != ~size_t{0}) return;
            destroyedAt = Probe::log().size();
            destroyedInFrame = Time::frameCount();
            if (immediate)
                destroyImmediate(victim.get());
            else
                destroy(victim.get());
        };
        Probe::clear();
        script().drag(px(-200, 0), px(200, 0), 4);
        step(8);
        ASSERT_NE(destroyedAt, ~size_t{0});
        EXPECT_FALSE(victim.get());
        // Deferred destruction lets the rest of that frame's messages through; after it, or
        // after an immediate one, nothing reaches the victim.
        for (size_t i = destroyedAt; i < Probe::log().size(); ++i) {
            const Probe::Event& e = Probe::log()[i];
            if (immediate || e.frame > destroyedInFrame) {
                EXPECT_NE(e.text.rfind(victimName + ":", 0), 0u) << e.text;
            }
        }
        EXPECT_TRUE(events->activeTouches.empty());
        EXPECT_EQ(events->notifyDepth, 0);
    }
}

TEST_F(UICameraTest, MessagesStopTenLevelsDeepAndSkipInactiveObjects) {
    load(threeButtons());
    GameObject* listener = GameObject::create("Listener");
    listener->addComponent<Probe>();
    events->genericListener = listener;
    // A receiver that answers a click by clicking itself again.
    probe("A")->on["OnClick"] = [this] { events->Notify(obj("A"), "OnClick"); };
    events->Notify(obj("A"), "OnClick");
    EXPECT_EQ(Probe::texts("OnClick").size(), 2u * 11u);  // levels 0 to 10, each with the listener's copy
    EXPECT_EQ(events->notifyDepth, 0);

    Probe::clear();
    obj("B")->setActive(false);
    events->Notify(obj("B"), "OnClick");
    events->Notify(nullptr, "OnClick");
    EXPECT_TRUE(Probe::texts().empty());
}
