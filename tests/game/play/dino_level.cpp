/*
 * Brings up the real level for each test and supplies the helpers that play it frame by frame.
 * SetUp leaves the Dino standing in Stop, and the helpers build on that: fingers are scripted
 * first, then stepping plays them out. Waiting goes through stepUntil, which gives up after a
 * frame limit instead of hanging.
 */
#include "tests/game/play/dino_level.h"

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/play/camera_follow.h"
#include "game/runtime.h"

using namespace dt;

void DinoLevelTest::SetUp() {
    GameTest::SetUp();
    RuntimeOptions o;
    o.headless = true;
    o.draw = false;  // no test here reads the picture
    // The modules go in before the scene loads, so its objects find them from their first frame.
    InstallModules(*engine, o);
    engine->scenes().loadScene("e_1");
    step(2);
    GameObject* g = obj("Dino");
    ASSERT_TRUE(g);
    dino = g->getComponent<Dino>();
    ASSERT_TRUE(dino);
    // Let the level settle: the Dino drops onto the meadow.
    step(60);
    ASSERT_EQ(dino->GetState(), Dino::State::Stop);
}

void DinoLevelTest::TearDown() {
    GameTest::TearDown();
    // The query is set on the class, not on an object of the scene, so it is cleared here rather
    // than left to the next test.
    CameraFollow::SetHeldQuery(nullptr);
}

ScriptedInput& DinoLevelTest::fingers() { return InputSystem::get()->script(); }

Vec2 DinoLevelTest::screenOf(Vec3 world) const {
    Camera* cam = Camera::main();
    Vec3 s = cam->worldToScreen(world);
    return {s.x, s.y};
}

// The condition is tested before each step and once more after the last, so it can run maxFrames +
// 1 times; conditions that count frames see that extra call.
bool DinoLevelTest::stepUntil(const std::function<bool()>& cond, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (!dino) {
            ADD_FAILURE() << "the Dino is gone";
            return false;
        }
        if (cond()) return true;
        step();
    }
    return cond();
}

void DinoLevelTest::placeDino(float x) {
    dino->transform().setPosition({x, 0, 0});
    dino->SetState(Dino::State::FallDown);
    step(90);
    ASSERT_EQ(dino->GetState(), Dino::State::Stop) << "at x " << dino->transform().position().x;
}

void DinoLevelTest::dragHeld(Vec2 from, Vec2 to, int frames, int finger) {
    fingers().touchDown(from, finger);
    // With 12 frames over 180 pixels, the moves are 15 pixels apart at frames 1 to 12.
    for (int i = 1; i <= frames; ++i) fingers().touchMove(from + (to - from) * (float(i) / frames), finger, i);
    step(frames + 1);
}

void DinoLevelTest::waitUntilFedAndFree() {
    // Waiting for Eat first matters: a Dino that has not begun eating may already stand free, and
    // the second wait would pass at once.
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Eat; }, 900)) << "never ate";
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop && !dino->ControlLocked(); }, 300))
        << "still eating or locked";
}
