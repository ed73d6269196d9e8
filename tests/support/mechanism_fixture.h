// Scenario tests of the level mechanisms (and the hills and water built on them): the game's own
// modules (headless), a small level of flat land with the real Dino and the mechanism templates
// under test, scripted fingers and the manual clock (1/60 s frames).
#pragma once

#include <string>

#include "tests/support/scenario_fixture.h"

class MechanismTest : public dt::test::ScenarioTest {
protected:
    void SetUp() override;

    // Loads a level holding a camera at x 0, flat land (top at y 0) from x -40 to 40, the Dino
    // standing at dinoX, and the object descriptions of `objects` (a JSON array's items,
    // without the brackets). Lets it settle until the Dino stands.
    void loadLevel(const std::string& objects, float dinoX = -6);

    // A finger down on the object in the next frame, up in the one after (not stepped).
    void tap(const dt::GameObject* g) { fingers().tap(screenOf(g)); }

    // Set in a test's constructor when it reads the rendered picture; frames are not drawn else.
    bool drawFrames = false;
};
