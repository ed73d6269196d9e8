// The frame step beyond pointers: submit and cancel keys on the selection, direction keys and
// the controller stick, scrolling, mouse tooltips, the selection's lifetime, phones, and the
// shared references once their objects are gone.
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "tests/engine/ui/ui_camera_fixture.h"

using namespace dt;
using Texts = std::vector<std::string>;

namespace {
std::string twoButtons(const std::string& eventFields = "") {
    return UICameraTest::uiScene(
        UICameraTest::widget("A", -200, 0, 100, 100) + ", " + UICameraTest::widget("B", 200, 0, 100, 100), "",
        eventFields);
}
}  // namespace

TEST_F(UICameraTest, ReturnPressesReleasesAndClicksTheSelectedButton) {
    load(twoButtons());
    events->SetSelectedObject(obj("A"));
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnSelect(true)"}));
    EXPECT_EQ(events->currentTouch, nullptr);  // the context set up for the change is gone again
    EXPECT_FALSE(events->current);
    Probe::clear();
    script().keyDown(KeyCode::Return);
    step();
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnPress(true)"}));
    script().keyUp(KeyCode::Return);
    step();
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnPress(true)", "A:OnPress(false)", "A:OnClick()"}));
    for (auto& e : Probe::log()) EXPECT_EQ(e.touchId, -100) << e.text;
    EXPECT_EQ(events->currentScheme, UICamera::InputScheme::Controller);
}

TEST_F(UICameraTest, PressingChangesTheSelectionAndADestroyedSelectionIsDroppedSilently) {
    load(twoButtons());
    GameObject* listener = GameObject::create("Listener");
    listener->addComponent<Probe>();
    events->genericListener = listener;
    script().tap(px(-200, 0));
    step(3);
    Probe::clear();
    script().tap(px(200, 0));
    step(3);
    // The new object's press comes first, then the selection moves.
    Texts own;
    for (auto& t : Probe::texts())
        if (t.rfind("Listener:", 0) != 0) own.push_back(t);
    EXPECT_EQ(own,
              (Texts{"B:OnPress(true)", "A:OnSelect(false)", "B:OnSelect(true)", "B:OnPress(false)", "B:OnClick()"}));
    EXPECT_EQ(Probe::texts().size(), 2 * own.size());  // the listener heard a copy of each

    // B destroys itself when clicked: the next frame step drops it without a message.
    probe("B")->on["OnClick"] = [this] { destroy(obj("B")); };
    stepSeconds(1);
    Probe::clear();
    script().tap(px(200, 0));
    step(2);
    EXPECT_EQ(Probe::texts().back(), "Listener:OnClick()");
    step(2);
    EXPECT_EQ(events->selection.get(), nullptr);
    EXPECT_EQ(events->SelectedObject(), nullptr);
    EXPECT_TRUE(Probe::texts("OnSelect").empty());
    EXPECT_FALSE(events->inputHasFocus);
}

TEST_F(UICameraTest, DirectionTabAndCancelKeysGoToTheSelection) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;  // went down in the same frame
        Texts want;
    };
    const Case cases[] = {
        {"W and S together: up", {KeyCode::W, KeyCode::S}, {"A:OnKey(up)"}},
        {"S", {KeyCode::S}, {"A:OnKey(down)"}},
        {"an arrow and a letter of the same way", {KeyCode::A, KeyCode::LeftArrow}, {"A:OnKey(left)"}},
        {"up and right", {KeyCode::UpArrow, KeyCode::RightArrow}, {"A:OnKey(up)", "A:OnKey(right)"}},
        {"tab", {KeyCode::Tab}, {"A:OnKey(tab)"}},
        {"the second cancel key sends escape", {KeyCode::JoystickButton1}, {"A:OnKey(escape)"}},
        {"return is no direction", {KeyCode::Return}, {"A:OnPress(true)"}},
    };
    // With the mouse off the cancel keys stay with the selection.
    load(twoButtons(R"("useMouse": false, "useController": false)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events->SetSelectedObject(obj("A"));
        Probe::clear();
        for (KeyCode k : c.keys) script().keyPress(k);
        step(3);
        Texts got;
        for (auto& t : Probe::texts())
            if (t.find("OnKey") != std::string::npos || t.find("OnPress(true)") != std::string::npos) got.push_back(t);
        EXPECT_EQ(got, c.want);
    }
    // Nothing selected: keys do nothing.
    events->SetSelectedObject(nullptr);
    Probe::clear();
    script().keyPress(KeyCode::UpArrow);
    step(2);
    EXPECT_EQ(Probe::texts(), Texts{});
}

TEST_F(UICameraTest, TheCancelKeyClearsTheSelectionWhileTheMouseIsOn) {
    load(twoButtons());
    events->SetSelectedObject(obj("A"));
    Probe::clear();
    script().keyPress(KeyCode::Escape);
    step(2);
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnSelect(false)"}));
    EXPECT_EQ(events->SelectedObject(), nullptr);
}

