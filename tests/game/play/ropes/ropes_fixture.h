// Scenario tests of the rope tools and the rope climber: the game's own modules (headless), a
// small scene of flat ground with a camera, the objects under test, scripted keys, mouse and
// fingers, and the manual clock (1/60 s frames).
#pragma once

#include <string>

#include "tests/support/scenario_fixture.h"

class RopesTest : public dt::test::ScenarioTest {
protected:
    void SetUp() override;

    // Loads a scene of a camera (tagged "MainCamera", orthographic size 6, at (0, 3)), ground on
    // the layer "Ground" with its top at y 0 from x -40 to 40, and the object descriptions of
    // `objects` (a JSON array's items, without the brackets). Runs two frames.
    void loadScene(const std::string& objects);

    // A hanging chain as the chain builder leaves it: a holder `name` with links "chain 1" ..
    // "chain n" tagged "rope2D" on the layer "Rope", spaced `spacing` apart straight down from
    // `top`; the first is kinematic, each link but the last is hinged to the next.
    static std::string chainJson(const std::string& name, dt::Vec2 top, int links, float spacing = 0.5f);
};
