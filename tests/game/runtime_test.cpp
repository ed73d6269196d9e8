// Setting up a running game: what the engine's modules learn from the game.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/core/engine.h"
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