TEST_F(UICameraTest, AHeldStickStepsAtOnceAndEveryQuarterSecond) {
    load(twoButtons(R"("useKeyboard": false)"));
    events->SetSelectedObject(obj("A"));
    Probe::clear();
    InputEvent up;
    up.kind = InputEvent::Kind::JoystickAxis;
    up.axis = 1;
    up.value = 1;
    script().push(up);
    step(40);  // two thirds of a second
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnKey(up)", "A:OnKey(up)", "A:OnKey(up)"}));
    up.value = 0;
    script().push(up);
    step(40);
    EXPECT_EQ(Probe::texts().size(), 3u);
}

TEST_F(UICameraTest, TheHoveredObjectScrollsAndShowsItsTooltipAfterResting) {
    load(twoButtons());
    script().mouseMove(px(-200, 0));
    step();
    Probe::clear();
    script().scroll(2);
    step();
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnScroll(2)"}));
    Probe::clear();
    step(55);
    EXPECT_TRUE(Probe::texts("OnTooltip").empty());
    step(10);  // past the 1 s tooltip delay
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnTooltip(true)"}));
    // Moving onto another object hides it before the hover moves.
    Probe::clear();
    script().mouseMove(px(200, 0));
    step();
    EXPECT_EQ(Probe::texts(), (Texts{"A:OnTooltip(false)", "A:OnHover(false)", "B:OnHover(true)"}));
    // A press cancels the pending one.
    Probe::clear();
    script().mouseButton(0, true);
    step(90);
    EXPECT_TRUE(Probe::texts("OnTooltip").empty());
    script().mouseButton(0, false);
    step();
}

TEST_F(UICameraTest, PhonesProcessOnlyTouches) {
    events->config.touchOnly = true;  // a phone
    load(twoButtons());
    UICamera* cam = obj("Camera")->getComponent<UICamera>();
    EXPECT_FALSE(cam->useMouse || cam->useKeyboard || cam->useController);
    EXPECT_TRUE(cam->useTouch);
    events->SetSelectedObject(obj("A"));
    Probe::clear();
    script().mouseMove(px(200, 0));
    script().mouseButton(0, true, 1);
    script().mouseButton(0, false, 2);
    script().keyPress(KeyCode::Return, 3);
    script().scroll(1, 4);
    step(70);
    EXPECT_EQ(Probe::texts(), Texts{});
    script().tap(px(200, 0));
    step(3);
    EXPECT_EQ(Probe::texts("OnClick"), (Texts{"B:OnClick()"}));
}

TEST_F(UICameraTest, SharedReferencesReadAsMissingOnceTheirObjectIsGone) {
    load(twoButtons());
    GameObject* decoy = GameObject::create("Decoy");
    decoy->addComponent<Probe>();
    events->fallThrough = decoy;
    events->hoveredObject = decoy;
    events->selection = decoy;
    events->mouseHover = decoy;
    events->genericListener = decoy;
    events->mouseStates[0].pressedObject = decoy;
    destroy(decoy);
    step(2);
    EXPECT_EQ(events->hoveredObject.get(), nullptr);
    EXPECT_EQ(events->fallThrough.get(), obj("UI Root"));  // found again
    EXPECT_EQ(events->selection.get(), nullptr);
    EXPECT_EQ(events->mouseHover.get(), nullptr);
    EXPECT_EQ(events->genericListener.get(), nullptr);
    EXPECT_EQ(events->PressedPointerCount(), 0);
    // Empty space now reaches the found fall-through object.
    script().tap(px(0, 300));
    step(3);
    EXPECT_EQ(events->hoveredObject.get(), obj("UI Root"));
}

TEST_F(UICameraTest, AScreenSizeChangeReplacesAnchorsOnceAndTellsTheListener) {
    load(twoButtons());
    int resized = 0;
    events->onScreenResize.set(nullptr, [&] { ++resized; });
    step(2);
    EXPECT_EQ(resized, 0);
    // The output becomes 640 x 360 pixels.
    RenderOptions o;
    o.width = 640;
    o.height = 360;
    engine->addModule(std::make_unique<RenderSystem>(o));
    step(3);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(Probe::texts("UpdateAnchors"), (Texts{"A:UpdateAnchors()", "B:UpdateAnchors()"}));
    EXPECT_EQ(events->screenWidth, 640);
    EXPECT_EQ(events->screenHeight, 360);

    // A listener bound to an object ends with it.
    GameObject* owner = GameObject::create("Owner");
    events->onScreenResize.set(owner, [&] { ++resized; });
    destroyImmediate(owner);
    EXPECT_FALSE(events->onScreenResize);
}
