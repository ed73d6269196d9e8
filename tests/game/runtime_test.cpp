// Setting up a running game: what the engine's modules learn from the game.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/render/debug_draw.h"
#include "engine/ui/ui_camera.h"
#include "game/ads/ads_state.h"
#include "game/core/app.h"
#include "game/core/debug_console.h"
#include "game/core/game_state.h"
#include "game/play/play_state.h"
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
        engine.reset();
        engine = std::make_unique<Engine>();
        RuntimeOptions o;
        o.draw = false;
        o.platform = platform;
        InstallModules(*engine, o);
        UICameraSystem* events = engine->module<UICameraSystem>();
        ASSERT_NE(events, nullptr);
        EXPECT_EQ(events->config.touchOnly, touchOnly);
    }
}

// Everything that lives as long as the game lives in the engine's GameState: the next engine
// starts a fresh game, with each layer's part installed again.
TEST_F(RuntimeTest, AFreshEngineRunsAFreshGame) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_FALSE(App::Overrides().exportModel);
        EXPECT_TRUE(findObjectsOfType<App>().empty());
        EXPECT_TRUE(TestConsole::MyDebug::Entries().names.empty());
        EXPECT_FALSE(PlayState::current().brokenChainsHolderCreated);
        EXPECT_TRUE(AdsState::current().AdUrl.empty());
        EXPECT_NE(PlayState::current().levelDinoQuery, nullptr);
        EXPECT_NE(PlayState::current().rider.find, nullptr);

        App::Overrides().exportModel = ExportModel::Debug;
        ASSERT_TRUE(App::CheckInstance());
        EXPECT_NE(App::GetMgrData(), nullptr) << "the ads layer's part is installed";
        TestConsole::MyDebug::AddMessage("run", "one");
        PlayState::current().brokenChainsHolderCreated = true;
        AdsState::current().AdUrl = "http://127.0.0.1:9/adtop/";
        restart();
    }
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
