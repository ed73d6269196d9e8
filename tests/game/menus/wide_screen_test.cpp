// Wide screens (wider than 2:1) move some buttons: the parents' page close button, the corner
// button and the home button. An aspect of exactly 2.0 is not wide.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "game/core/app.h"
#include "game/core/detection.h"
#include "game/menus/parent_interface.h"
#include "game/play/home.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

struct Screen {
    int width, height;
    bool wide;
};

class WideScreenTest : public MenusTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(WideScreenTest, ButtonsTakeTheirPlaces) {
    const Screen s = GetParam();
    App::Overrides().useKidLock = false;
    start("title", s.width, s.height);
    EXPECT_EQ(Detection::IsWideScreen(), s.wide);
    stepSeconds(1.1);
    GameObject* corner = obj("ParentButton");
    EXPECT_FLOAT_EQ(corner->transform().localPosition().x, s.wide ? -50 : 0);
    tap(corner);
    step();
    auto* page = findObjectOfType<ParentInterface>();
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(page->_Close->transform().localPosition().x, s.wide ? 215 : 113);

    start("e_2");
    GameObject* home = findObjectOfType<Home>()->gameObject();
    EXPECT_FLOAT_EQ(home->transform().localPosition().x, s.wide ? 50 : 80);
    Detection::AdjustForWideScreen(home, Detection::WideScreenKind::Home);
    EXPECT_FLOAT_EQ(home->transform().localPosition().x, s.wide ? 50 : 80) << "the place is absolute";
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

INSTANTIATE_TEST_SUITE_P(Screens, WideScreenTest,
                         ::testing::Values(Screen{640, 360, false}, Screen{720, 360, false}, Screen{724, 360, true}));

}  // namespace
