// The menu backgrounds as a player sees them: the title's endless strip and the select screen's
// backdrop, read back from the drawn frame with the interface and the Dino hidden.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/render/renderers.h"
#include "game/menus/scene_scripts.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

bool close(Color a, Color b, float tol) {
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

class BackgroundsTest : public MenusTest {
protected:
    BackgroundsTest() { drawFrames = true; }  // these tests read the picture
    // Hides everything in front of the backgrounds and draws one frame.
    FrameImage backgroundOnly(GameObject* titleDino) {
        obj("UI Root")->setActive(false);
        if (titleDino) titleDino->setActive(false);
        step();
        return *RenderSystem::get()->lastFrame();
    }
};

}  // namespace

TEST_F(BackgroundsTest, TheTitleStripIsItsPictureRepeatedWithoutSeamsOrCuts) {
    // Tall enough that the panels are drawn larger than they are rasterised, as on most screens.
    start("title", 960, 540);
    stepSeconds(6);  // the meeting of the two panels is on screen
    auto* title = findObjectOfType<MS_Title>();
    GameObject* map1 = title->_Map1.get();
    const FrameImage frame = backgroundOnly(title->_Dino.get());

    // Where the panel starts and how wide it is drawn, in screen pixels.
    auto* panel = map1->getComponent<SpriteRenderer>();
    const Texture& tex = *panel->sprite->texture();
    const Camera* cam = Camera::main();
    const Vec3 centre = map1->transform().position();
    const float halfW = panel->sprite->size().x * map1->transform().lossyScale().x / 2;
    const float left = cam->worldToScreen({centre.x - halfW, 0, 0}).x;
    const float width = cam->worldToScreen({centre.x + halfW, 0, 0}).x - left;
    const float top =
        cam->worldToScreen({0, centre.y + panel->sprite->size().y * map1->transform().lossyScale().y / 2, 0}).y;
    const float scale = width / tex.width();
    const float junction = left + width;
    ASSERT_GT(junction, 8);
    ASSERT_LT(junction, frame.width - 8);

    // Every screen pixel whose texel lies inside a patch of one colour must show that colour;
    // across the junction the strip continues with the left edge of the picture.
    int checked = 0, wrong = 0, wrongNearJunction = 0;
    for (int y = 0; y < frame.height; y += 4)
        for (int x = 0; x < frame.width; x += 4) {
            const float u = std::fmod((x + 0.5f - left) / scale + 2 * tex.width(), static_cast<float>(tex.width()));
            const float v = (top - (y + 0.5f)) / scale;
            const int tu = static_cast<int>(u), tv = static_cast<int>(v);
            if (tv < 3 || tv >= tex.height() - 3) continue;
            const Color want = tex.pixel(tu, tv);
            bool uniform = true;
            for (int dy = -3; dy <= 3 && uniform; ++dy)
                for (int dx = -3; dx <= 3 && uniform; ++dx)
                    uniform = close(tex.pixel((tu + dx + tex.width()) % tex.width(), tv + dy), want, 2.0f / 255);
            if (!uniform) continue;
            ++checked;
            if (!close(frame.pixel(x, y), want, 10.0f / 255)) {
                ++wrong;
                if (std::fabs(x - junction) < 4) ++wrongNearJunction;
            }
        }
    EXPECT_GT(checked, frame.width * frame.height / 20);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongNearJunction, 0);
}

namespace {
struct ScreenSize {
    int w, h;
};

class SelectBackdropTest : public BackgroundsTest, public ::testing::WithParamInterface<ScreenSize> {};
}  // namespace

TEST_P(SelectBackdropTest, FillsTheWidthOfTheScreen) {
    const ScreenSize s = GetParam();
    start("select", s.w, s.h);
    const FrameImage frame = backgroundOnly(obj("Dino"));
    ASSERT_EQ(frame.width, s.w);
    const Color grass{0x8b / 255.0f, 0xc3 / 255.0f, 0x4a / 255.0f, 1};
    // The bottom tenth of the screen is grass from edge to edge (the sky colour is also the
    // camera's clear colour, so grass is what shows whether the backdrop reaches the edge).
    for (int y = 1; y < s.h / 10; y += 4)
        for (int x : {0, 1, s.w / 2, s.w - 2, s.w - 1})
            EXPECT_TRUE(close(frame.pixel(x, y), grass, 12.0f / 255)) << x << "," << y;
}

// 4:3, 16:9, 2:1 and 2.22:1 (2400 x 1080 halved).
INSTANTIATE_TEST_SUITE_P(Screens, SelectBackdropTest,
                         ::testing::Values(ScreenSize{512, 384}, ScreenSize{640, 360}, ScreenSize{720, 360},
                                           ScreenSize{1200, 540}),
                         [](const ::testing::TestParamInfo<ScreenSize>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });
