// Scenario tests on the real level "e_1": the game's own modules (headless), the real scene
// file, scripted fingers at screen pixels and the manual clock (1/60 s frames).
#pragma once

#include "game/play/items/food.h"
#include "tests/support/scenario_fixture.h"

class DinoLevelTest : public dt::test::ScenarioTest {
protected:
    void SetUp() override;

    // A finger from `from` to `to` over `frames` frames, held there, not lifted.
    void dragHeld(dt::Vec2 from, dt::Vec2 to, int frames, int finger = 0);
    // Plays until the Dino has eaten and stands again with its control back.
    void waitUntilFedAndFree();
};
