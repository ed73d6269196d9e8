/*
 * The first load in a test runs twice, an empty level and then the requested one, with the log
 * cleared in between.
 */
#include "tests/game/play/water/water_fixture.h"

#include "engine/core/log.h"

using namespace dt;

void WaterTest::SetUp() {
    MechanismTest::SetUp();
    appStarted_ = false;
}

void WaterTest::loadLevel(const std::string& objects, float dinoX) {
    if (!appStarted_) {
        appStarted_ = true;
        MechanismTest::loadLevel("", dinoX);
        Log::setEnabled(true);
        log->clear();
    }
    MechanismTest::loadLevel(objects, dinoX);
}
