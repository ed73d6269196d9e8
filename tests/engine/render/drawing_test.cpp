// Cameras and what they draw: conversions, pixels, sorting, culling, several cameras.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/debug_draw.h"
#include "tests/engine/render/render_fixture.h"

using namespace dt;
using dt::test::near;
using dt::test::quarters;

namespace {
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kBlack = Color::black();

bool nearVec(Vec3 a, Vec3 b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f;
}
}  // namespace

class Drawing : public dt::test::RenderTest {};

TEST_F(Drawing, CameraConvertsBetweenWorldViewportAndScreen) {
    Camera* cam = addCamera("cam", 1, 2);  // sees x -3..5, y -1..5
    struct Case {
        Vec3 world, viewport, screen;
    } cases[] = {
        {{1, 2, 0}, {0.5f, 0.5f, 10}, {40, 30, 10}},
        {{-3, -1, 0}, {0, 0, 10}, {0, 0, 10}},
        {{5, 5, 4}, {1, 1, 14}, {80, 60, 14}},
        {{2, 2.5f, -10}, {0.625f, 7.0f / 12, 0}, {50, 35, 0}},
    };
    for (auto& c : cases) {
        EXPECT_TRUE(nearVec(cam->worldToViewport(c.world), c.viewport)) << c.world.x << "," << c.world.y;
        EXPECT_TRUE(nearVec(cam->worldToScreen(c.world), c.screen)) << c.world.x << "," << c.world.y;
        EXPECT_TRUE(nearVec(cam->screenToWorld(c.screen), c.world));
        EXPECT_TRUE(nearVec(cam->viewportToWorld(c.viewport), c.world));
        EXPECT_TRUE(nearVec(cam->screenToViewport(c.screen), c.viewport));
    }
    EXPECT_EQ(cam->worldViewRect(), (Rect{-3, -1, 8, 6}));

    // A camera on the right half of the screen: its viewport spans only those pixels.
    cam->rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(cam->pixelRect(), (Rect{40, 0, 40, 60}));
    EXPECT_TRUE(nearVec(cam->worldToScreen({1, 2, 0}), {60, 30, 10}));
    EXPECT_TRUE(nearVec(cam->screenToViewport({40, 0, 0}), {0, 0, 0}));

    Ray r = cam->screenPointToRay({60, 30, 0});
    EXPECT_TRUE(nearVec(r.origin, {1, 2, -10 + cam->nearClip}));
    EXPECT_TRUE(nearVec(r.direction, {0, 0, 1}));
}

TEST_F(Drawing, RotatedCameraTurnsTheView) {
    Camera* cam = addCamera();
    cam->transform().setEulerAngles({0, 0, 90});
    // The camera's up now points to world -x: a point left of it shows at the top of the screen.
    EXPECT_TRUE(nearVec(cam->worldToViewport({-3, 0, 0}), {0.5f, 1, 10}));
    Rect v = cam->worldViewRect();
    EXPECT_NEAR(v.w, 6, 1e-3f);
    EXPECT_NEAR(v.h, 8, 1e-3f);
}

TEST_F(Drawing, MainCameraIsTheTaggedOneElseTheFirstAndAllFollowDepth) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = addCamera("a");
    Camera* b = addCamera("b");
    Camera* c = addCamera("c");
    EXPECT_EQ(Camera::main(), a);
    b->gameObject()->setTag("MainCamera");
    EXPECT_EQ(Camera::main(), b);
    b->setEnabled(false);
    EXPECT_EQ(Camera::main(), a);
    b->setEnabled(true);  // enabled again: now last among equal depths
    a->depth = 2;
    c->depth = -1;
    EXPECT_EQ(Camera::all(), (std::vector<Camera*>{c, b, a}));
}

TEST_F(Drawing, SpritesLandWhereTheCameraShowsThemWithColourAlphaAndPivot) {
    addCamera()->backgroundColor = kBlue;
    addBox("red", kRed, -2, 0);                                     // pixels 10..30 x 20..40
    addBox("faint", kRed.withAlpha(0.5f), 2, 0);                    // over the blue clear colour
    SpriteRenderer* corner = addBox("corner", kGreen, 0, 2, 1, 1);  // pivot moved to bottom-left
    corner->sprite = Sprite::fromTexture(Texture::solid(Color::white()), {0, 0}, 1);
    step();
    EXPECT_TRUE(near(pixel(20, 30), kRed));
    EXPECT_TRUE(near(pixel(5, 30), kBlue));
    EXPECT_TRUE(near(pixel(60, 30), Color{0.5f, 0, 0.5f, 1}, 12.0f / 255));
    EXPECT_TRUE(near(pixel(45, 55), kGreen));  // world (0.5, 2.5)
    EXPECT_TRUE(near(pixel(35, 45), kBlue));   // world (-0.5, 1.5): left of and below the pivot
}

