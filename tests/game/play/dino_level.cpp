#include "tests/game/play/dino_level.h"

#include "engine/core/engine.h"

using namespace dt;

void DinoLevelTest::SetUp() {
    ScenarioTest::SetUp();
    installModules(false);  // no test here reads the picture
    engine->scenes().loadScene("e_1");
    step(2);
    dino = comp<Dino>("Dino");
    ASSERT_TRUE(dino);
    // Let the level settle: the Dino drops onto the meadow.
    step(60);
    ASSERT_EQ(dino->GetState(), Dino::State::Stop);
    // placeDino: just above the meadow, and time for the camera to follow the Dino there.
    dropY = 0;
    dropFrames = 90;
}

void DinoLevelTest::dragHeld(Vec2 from, Vec2 to, int frames, int finger) {
    fingers().touchDown(from, finger);
    for (int i = 1; i <= frames; ++i) fingers().touchMove(from + (to - from) * (float(i) / frames), finger, i);
    step(frames + 1);
}

void DinoLevelTest::waitUntilFedAndFree() {
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Eat; }, 900)) << "never ate";
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop && !dino->ControlLocked(); }, 300))
        << "still eating or locked";
}
