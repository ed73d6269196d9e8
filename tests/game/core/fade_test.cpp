// The white screen overlay: its alpha over frames of game time, and what reaches the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/render/texture.h"
#include "game/core/app.h"
#include "game/core/fade_scene.h"
#include "tests/support/game_fixture.h"

using namespace dt;

// Drives the overlay through static calls, steps whole frames and reads either its alpha or the
// drawn pixels. At normal time scale the expected values make a fade last 20 frames (1/3 s), so
// shorter steps look at a fade under way and longer ones at a finished one. The calls act on the
// one object that Instance() returns, which is why a pointer taken before a scene change can be
// compared with the one after it.
class FadeTest : public test::GameTest {};

TEST_F(FadeTest, AlphaFollowsTheStartValueAndDirectionInGameTime) {
    struct Case {
        const char* name;
        void (*before)();  // puts the overlay into a state first
        void (*op)();
        float alphaAfterOp;  // right after the call
        float alphaAfter10;  // ten frames (1/6 s) later
        float alphaAfter30;
    };
    const Case cases[] = {
        {"FromWhiteWhileClearJumpsToWhite", FadeScene::Clear, FadeScene::FadeFromWhite, 1, 0.5f, 0},
        {"ToWhiteWhileWhiteJumpsToClear", FadeScene::ShowWhite, FadeScene::FadeToWhite, 0, 0.5f, 1},
        {"ClearRemovesWhiteAtOnce", FadeScene::ShowWhite, FadeScene::Clear, 0, 0, 0},
        {"ShowWhiteStaysWhite", FadeScene::Clear, FadeScene::ShowWhite, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // 40 frames are twice the length of a fade, so the state set by before is at rest when op
        // runs.
        step(40);
        c.op();
        FadeScene* f = FadeScene::Instance();
        EXPECT_FLOAT_EQ(f->alpha(), c.alphaAfterOp);
        step(10);
        EXPECT_NEAR(f->alpha(), c.alphaAfter10, 1e-4);
        step(20);
        EXPECT_FLOAT_EQ(f->alpha(), c.alphaAfter30);
    }
}

TEST_F(FadeTest, TimeScaleZeroHoldsTheAlpha) {
    FadeScene::FadeToWhite();
    step(5);
    // Five of 20 frames put the alpha near 0.25, away from both ends, so a held fade can be told
    // from a finished or restarted one.
    const float a = FadeScene::Instance()->alpha();
    Time::setTimeScale(0);
    step(30);
    EXPECT_FLOAT_EQ(FadeScene::Instance()->alpha(), a);
    Time::setTimeScale(1);
    step(30);
    EXPECT_FLOAT_EQ(FadeScene::Instance()->alpha(), 1);
}

TEST_F(FadeTest, OneOverlaySurvivesSceneChangesAndKeepsItsPicture) {
    FadeScene::FadeToWhite();
    FadeScene* f = FadeScene::Instance();
    auto tex = f->_Texture;
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->pixel(0, 0), (Color{1, 1, 1, 1}));
    // The game's interstitial scene, which a running game (with its application object) enters.
    ASSERT_TRUE(App::CheckInstance());
    engine->scenes().loadScene("Loading");
    step(2);
    FadeScene::FadeFromWhite();
    FadeScene::Clear();
    EXPECT_EQ(FadeScene::Instance(), f);
    EXPECT_EQ(f->_Texture, tex);  // made once, not once per Begin
    EXPECT_EQ(f->gameObject()->name(), "Fade Scene");
}

TEST_F(FadeTest, TheOverlayCoversTheScreen) {
    RenderOptions o;
    o.width = 64;
    o.height = 48;
    auto* render = engine->addModule(std::make_unique<RenderSystem>(o));
    GameObject* cam = GameObject::create("cam");
    cam->transform().setPosition({0, 0, -10});
    cam->addComponent<Camera>()->backgroundColor = Color{0, 0, 1, 1};
    // Alpha is left out of the comparison; 0.05 per channel leaves room for small differences in
    // the drawn picture.
    auto near = [](Color a, Color b) {
        return std::fabs(a.r - b.r) < 0.05f && std::fabs(a.g - b.g) < 0.05f && std::fabs(a.b - b.b) < 0.05f;
    };
    step();
    EXPECT_TRUE(near(render->lastFrame()->pixel(32, 24), Color{0, 0, 1, 1}));
    FadeScene::FadeToWhite();
    step(25);
    // 25 frames are past the end of the fade, so two opposite corners and the centre must all be
    // white.
    for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {32, 24}})
        EXPECT_TRUE(near(render->lastFrame()->pixel(x, y), Color{1, 1, 1, 1})) << x << "," << y;
    FadeScene::FadeFromWhite();
    step(25);
    EXPECT_TRUE(near(render->lastFrame()->pixel(32, 24), Color{0, 0, 1, 1}));
}
