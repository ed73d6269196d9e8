// The level-select screen on the screen shapes of phones and tablets, from 4:3 to 2.22:1: every
// level card lies wholly on the screen and a tap at its centre opens its level, and the Dino is
// wholly in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/ui/widgets.h"
#include "game/core/mgr_level.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

struct Shape {
    int width, height;
};

class SelectFitTest : public MenusTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(SelectFitTest, EveryCardIsOnScreenAndOpensItsLevel) {
    const Shape s = GetParam();
    for (int i = 1; i <= 4; ++i) {
        const std::string card = "Button " + std::to_string(i), scene = "e_" + std::to_string(i);
        SCOPED_TRACE(card);
        start("select", s.width, s.height);
        stepSeconds(2.1);  // the cards have appeared and answer taps

        GameObject* go = obj(card);
        ASSERT_NE(go, nullptr);
        ASSERT_NE(go->getComponent<UISprite>(), nullptr);
        const Rect box = screenRect(go);
        EXPECT_TRUE(isOnScreen(box, card));
        if (i == 1) {
            auto* dinoSprite = obj("Dino")->getComponent<SpriteRenderer>();
            std::optional<Rect> b = dinoSprite->worldBounds();
            ASSERT_TRUE(b.has_value());
            const Vec3 lo = Camera::main()->worldToScreen({b->x, b->y, 0});
            const Vec3 hi = Camera::main()->worldToScreen({b->x + b->w, b->y + b->h, 0});
            EXPECT_TRUE(isOnScreen({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, "the Dino"));
        }

        fingers().tap({box.x + box.w / 2, box.y + box.h / 2});
        step(2);
        EXPECT_EQ(level()->_TargetScene, scene);
        EXPECT_TRUE(runUntilScene(scene)) << "the level opens";
    }
}

// 4:3 (1024x768), 16:10 (1280x800), 16:9 (1280x720), 2:1 (2160x1080) and 2.22:1 (2400x1080),
// each 360 pixels high: the interface and the camera both scale with the screen's height, so
// the layout depends on the shape alone, and small screens keep the visits quick.
INSTANTIATE_TEST_SUITE_P(Shapes, SelectFitTest,
                         ::testing::Values(Shape{480, 360}, Shape{576, 360}, Shape{640, 360}, Shape{720, 360},
                                           Shape{800, 360}),
                         [](const auto& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

}  // namespace
