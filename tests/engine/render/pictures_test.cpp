// How pictures reach the screen: one-colour pictures as plain shapes, SVG rasters kept while the
// drawn size stays within a few per cent, and turned sprites from a bounded cache of turned
// rasters.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/render/render_fixture.h"

using namespace dt;
using dt::test::kHalvesSvg;
using dt::test::near;
using dt::test::quarters;

namespace {
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

// A 16 x 16 picture of one colour, as the menus' backdrop is.
const char* kWhiteSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
                        R"(<rect width="16" height="16" fill="#ffffff"/></svg>)";
}  // namespace

class Pictures : public dt::test::RenderTest {};

// A half-black backdrop far larger than the screen, as a pop-up lays over the screen under it:
// the screen shows through dimmed as a blended copy of the picture would dim it, and drawing it
// rasterises nothing, upright or turned.
TEST_F(Pictures, OneColourPicturesAreFilledAsShapesNotRasterised) {
    addCamera()->backgroundColor = kBlue;
    addBox("left", kRed, -2, 0, 4, 6);
    addBox("right", kGreen, 2, 0, 4, 6);
    writeAsset("Atlases/menu/white.svg", kWhiteSvg);
    auto white = Sprites::load("menu:white", {.pixelsPerUnit = 16});  // 1 x 1 unit
    ASSERT_TRUE(white);
    ASSERT_TRUE(white->texture()->oneColour());  // worked out once, before drawing
    auto* mask = GameObject::create("mask")->addComponent<SpriteRenderer>();
    mask->sprite = white;
    mask->color = {0, 0, 0, 0.5f};
    mask->orderInLayer = 1;
    mask->transform().setLocalScale({300, 160, 1});  // 3000 x 1600 pixels
    const uint64_t rasters = Texture::rasterisations();
    step(3);
    EXPECT_EQ(Texture::rasterisations(), rasters);
    const float kept = 127.0f / 255;  // what a half-transparent black leaves of the colour under it
    EXPECT_TRUE(near(pixel(20, 30), {kept, 0, 0, 1}, 2.0f / 255));
    EXPECT_TRUE(near(pixel(60, 30), {0, kept, 0, 1}, 2.0f / 255));

    // Turned, a smaller one: still a plain shape, over the left half only.
    mask->transform().setLocalScale({2, 2, 1});
    mask->transform().setPosition({-2, 0, 0});
    mask->transform().setLocalEulerAngles({0, 0, 30});
    step(2);
    EXPECT_EQ(Texture::rasterisations(), rasters);
    EXPECT_TRUE(near(pixel(20, 30), {kept, 0, 0, 1}, 2.0f / 255));
    EXPECT_TRUE(near(pixel(20, 50), kRed));
    EXPECT_TRUE(near(pixel(60, 30), kGreen));
}

// An SVG sprite whose drawn size moves a little (a breathing button) draws from the raster it has
// while the size stays within the tolerance, gets a raster of its own size once it moves further
// and rests, and a pulse that repeats rasterises only on its first round.
TEST_F(Pictures, RastersAreKeptWhileTheDrawnSizeStaysWithinAFewPerCent) {
    addCamera();
    writeAsset("Sprites/halves.svg", kHalvesSvg);
    auto* s = GameObject::create("button")->addComponent<SpriteRenderer>();
    s->sprite = Sprites::load("Sprites/halves", {.pixelsPerUnit = 5});  // 8 x 4 units: 80 x 40 pixels
    ASSERT_TRUE(s->sprite);
    auto scaled = [&](float k) {
        s->transform().setLocalScale({k, k, 1});
        step(2);
    };
    scaled(1);
    uint64_t rasters = Texture::rasterisations();
    for (float k : {1.02f, 0.98f, 1.03f, 1.0f}) {
        scaled(k);
        EXPECT_EQ(Texture::rasterisations(), rasters) << "scale " << k;
        EXPECT_TRUE(near(pixel(30, 30), kRed)) << "scale " << k;
        EXPECT_TRUE(near(pixel(50, 30), kGreen)) << "scale " << k;
    }
    scaled(1.2f);
    EXPECT_EQ(Texture::rasterisations(), rasters + 1);

    // Breathing between 1 and 1.08 over 48 frames, three times.
    auto breathe = [&] {
        for (int f = 0; f < 48; ++f) {
            const float k = 1 + 0.08f * std::sin(3.14159265f * static_cast<float>(f) / 48);
            s->transform().setLocalScale({k, k, 1});
            step();
        }
    };
    breathe();
    rasters = Texture::rasterisations();
    breathe();
    breathe();
    EXPECT_EQ(Texture::rasterisations(), rasters);
}

