// Scenario tests of the water, floating bodies, the tortoise ferry and the fountain: the
// mechanism scenarios' small level (flat land tagged "Land", the real Dino, the objects under
// test given as scene-file text), scripted fingers and the manual clock (1/60 s frames).
#pragma once

#include <string>

#include "tests/support/mechanism_fixture.h"

class WaterTest : public MechanismTest {
protected:
    void SetUp() override;

    // As MechanismTest::loadLevel, with the Dino far left of the water by default. The first
    // call starts the application object on a bare level and switches the log back on (a
    // release build's start-up switches it off), so that what the objects under test log is seen.
    void loadLevel(const std::string& objects, float dinoX = -30);

private:
    bool appStarted_ = false;
};
