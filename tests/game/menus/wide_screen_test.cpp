// Wide screens (wider than 2:1) move some buttons to places of their own: every button that
// moves, in the scene that carries it, and every corner button wholly on the screen at each
// size. An aspect of exactly 2.0 is not wide.
#include <gtest/gtest.h>

#include <functional>

#include "engine/net/web.h"
#include "engine/render/camera.h"
#include "game/ads/ad_button.h"
#include "game/ads/ai_ad_panel.h"
#include "game/core/app.h"
#include "game/core/detection.h"
#include "game/menus/menu_buttons.h"
#include "game/menus/parent_interface.h"
#include "game/menus/privacy.h"
#include "game/menus/rate.h"
#include "game/play/level/home.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

struct Screen {
    int width, height;
    bool wide;
};

class WideScreenTest : public MenusTest, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        // The ad views stay on screen only while the network looks reachable; a closed loopback
        // port keeps their requests on the machine.
        App::Overrides().adServer = "http://127.0.0.1:9";
        Web::forceReachable(true);
    }
};

// Every button that has a wide-screen place, in the scene a child or parent meets it: its local
// place on a wide screen, and the template's place otherwise.
TEST_P(WideScreenTest, EveryButtonWithAWideScreenPlaceTakesItThere) {
    const Screen s = GetParam();
    App::Overrides().useKidLock = false;
    struct Case {
        const char* scene;
        const char* what;
        std::function<GameObject*()> find;
        Vec3 wide, ordinary;
    };
    const Case cases[] = {
        {"title",
         "the parents' corner button",
         [] { return findObjectOfType<ParentButton>()->gameObject(); },
         {-50, 0, 0},
         {0, 0, 0}},
        {"title", "Rate", [] { return findObjectOfType<Rate>()->OK.get(); }, {-325, -49, 0}, {-220, -49, 0}},
        {"title",
         "Privacy",
         [] { return findObjectOfType<PrivacyButton>()->_OK.get(); },
         {-225, -49, 0},
         {-140, -49, 0}},
        {"title", "Contact", [] { return findObjectOfType<ContactUs>()->_OK.get(); }, {-125, -49, 0}, {-60, -49, 0}},
        {"title",
         "the ad button",
         [] { return findObjectOfType<AdButton>()->_Ad.get(); },
         {-170, 110, 0},
         {-200, 110, 0}},
        {"select",
         "the top ad panel",
         [] { return findObjectOfType<AiAdPanel>()->_Ad.get(); },
         {240, -61.1f, 0},
         {0, -61.1f, 0}},
        {"select",
         "the select screen's corner button",
         [] { return findObjectOfType<AppUIButton>()->gameObject(); },
         {50, 0, 0},
         {0, 0, 0}},
        {"e_2",
         "the level's home button",
         [] { return findObjectOfType<Home>()->gameObject(); },
         {50, -80, 0},
         {0, -80, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.scene, s.width, s.height);
        stepSeconds(0.5);  // the title's ad button takes its place when its first turn begins
        EXPECT_EQ(Detection::IsWideScreen(), s.wide);
        GameObject* go = c.find();
        ASSERT_NE(go, nullptr);
        const Vec3 p = go->transform().localPosition();
        const Vec3 want = s.wide ? c.wide : c.ordinary;
        EXPECT_FLOAT_EQ(p.x, want.x);
        EXPECT_FLOAT_EQ(p.y, want.y);
    }

    start("title", s.width, s.height);
    stepSeconds(1.1);
    tap(findObjectOfType<ParentButton>()->back.get());
    step();  // the page's first frame
    auto* page = findObjectOfType<ParentInterface>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->_Close->transform().localPosition(), (Vec3{s.wide ? 215.0f : 113.0f, -113, 0}));

    start("e_2", s.width, s.height);
    GameObject* home = findObjectOfType<Home>()->gameObject();
    Detection::AdjustForWideScreen(home, Detection::WideScreenKind::Home);
    EXPECT_FLOAT_EQ(home->transform().localPosition().x, s.wide ? 50 : 0) << "the place is absolute";
}