TEST_F(Drawing, ASpriteLargerThanTheScreenShowsItsPictureUndistortedUpToTheEdges) {
    // A picture of 24 x 16 texels, each its own colour, drawn 5 screen pixels a texel and
    // hanging over every edge of the screen (a background panel of a scrolling strip): the texel
    // centres on screen must show their own colour, on both sides of the quad's diagonal.
    constexpr int tw = 24, th = 16;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) rgba.insert(rgba.end(), {uint8_t(x * 10), uint8_t(y * 15), 128, 255});
    auto tex = Texture::fromPixels(tw, th, rgba.data(), "texels");
    addCamera();
    for (Vec2 at : {Vec2{1.3f, 0.7f}, Vec2{-1.9f, -0.4f}, Vec2{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "sprite at " << at.x << ", " << at.y);
        auto* s = GameObject::create("panel")->addComponent<SpriteRenderer>();
        s->sprite = Sprite::create(tex, {0, 0, tw, th}, {0.5f, 0.5f}, 2);  // 12 x 8 world units
        s->transform().setPosition({at.x, at.y, 0});
        step();
        int checked = 0, wrong = 0;
        for (int ty = 0; ty < th; ++ty)
            for (int tx = 0; tx < tw; ++tx) {
                // The texel's centre in screen pixels (bottom-left origin, 10 pixels a unit).
                const float wx = at.x - 6 + (tx + 0.5f) / 2, wy = at.y + 4 - (ty + 0.5f) / 2;
                const int px = static_cast<int>(std::floor((wx + 4) * 10)),
                          py = static_cast<int>(std::floor((wy + 3) * 10));
                if (px < 0 || py < 0 || px >= kW || py >= kH) continue;
                ++checked;
                const Color want{tx * 10 / 255.0f, ty * 15 / 255.0f, 128 / 255.0f, 1};
                if (!near(pixel(px, py), want, 12.0f / 255)) ++wrong;
            }
        EXPECT_GT(checked, 100);
        EXPECT_EQ(wrong, 0);
        dt::destroyImmediate(s->gameObject());
    }
}

TEST_F(Drawing, FlipMirrorsAboutThePivot) {
    addCamera();
    // Left half red, right half green (16 texels: the software rasteriser may shift a texel);
    // pivot on the left edge.
    std::vector<uint8_t> px;
    for (int i = 0; i < 16; ++i) px.insert(px.end(), {uint8_t(i < 8 ? 255 : 0), uint8_t(i < 8 ? 0 : 255), 0, 255});
    auto tex = Texture::fromPixels(16, 1, px.data(), "halves");
    GameObject* g = GameObject::create("s");
    auto* r = g->addComponent<SpriteRenderer>();
    r->sprite = Sprite::create(tex, {0, 0, 16, 1}, {0, 0.5f}, 8);  // 2 x 0.125 units
    g->transform().setLocalScale({1, 8, 1});
    step();
    EXPECT_TRUE(near(pixel(45, 30), kRed));
    EXPECT_TRUE(near(pixel(55, 30), kGreen));
    EXPECT_TRUE(near(pixel(35, 30), kBlack));
    r->flipX = true;  // now spans x -2..0, green outermost
    step();
    EXPECT_TRUE(near(pixel(35, 30), kRed));
    EXPECT_TRUE(near(pixel(25, 30), kGreen));
    EXPECT_TRUE(near(pixel(45, 30), kBlack));
    auto b = r->worldBounds();
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, (Rect{-2, -0.5f, 2, 1}));
}

