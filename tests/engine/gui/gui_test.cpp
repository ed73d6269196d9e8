// The GUI pass: screen quads from onGui and the immediate-mode GUI, over the camera picture.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <functional>

#include "engine/core/game_object.h"
#include "engine/gui/gui.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/render/texture.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

namespace {
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

// Compares red, green and blue, each within about 10 steps of 255, and ignores alpha. For example
// 0.5 matches 0.53, but not 0.55.
bool near(Color a, Color b, float tol = 10.0f / 255) {
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

// Runs a test's code in its onGui.
class OnGui : public Component {
public:
    std::function<void()> fn;

protected:
    void onGui() override {
        if (fn) fn();
    }
};
}  // namespace

class GuiPass : public dt::test::EngineTest {
protected:
    static constexpr int kW = 200, kH = 150;
    // Call once for each engine, before onGui or px. Nothing but the camera is put in the scene,
    // so a pixel that no GUI call covers shows the blue background. keepLastFrame is set because
    // px reads the finished frame back.
    void start(bool withGui, bool imgui = true, bool window = false) {
        RenderOptions o;
        o.width = kW;
        o.height = kH;
        o.headless = !window;
        o.keepLastFrame = true;
        render = engine->addModule(std::make_unique<RenderSystem>(o));
        if (withGui) gui = engine->addModule(std::make_unique<GuiSystem>(GuiOptions{imgui}));
        GameObject* cam = GameObject::create("cam");
        cam->transform().setPosition({0, 0, -10});
        cam->addComponent<Camera>()->backgroundColor = kBlue;
    }
    // The function runs during step(), not here. The tests capture locals by reference, so those
    // locals must live through each step that follows.
    OnGui* onGui(std::function<void()> fn) {
        auto* c = GameObject::create("gui")->addComponent<OnGui>();
        c->fn = std::move(fn);
        return c;
    }
    // Counts y from the bottom of the picture and needs at least one step() after start().
    Color px(int x, int y) { return render->lastFrame()->pixel(x, y); }
    RenderSystem* render = nullptr;
    GuiSystem* gui = nullptr;
};

TEST_F(GuiPass, ScreenQuadsDrawOverTheCamerasInCallOrderWithOrWithoutTheGuiModule) {
    for (int mode = 0; mode < 3; ++mode) {  // no GUI module, GUI module without ImGui, with ImGui
        SCOPED_TRACE(mode);
        // The old engine is destroyed before the next is built, so two never exist together. The
        // render and gui pointers refer to modules of the old one until start() replaces them.
        engine.reset();
        engine = std::make_unique<Engine>();
        start(mode > 0, mode == 2);
        // Sixteen opaque texels in one row: the first eight red, the last eight green.
        std::vector<uint8_t> halves;
        for (int i = 0; i < 16; ++i)
            halves.insert(halves.end(), {uint8_t(i < 8 ? 255 : 0), uint8_t(i < 8 ? 0 : 255), 0, 255});
        auto tex = Texture::fromPixels(16, 1, halves.data(), "halves");
        onGui([&] {
            gui::drawTexture({0, 0, 100, 150}, nullptr, kRed);
            gui::drawTexture({50, 0, 100, 75}, nullptr, kGreen);            // over the red, lower half
            gui::drawTexture({0, 100, 200, 50}, nullptr, {0, 0, 0, 0.5f});  // half-dark band on top
            gui::drawTexture({120, 20, 80, 40}, tex.get(), Color::white());
            gui::drawTexture({0, 0, 0, 10}, nullptr, kGreen);  // empty: nothing
        });
        step();
        // The samples show which quad wins. At (75, 50) green lies over red, and at (75, 90) the
        // green quad has ended at 75. At (25, 125) black at half alpha turns red 1 into 0.5. The
        // textured quad spans x 120 to 200 and changes colour at 160; (130, 40) is red although
        // the green quad lies beneath it, so later calls cover earlier ones.
        EXPECT_TRUE(near(px(25, 50), kRed));
        EXPECT_TRUE(near(px(75, 50), kGreen));
        EXPECT_TRUE(near(px(75, 90), kRed));
        EXPECT_TRUE(near(px(175, 90), kBlue));
        EXPECT_TRUE(near(px(25, 125), {0.5f, 0, 0, 1}));
        EXPECT_TRUE(near(px(130, 40), kRed));
        EXPECT_TRUE(near(px(190, 40), kGreen));
    }
}

TEST_F(GuiPass, ImGuiWindowsDrawOnTopOfScreenQuads) {
    for (bool window : {false, true}) {  // off-screen, and in a window with the GUI's window-system part
        SCOPED_TRACE(window);
        engine.reset();
        engine = std::make_unique<Engine>();
        start(true, true, window);
        ASSERT_TRUE(gui->imguiEnabled());
        bool inPass = false;
        onGui([&] {
            inPass = gui->inPass();
            // Fills the picture with green, so red can show only where the ImGui window was drawn
            // over it.
            gui::drawTexture({0, 0, 200, 150}, nullptr, kGreen);
            ImGui::SetNextWindowPos(ImVec2(10, 10));
            ImGui::SetNextWindowSize(ImVec2(120, 60));
            ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(255, 0, 0, 255));
            ImGui::Begin("console", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoDecoration);
            ImGui::Text("hello");
            ImGui::End();
            ImGui::PopStyleColor();
        });
        step(2);
        EXPECT_TRUE(inPass);
        EXPECT_FALSE(gui->inPass());
        // Window from (10, 10) to (130, 70) in window coordinates (top-left origin).
        EXPECT_TRUE(near(px(100, kH - 60), kRed));
        // Pixels count y upwards while ImGui counts it downwards. Row kH - 60 is about 60 below
        // the top and inside the window, but x 150 is past its right edge at 130. Row kH - 100 is
        // below its bottom edge at 70.
        EXPECT_TRUE(near(px(150, kH - 60), kGreen));
        EXPECT_TRUE(near(px(100, kH - 100), kGreen));
        // The text is drawn with the font texture: some pixels near its start are light.
        int light = 0;
        // The area stays inside the red window, where only light text has a high green value. If
        // it reached past the window, the green quad would be counted too.
        for (int y = kH - 30; y < kH - 10; ++y)
            for (int x = 12; x < 60; ++x) light += px(x, y).g > 0.6f;
        EXPECT_GT(light, 5);
    }
}

TEST_F(GuiPass, ChineseGlyphsJoinTheGuiFontBeforeTheNextPass) {
    start(true);
    // The lookup without fallback returns null for a missing glyph; the ordinary lookup would
    // return a substitute and hide the difference.
    auto glyph = [] { return ImGui::GetFont()->FindGlyphNoFallback(0x4E2D) != nullptr; };  // 中
    // Both start at the opposite of the expected result, so a pass that never ran fails the test.
    // The first pass writes before and each later pass writes after.
    bool before = true, after = false;
    int passes = 0;
    onGui([&] {
        (passes++ == 0 ? before : after) = glyph();
        // Asked from inside a pass: the locked atlas waits for the next one.
        if (passes == 1) {
            EXPECT_TRUE(gui->requestChineseGlyphs());
        }
    });
    step();
    EXPECT_FALSE(before) << "the default font has no Chinese";
    // The request made inside the first pass was accepted, yet the glyphs are not there until the
    // second.
    EXPECT_FALSE(gui->hasChineseGlyphs());
    step();
    EXPECT_TRUE(after);
    EXPECT_TRUE(gui->hasChineseGlyphs());
    EXPECT_TRUE(gui->requestChineseGlyphs()) << "a second request is no error";
    step();
    EXPECT_TRUE(log->entries().empty());
}
