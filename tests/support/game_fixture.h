// The real game's component registry and assets on a fresh engine running a fresh game: its
// run-wide state (GameState) is there, the application object is not until App::CheckInstance
// (or a scene script's creation step) makes it. For tests of game code.
#pragma once

#include "tests/support/engine_fixture.h"

namespace dt::test {

class GameTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace dt::test
