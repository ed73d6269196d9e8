#include "tests/game/water/water_fixture.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "game/core/ui_camera.h"
#include "game/play/camera_follow.h"
#include "game/runtime.h"

using namespace dt;

namespace {
const char* kLevelHead = R"({"objects": [
  {"name": "Main Camera", "id": "camera", "tag": "MainCamera", "position": [0, 2, -10],
   "components": [{"type": "Camera", "fields": {"orthographicSize": 6}},
                  {"type": "UICamera", "fields": {"eventType": "Sprite_2D"}}]},
  {"name": "Ground", "tag": "Land", "layer": "Ground", "position": [0, -1, 0],
   "components": [{"type": "BoxCollider2D", "fields": {"size": [80, 2], "friction": 0.8}}]},
  {"template": "Prefabs/Dino", "id": "dino", "position": [DINO_X, 1, 0]},
  {"name": "MS_Exp", "components": [{"type": "MS_Exp", "fields": {"_Dino": {"ref": "dino"}}}]})";
}  // namespace

void WaterTest::SetUp() {
    GameTest::SetUp();
    appStarted_ = false;
    UICamera::ResetState();
    Random::seed(7);
    RuntimeOptions o;
    o.headless = true;
    InstallModules(*engine, o);
}

void WaterTest::TearDown() {
    GameTest::TearDown();
    UICamera::ResetState();
    CameraFollow::SetHeldQuery(nullptr);
}

void WaterTest::loadLevel(const std::string& objects, float dinoX) {
    if (!appStarted_) {
        // The application object of a release build switches the log off when it starts; start
        // it on a bare level first, so that what the objects under test log is seen.
        appStarted_ = true;
        loadLevel("", dinoX);
        Log::setEnabled(true);
        log->clear();
    }
    std::string text = kLevelHead;
    text.replace(text.find("DINO_X"), 6, std::to_string(dinoX));
    if (!objects.empty()) text += ",\n" + objects;
    text += "\n]}";
    engine->scenes().setSceneSource([text](const std::string&) {
        return std::optional<std::pair<std::string, std::string>>({text, "water test level"});
    });
    engine->scenes().loadScene("water");
    step(2);
    GameObject* g = obj("Dino");
    ASSERT_TRUE(g);
    dino = g->getComponent<Dino>();
    ASSERT_TRUE(dino);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120)) << "the Dino never stood";
}

ScriptedInput& WaterTest::fingers() { return InputSystem::get()->script(); }

Vec2 WaterTest::screenOf(Vec3 world) const {
    Vec3 s = Camera::main()->worldToScreen(world);
    return {s.x, s.y};
}

bool WaterTest::stepUntil(const std::function<bool()>& cond, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (cond()) return true;
        step();
    }
    return cond();
}

int WaterTest::playing(const std::string& clip) const {
    int n = 0;
    for (const char* prefix : {"Audio:", "MultAudio:"})
        for (const char* root : {"Audio Root", "MultAudio Root"})
            if (GameObject* r = findGameObject(root))
                for (auto& c : r->children())
                    if (c->name() == prefix + clip && !c->destroyPending())
                        if (auto* src = c->getComponent<AudioSource>(); src && src->isPlaying()) ++n;
    return n;
}
