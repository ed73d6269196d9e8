#include "tests/support/game_fixture.h"

#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/resources.h"
#include "engine/net/web.h"
#include "game/core/app.h"
#include "game/runtime.h"

namespace dt::test {

void GameTest::SetUp() {
    EngineTest::SetUp();
    RegisterGame();
    InstallGameState(*engine);
    Platform::setSystemLanguageOverride("English");
    // No test reaches the real ad hosts of the App template: tests that want the network start
    // their own loopback server and switch reachability on.
    Web::forceReachable(false);
}

void GameTest::TearDown() {
    EngineTest::TearDown();
    Platform::setSystemLanguageOverride(std::nullopt);
    Web::forceReachable(std::nullopt);
    Resources::unloadUnused();
    Log::setEnabled(true);
}

}  // namespace dt::test