// A sprite turned on screen is copied from a raster turned to the nearest whole degree: made once
// per degree it is drawn at, and all such rasters together stay within their memory bound while
// the sprite turns all the way round.
TEST_F(Pictures, TurnedRastersArePerDegreeAndTheirMemoryIsBounded) {
    addCamera();
    auto* s = GameObject::create("walker")->addComponent<SpriteRenderer>();
    s->sprite = Sprite::fromTexture(quarters(), {0.5f, 0.5f}, 2);  // 4 x 2 units, 40 x 20 pixels
    auto turnedTo = [&](float degrees) {
        s->transform().setLocalEulerAngles({0, 0, degrees});
        step();
        return Texture::turnedBytes();
    };
    const size_t at10 = turnedTo(10.2f);
    EXPECT_GT(at10, 0u);
    EXPECT_EQ(turnedTo(10.4f), at10);  // the same whole degree
    EXPECT_TRUE(near(pixel(32, 33), kRed));
    EXPECT_TRUE(near(pixel(48, 26), Color::white()));
    EXPECT_GT(turnedTo(11.6f), at10);  // past it: a raster of its own

    // A sprite of 200 x 200 pixels: its turned rasters are up to 320 kilobytes each, so a full
    // turn of them in steps of 4 degrees would need half as much again as the bound.
    std::vector<uint8_t> px;
    for (int i = 0; i < 64 * 64; ++i) px.insert(px.end(), {uint8_t(i % 64 * 4), uint8_t(i / 64 * 4), 90, 255});
    s->sprite = Sprite::fromTexture(Texture::fromPixels(64, 64, px.data(), "big"), {0.5f, 0.5f}, 3.2f);
    s->transform().setLocalScale({1, 1, 1});
    size_t most = 0;
    for (int d = 0; d < 360; d += 4) most = std::max(most, turnedTo(static_cast<float>(d) + 0.3f));
    EXPECT_LE(most, Texture::kTurnedBytes);
    EXPECT_GT(most, Texture::kTurnedBytes / 2);
}

// The frames an animation will show later are rasterised a few each frame, not all before the
// first frame a scene draws; once each is made, showing it rasterises nothing.
TEST_F(Pictures, LaterFramesAreRasterisedAFewEachFrameAndEachOnce) {
    addCamera();
    std::vector<std::shared_ptr<Sprite>> frames;
    for (int i = 0; i < 5; ++i) {
        writeAsset("Atlases/walk/frame" + std::to_string(i) + ".svg", kHalvesSvg);
        frames.push_back(Sprites::load("walk:frame" + std::to_string(i), {.pixelsPerUnit = 16}));
        ASSERT_TRUE(frames.back());
    }
    auto* r = GameObject::create("walker")->addComponent<SpriteRenderer>();
    r->sprite = frames[0];
    r->transform().setLocalScale({1.5f, 1.5f, 1});  // not the pictures' own size
    r->prepareAlso({frames.begin() + 1, frames.end()});
    const uint64_t start = Texture::rasterisations();
    step();
    const uint64_t first = Texture::rasterisations();
    EXPECT_GT(first, start);  // its own sprite and a few more
    step(4);
    const uint64_t all = Texture::rasterisations();
    EXPECT_GT(all, first) << "the rest were made in the frames after the first";
    for (auto& f : frames) {
        r->sprite = f;
        step();
    }
    EXPECT_EQ(Texture::rasterisations(), all);
}