TEST_F(Drawing, OverlapsFollowLayerThenOrderThenDepthThenCreation) {
    struct Case {
        const char* what;
        std::string layerA, layerB;
        int orderA, orderB;
        float zA, zB;
        Color top;  // A is red and made first, B is green
    } cases[] = {
        {"later layer wins over order", "Front", "Background", 0, 99, 0, 0, kRed},
        {"unknown layer counts as Default", "Nonsense", "Middle", 0, 5, 0, 0, kRed},
        {"higher order in the same layer", "Default", "Default", 3, 1, 0, 0, kRed},
        {"nearer z when orders tie", "Default", "Default", 0, 0, 5, 1, kGreen},
        {"creation order breaks a full tie", "Default", "Default", 0, 0, 0, 0, kGreen},
    };
    addCamera();
    for (auto& c : cases) {
        SpriteRenderer* a = addBox("a", kRed, 0, 0, 2, 2, c.zA);
        SpriteRenderer* b = addBox("b", kGreen, 0, 0, 2, 2, c.zB);
        a->sortingLayer = c.layerA;
        b->sortingLayer = c.layerB;
        a->orderInLayer = c.orderA;
        b->orderInLayer = c.orderB;
        step();
        EXPECT_TRUE(near(pixel(40, 30), c.top)) << c.what;
        destroyImmediate(a->gameObject());
        destroyImmediate(b->gameObject());
    }
}

TEST_F(Drawing, CullingMaskAndCameraRectsAndDepth) {
    Camera* left = addCamera("left");
    left->rect = {0, 0, 0.5f, 1};
    left->cullingMask = ~(1u << 8);
    Camera* all = addCamera("all");
    all->rect = {0.25f, 0, 0.5f, 1};  // overlaps the left camera's right half
    all->depth = 1;
    all->backgroundColor = kBlue;
    SpriteRenderer* dino = addBox("dino", kRed, -3, 0, 8, 2);  // world x -7..1
    dino->gameObject()->setLayer(8);
    step();
    // Left camera (screen x 0..40) sees world x -2..2 but skips layer 8.
    EXPECT_TRUE(near(pixel(5, 30), kBlack));
    // The deeper camera (screen x 20..60, world x -2..2) draws over it and sees layer 8.
    EXPECT_TRUE(near(pixel(30, 30), kRed));
    EXPECT_TRUE(near(pixel(55, 30), kBlue));
    // Outside every camera: the frame's own black.
    EXPECT_TRUE(near(pixel(70, 30), kBlack));
    // A camera that does not clear draws over what lies beneath it.
    all->clearFlags = CameraClear::Nothing;
    step();
    EXPECT_TRUE(near(pixel(30, 30), kRed));
    EXPECT_TRUE(near(pixel(55, 30), kBlack));
    EXPECT_FALSE(left->seesLayer(8));
    EXPECT_FALSE(left->seesLayer(32));
    EXPECT_TRUE(left->seesLayer(31));
}

TEST_F(Drawing, DebugLinesDrawOnlyWhileEnabled) {
    addCamera();
    int calls = 0;
    int id = DebugDraw::addSource([&] {
        ++calls;
        DebugDraw::line({-4, 0}, {4, 0}, kGreen);
    });
    DebugDraw::line({-4, 1}, {4, 1}, kRed);
    EXPECT_EQ(DebugDraw::queued(), 0u);
    step();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(near(pixel(40, 30), kBlack));
    DebugDraw::setEnabled(true);
    step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(DebugDraw::queued(), 0u);
    bool drawn = false;
    for (int y = 28; y <= 31; ++y) drawn |= near(pixel(40, y), kGreen);
    EXPECT_TRUE(drawn);
    DebugDraw::removeSource(id);
    step();
    EXPECT_EQ(calls, 1);
}

// A window (the test runs with SDL's off-screen video driver) keeps its finished frames
// readable for screenshots; where no window can be made the module draws off-screen instead.
TEST(Window, ShowsFramesAndKeepsTheLastOneReadable) {
    Engine engine;
    LogCapture log;
    RenderOptions o;
    o.headless = false;
    o.width = 64;
    o.height = 48;
    o.keepLastFrame = true;
    auto* rs = engine.addModule(std::make_unique<RenderSystem>(o));
    if (rs->headless()) {
        EXPECT_EQ(log.count("no window"), 1);
    } else {
        EXPECT_NE(rs->windowId(), 0u);
        EXPECT_NE(rs->sdlWindow(), nullptr);
    }
    EXPECT_FALSE(rs->lastFrame());
    GameObject* g = GameObject::create("cam");
    g->transform().setPosition({0, 0, -10});
    g->addComponent<Camera>()->backgroundColor = kGreen;
    engine.step();
    auto f = rs->lastFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width, rs->width());
    EXPECT_TRUE(near(f->pixel(rs->width() / 2, rs->height() / 2), kGreen));
    EXPECT_EQ(Screen::width(), rs->width());
    // Window-system points (top-left origin, y down) become screen points (bottom-left, y up).
    EXPECT_EQ(Screen::fromWindow(0, 0), (Vec2{0, static_cast<float>(rs->height())}));
    EXPECT_EQ(Screen::fromWindow(10, static_cast<float>(rs->height())), (Vec2{10, 0}));
}

