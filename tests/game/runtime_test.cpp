// Setting up a running game: what the engine's modules learn from the game.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/render/debug_draw.h"
#include "engine/ui/ui_camera.h"
#include "game/core/app.h"
#include "game/runtime.h"
#include "tests/support/game_fixture.h"

using namespace dt;

namespace {
class RuntimeTest : public dt::test::GameTest {};
}  // namespace

TEST_F(RuntimeTest, TheEventCamerasOfPhonesAndTabletsTakeOnlyTouches) {
    const std::pair<App::Platform, bool> cases[] = {
        {App::Platform::Desktop, false}, {App::Platform::Android, true}, {App::Platform::IPhone, true}};
    for (const auto& [platform, touchOnly] : cases) {
        SCOPED_TRACE(static_cast<int>(platform));
        App::CurrentPlatform = platform;
        engine.reset();
        engine = std::make_unique<Engine>();
        RuntimeOptions o;
        o.draw = false;
        InstallModules(*engine, o);
        UICameraSystem* events = engine->module<UICameraSystem>();
        ASSERT_NE(events, nullptr);
        EXPECT_EQ(events->config.touchOnly, touchOnly);
    }
    App::CurrentPlatform = App::Platform::Desktop;
}

// The physics layer's outlines reach the renderer's debug lines through the runtime, and only
// while the physics debug drawing is switched on.
TEST_F(RuntimeTest, PhysicsOutlinesJoinTheDebugLinesOnlyWhileSwitchedOn) {
    engine.reset();
    engine = std::make_unique<Engine>();
    RuntimeOptions o;
    o.draw = false;
    InstallModules(*engine, o);
    GameObject::create("crate")->addComponent<BoxCollider2D>();
    engine->frame();
    auto lines = [] {
        int n = 0;
        DebugDraw::flush([&](Vec2, Vec2, Color) { ++n; });
        return n;
    };
    DebugDraw::setEnabled(true);
    EXPECT_EQ(lines(), 0);
    Physics2D::setDebugDraw(true);
    EXPECT_EQ(lines(), 4);
    Physics2D::setDebugDraw(false);
    EXPECT_EQ(lines(), 0);
    DebugDraw::setEnabled(false);
}
