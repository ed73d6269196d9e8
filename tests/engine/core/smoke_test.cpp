/*
 * Passes once the test program compiles, links and starts.
 */
#include "engine/core/game_object.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

TEST(Smoke, Builds) { SUCCEED(); }