// Every pixel inside a turned or mirrored sprite shows the texel that the object's own transform
// puts there; pixels near an edge between colours are left out (edges may round either way).
TEST_F(Drawing, TurnedAndMirroredSpritesShowTheTexelTheirTransformPutsThere) {
    struct Case {
        float degrees;
        bool flipX, flipY;
    };
    const Case cases[] = {{0, false, false}, {90, false, false}, {180, false, false}, {270, false, false},
                          {90, true, false}, {270, false, true}, {0, true, true},     {30, false, false}};
    addCamera();
    auto tex = quarters();
    GameObject* g = GameObject::create("s");
    auto* r = g->addComponent<SpriteRenderer>();
    r->sprite = Sprite::fromTexture(tex, {0.5f, 0.5f}, 2);  // 4 x 2 units, 40 x 20 pixels
    for (const Case& c : cases) {
        g->transform().setLocalEulerAngles({0, 0, c.degrees});
        r->flipX = c.flipX;
        r->flipY = c.flipY;
        step();
        auto frame = render->lastFrame();
        ASSERT_TRUE(frame);
        int checked = 0, wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The pixel's centre in the sprite's own units, mirrored back.
                Vec3 local = g->transform().inverseTransformPoint({(x + 0.5f - 40) / 10, (y + 0.5f - 30) / 10, 0});
                float u = local.x / 4 + 0.5f, v = local.y / 2 + 0.5f;
                if (c.flipX) u = 1 - u;
                if (c.flipY) v = 1 - v;
                // More than 3.5 pixels from every edge of a quarter (a texel is 5 pixels, and
                // filtering blends across one at a slant).
                auto away = [](float t, float pixels) {
                    return std::min({std::fabs(t), std::fabs(t - 0.5f), std::fabs(t - 1)}) * pixels > 3.5f;
                };
                if (!away(u, 40) || !away(v, 20)) continue;
                bool inside = u > 0 && u < 1 && v > 0 && v < 1;
                Color want = inside ? tex->pixel(static_cast<int>(u * 8), static_cast<int>((1 - v) * 4)) : kBlack;
                ++checked;
                if (!near(frame->pixel(x, y), want, 0.1f)) ++wrong;
            }
        EXPECT_GT(checked, 150) << c.degrees;
        EXPECT_EQ(wrong, 0) << c.degrees << " degrees, flip " << c.flipX << c.flipY;
    }
}

// A picture stretched over most of a large screen stays one picture: each half of the screen
// shows its own half of it (the software triangle path wrapped big quads round).
class LargeDrawing : public dt::test::EngineTest {};

TEST_F(LargeDrawing, APictureStretchedOverALargeScreenStaysWhole) {
    RenderOptions o;
    o.width = 1920;
    o.height = 1080;
    RenderSystem* rs = engine->addModule(std::make_unique<RenderSystem>(o));
    GameObject* cam = GameObject::create("cam");
    cam->transform().setPosition({0, 0, -10});
    cam->addComponent<Camera>()->orthographicSize = 540;  // one unit a pixel
    std::vector<uint8_t> px;
    for (int i = 0; i < 400; ++i) px.insert(px.end(), {uint8_t(i < 200 ? 255 : 0), uint8_t(i < 200 ? 0 : 255), 0, 255});
    auto* r = GameObject::create("panel")->addComponent<SpriteRenderer>();
    r->sprite = Sprite::fromTexture(Texture::fromPixels(400, 1, px.data(), "halves"), {0.5f, 0.5f}, 1);
    r->gameObject()->transform().setLocalScale({4.2f, 1020, 1});  // 1680 x 1020 pixels
    step();
    auto f = rs->lastFrame();
    ASSERT_TRUE(f);
    for (int y : {40, 540, 1040})
        for (int x = 130; x < 1790; x += 10)
            ASSERT_TRUE(near(f->pixel(x, y), x < 950 ? kRed : x > 970 ? kGreen : f->pixel(x, y))) << x << ", " << y;
}
