// A headless render module on a small picture, a camera that maps 10 pixels to a world unit,
// and an asset root of its own for pictures a test writes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "tests/support/engine_fixture.h"

namespace dt::test {

class RenderTest : public EngineTest {
protected:
    static constexpr int kW = 80, kH = 60;  // 8 x 6 world units under the default camera

    void SetUp() override;
    void TearDown() override;

    // A camera at (x, y, -10) showing 6 world units of height.
    Camera* addCamera(const std::string& name = "Camera", float x = 0, float y = 0);
    // A sprite of one colour, w x h world units, centred on (x, y, z).
    SpriteRenderer* addBox(const std::string& name, Color c, float x, float y, float w = 2, float h = 2, float z = 0);
    // Writes a file under the test's asset root (Resources/<relative>).
    std::filesystem::path writeAsset(const std::string& relative, const std::string& bytes);

    // Renders one frame and reads the colour at a screen pixel (bottom-left origin).
    Color pixelAfterFrame(int x, int y);
    Color pixel(int x, int y);

    RenderSystem* render = nullptr;
    std::filesystem::path assets;
    std::vector<std::filesystem::path> oldRoots;
};

// A 40 x 20 SVG picture: left half red, right half green.
extern const char* const kHalvesSvg;

// An 8 x 4 picture of four colours, one per quarter (red top-left, green top-right, blue
// bottom-left, white bottom-right), so that every turn, mirror and part of it looks different.
std::shared_ptr<Texture> quarters();

// Colours compare per channel within 8 of 255.
::testing::AssertionResult near(Color got, Color want, float tol = 8.0f / 255);

}  // namespace dt::test
