// The real game's component registry and assets on a fresh engine: for tests of game code.
#pragma once

#include "tests/support/engine_fixture.h"

namespace dt::test {

class GameTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace dt::test
