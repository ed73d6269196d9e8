/*
 * Gives render tests an engine with a RenderSystem drawing kW x kH frames, an asset root of their
 * own, and helpers that place objects and read colours back. SetUp saves the asset roots and
 * replaces them, and TearDown puts them back. Pixel reads use the last frame rendered, so a scene
 * change shows only after a step.
 */
#include "tests/engine/render/render_fixture.h"

#include <cmath>
#include <fstream>
#include <vector>

#include "engine/render/debug_draw.h"

namespace dt::test {

void RenderTest::SetUp() {
    EngineTest::SetUp();
    oldRoots = Assets::roots();
    assets = freshDir("assets");
    Assets::setRoots({assets});
    RenderOptions o;
    o.width = kW;
    o.height = kH;
    render = engine->addModule(std::make_unique<RenderSystem>(o));
}

void RenderTest::TearDown() {
    EngineTest::TearDown();
    // Textures, sorting layers, debug drawing and asset roots are reached through static calls, so
    // what one test leaves in them would carry into the next.
    Textures::unloadUnused();
    SortingLayers::reset();
    DebugDraw::setEnabled(false);
    Assets::setRoots(oldRoots);
}

Camera* RenderTest::addCamera(const std::string& name, float x, float y) {
    GameObject* g = GameObject::create(name);
    g->transform().setPosition({x, y, -10});
    auto* c = g->addComponent<Camera>();
    // Half the view height: 6 units over 60 pixels, so from a camera at the origin world (x, y)
    // falls at pixel (40 + 10x, 30 + 10y).
    c->orthographicSize = 3;
    c->backgroundColor = Color::black();
    return c;
}

SpriteRenderer* RenderTest::addBox(const std::string& name, Color c, float x, float y, float w, float h, float z) {
    GameObject* g = GameObject::create(name);
    g->transform().setPosition({x, y, z});
    g->transform().setLocalScale({w, h, 1});
    auto* r = g->addComponent<SpriteRenderer>();
    r->sprite = Sprite::fromTexture(Texture::solid(Color::white()), {0.5f, 0.5f}, 1);
    r->color = c;
    return r;
}

std::filesystem::path RenderTest::writeAsset(const std::string& relative, const std::string& bytes) {
    auto p = assets / "Resources" / relative;
    // An ofstream creates no directories, so the parents must exist first. The stream is a
    // temporary and closes at the end of its statement, leaving the file complete on return.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

Color RenderTest::pixel(int x, int y) {
    auto f = render->lastFrame();
    // Before any frame has been rendered this is the clear colour.
    return f ? f->pixel(x, y) : Color::clear();
}

Color RenderTest::pixelAfterFrame(int x, int y) {
    step();
    return pixel(x, y);
}

::testing::AssertionResult near(Color got, Color want, float tol) {
    // The bounds are inclusive and alpha counts too; a NaN channel fails, as its comparison is
    // false.
    if (std::fabs(got.r - want.r) <= tol && std::fabs(got.g - want.g) <= tol && std::fabs(got.b - want.b) <= tol &&
        std::fabs(got.a - want.a) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a
                                         << ") is not (" << want.r << ", " << want.g << ", " << want.b << ", " << want.a
                                         << ")";
}

const char* const kHalvesSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">)"
    R"(<rect x="0" y="0" width="20" height="20" fill="#ff0000"/><rect x="20" y="0" width="20" height="20" fill="#00ff00"/></svg>)";

std::shared_ptr<Texture> quarters() {
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    std::vector<uint8_t> px;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Row 0 is the top of the picture, though pixel() counts from the bottom.
            bool top = y < 2, left = x < 4;
            Color c = top ? (left ? red : green) : (left ? blue : Color::white());
            px.insert(px.end(), {uint8_t(c.r * 255), uint8_t(c.g * 255), uint8_t(c.b * 255), 255});
        }
    return Texture::fromPixels(8, 4, px.data(), "quarters");
}

}  // namespace dt::test
