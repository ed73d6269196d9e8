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

// The screen-pixel box around a set of world points seen through a camera.
Rect screenBox(const Camera& cam, const std::vector<Vec3>& world) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Vec3& w : world) {
        Vec3 s = cam.worldToScreen(w);
        x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void expectOnScreen(const Rect& r, const Shape& s, const std::string& what) {
    EXPECT_GE(r.x, 0) << what << " is cut at the left";
    EXPECT_GE(r.y, 0) << what << " is cut at the bottom";
    EXPECT_LE(r.x + r.w, s.width) << what << " is cut at the right";
    EXPECT_LE(r.y + r.h, s.height) << what << " is cut at the top";
}

TEST_P(SelectFitTest, EveryCardIsOnScreenAndOpensItsLevel) {
    const Shape s = GetParam();
    for (int i = 1; i <= 4; ++i) {
        const std::string card = "Button " + std::to_string(i), scene = "e_" + std::to_string(i);
        SCOPED_TRACE(card);
        start("select", s.width, s.height);
        stepSeconds(2.1);  // the cards have appeared and answer taps

        GameObject* go = obj(card);
        ASSERT_NE(go, nullptr);
        auto* sprite = go->getComponent<UISprite>();
        const std::vector<UIRoot*> roots = UIRoot::list();
        ASSERT_FALSE(roots.empty());
        Camera* ui = roots.front()->uiCamera();
        ASSERT_TRUE(sprite && ui);
        const Rect box = screenBox(*ui, sprite->worldCorners());
        expectOnScreen(box, s, card);
        if (i == 1) {
            auto* dinoSprite = obj("Dino")->getComponent<SpriteRenderer>();
            std::optional<Rect> b = dinoSprite->worldBounds();
            ASSERT_TRUE(b.has_value());
            expectOnScreen(screenBox(*Camera::main(), {{b->x, b->y, 0}, {b->x + b->w, b->y + b->h, 0}}), s, "the Dino");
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
