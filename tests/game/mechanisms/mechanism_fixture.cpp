/*
 * Runs small JSON levels on the headless engine for the mechanism tests. SetUp seeds the random
 * numbers and installs the game's modules; loadLevel then joins a fixed head with a test's own
 * objects, loads the result as a scene and keeps the Dino it finds in `dino`. placeDino uses that
 * pointer, so a level must be loaded first. The waiting helper steps one frame at a time until a
 * condition holds or a frame limit is reached.
 */
#include "tests/game/mechanisms/mechanism_fixture.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/play/camera_follow.h"
#include "game/runtime.h"

using namespace dt;

namespace {
// The text ends inside the objects array and holds the marker DINO_X, so it becomes valid JSON
// only after loadLevel has put in a number and closed the brackets.
const char* kLevelHead = R"({"objects": [
  {"name": "Main Camera", "id": "camera", "tag": "MainCamera", "position": [0, 2, -10],
   "components": [{"type": "Camera", "fields": {"orthographicSize": 6}},
                  {"type": "UICamera", "fields": {"eventType": "Sprite_2D"}}]},
  {"name": "Ground", "tag": "Land", "layer": "Ground", "position": [0, -1, 0],
   "components": [{"type": "BoxCollider2D", "fields": {"size": [80, 2], "friction": 0.8}}]},
  {"template": "Prefabs/Dino", "id": "dino", "position": [DINO_X, 1, 0]},
  {"name": "MS_Exp", "components": [{"type": "MS_Exp", "fields": {"_Dino": {"ref": "dino"}}}]})";
}  // namespace

void MechanismTest::SetUp() {
    GameTest::SetUp();
    Random::seed(7);
    RuntimeOptions o;
    o.headless = true;
    o.draw = drawFrames;  // only tests that read the picture draw it
    InstallModules(*engine, o);
}

void MechanismTest::TearDown() {
    GameTest::TearDown();
    // The held query is static, so it would outlast this test if it were not cleared.
    CameraFollow::SetHeldQuery(nullptr);
}

void MechanismTest::loadLevel(const std::string& objects, float dinoX) {
    std::string text = kLevelHead;
    text.replace(text.find("DINO_X"), 6, std::to_string(dinoX));
    if (!objects.empty()) text += ",\n" + objects;
    text += "\n]}";
    engine->scenes().setSceneSource([text](const std::string&) {
        return std::optional<std::pair<std::string, std::string>>({text, "mechanism test level"});
    });
    engine->scenes().loadScene("mechanisms");
    step(2);
    GameObject* g = obj("Dino");
    ASSERT_TRUE(g);
    dino = g->getComponent<Dino>();
    ASSERT_TRUE(dino);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120)) << "the Dino never stood";
}

ScriptedInput& MechanismTest::fingers() { return InputSystem::get()->script(); }

Vec2 MechanismTest::screenOf(Vec3 world) const {
    Vec3 s = Camera::main()->worldToScreen(world);
    return {s.x, s.y};
}

bool MechanismTest::stepUntil(const std::function<bool()>& cond, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (cond()) return true;
        step();
    }
    return cond();
}

void MechanismTest::placeDino(float x, float y) {
    dino->transform().setPosition({x, y + 1, 0});
    dino->transform().setRotation(Quat{});
    if (auto* rb = dino->getComponent<Rigidbody2D>()) {
        rb->setVelocity({0, 0});
        rb->setAngularVelocity(0);
    }
    // Whatever it was playing (a jump's push) is over.
    if (auto* a = dino->getComponent<Animator>()) a->play("Idle");
    // Set by hand so that the wait below cannot succeed at once on a Stop left from before the
    // move.
    dino->SetState(Dino::State::FallDown);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120)) << "at x " << x;
    step(5);
}

// A sound pending destruction counts as gone, and a root that does not exist adds nothing.
int MechanismTest::sounds(const std::string& clip) const {
    int n = 0;
    for (const char* prefix : {"Audio:", "MultAudio:"})
        for (const char* root : {"Audio Root", "MultAudio Root"})
            if (GameObject* r = findGameObject(root))
                for (auto& c : r->children())
                    if (c->name() == prefix + clip && !c->destroyPending()) ++n;
    return n;
}