// The corner buttons of the menus and the levels, and the title's links, lie wholly on the
// screen, and a tap on each picture reaches its button.
TEST_P(WideScreenTest, CornerButtonsLieOnTheScreenAndAnswerATapOnTheirPicture) {
    const Screen s = GetParam();
    start("title", s.width, s.height);
    stepSeconds(1.1);
    GameObject* back = findObjectOfType<ParentButton>()->back.get();
    EXPECT_TRUE(isOnScreen(screenRect(back), "the parents' button"));
    for (GameObject* link : {findObjectOfType<Rate>()->OK.get(), findObjectOfType<PrivacyButton>()->_OK.get(),
                             findObjectOfType<ContactUs>()->_OK.get()}) {
        // The disc is the link's picture (on it, or on its bouncing centre).
        const Transform* centre = link->transform().find("Center");
        EXPECT_TRUE(isOnScreen(screenRect(centre ? &centre->gameObject() : link), link->parent()->name()));
    }
    fingers().tap(screenRect(back).center());
    step(2);
    EXPECT_NE(findObjectOfType<ParentInterface>(), nullptr);

    start("select", s.width, s.height);
    stepSeconds(1.1);
    GameObject* house = findObjectOfType<AppUIButton>()->back.get();
    EXPECT_TRUE(isOnScreen(screenRect(house), "the select screen's corner button"));
    fingers().tap(screenRect(house).center());
    step(2);
    EXPECT_EQ(level()->_TargetScene, "title");
    ASSERT_TRUE(runUntilScene("title"));

    start("e_2", s.width, s.height);
    stepSeconds(1.1);
    auto* home = findObjectOfType<Home>();
    const Rect lock = screenRect(home->_LockSprite.get());
    EXPECT_TRUE(isOnScreen(lock, "the level's lock button"));
    fingers().tap(lock.center());
    step(2);
    EXPECT_EQ(level()->_TargetScene, "select");
}

// Each kind's place, taken only on a screen wider than 2:1 as the scene's camera sees it; any
// other number leaves the object where it is.
TEST_P(WideScreenTest, EachKindHasItsPlaceOnlyOnAWideScreen) {
    const Screen s = GetParam();
    start("title", s.width, s.height);
    ASSERT_NE(Camera::main(), nullptr);
    struct Case {
        int kind;
        float x;
    } cases[] = {{0, 7}, {1, 50}, {2, -170}, {3, -432.3f}, {4, -3.5f}, {5, 7}, {-1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GameObject* go = GameObject::create("button");
        go->transform().setLocalPosition({7, 8, 9});
        Detection::AdjustForWideScreen(go, static_cast<Detection::WideScreenKind>(c.kind));
        EXPECT_EQ(go->transform().localPosition(), (Vec3{s.wide ? c.x : 7, 8, 9}));
        Detection::SetWideScreenX(go, static_cast<Detection::WideScreenKind>(c.kind));
        EXPECT_EQ(go->transform().localPosition(), (Vec3{c.x, 8, 9})) << "on any screen when asked directly";
    }
    int calls = 0;
    Detection::IfWideScreen(nullptr);  // an absent action is never called, on any screen
    Detection::IfWideScreen([&] { ++calls; });
    EXPECT_EQ(calls, s.wide ? 1 : 0);
}

// 4:3, 16:9, exactly 2:1, just past 2:1 and 2.22:1 (2400 x 1080), each 360 pixels high: the
// interface scales with the screen's height, so its layout depends on the shape alone.
INSTANTIATE_TEST_SUITE_P(Screens, WideScreenTest,
                         ::testing::Values(Screen{480, 360, false}, Screen{640, 360, false}, Screen{720, 360, false},
                                           Screen{724, 360, true}, Screen{800, 360, true}),
                         [](const auto& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

}  // namespace
