/*
 * Drives the game for scenario tests: it installs the modules headless, feeds scenes from text,
 * turns world positions into screen pixels for the scripted fingers, and drops the Dino onto the
 * ground. The modules must be installed before the helpers that use scenes, input or cameras. The
 * Dino is held through a weak handle that SetUp clears and a derived fixture fills, and both the
 * placing and the per-step check rely on it.
 */
#include "tests/support/scenario_fixture.h"

#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/play/level/camera_follow.h"
#include "game/runtime.h"

namespace dt::test {

void ScenarioTest::SetUp() {
    GameTest::SetUp();
    dino.reset();
    dropY = 1;
    dropFrames = 0;
    settleFrames = 5;
}

void ScenarioTest::TearDown() {
    GameTest::TearDown();
    // The query is set on the class, not on an object, so it would otherwise carry over into the
    // next test.
    CameraFollow::SetHeldQuery(nullptr);
}

void ScenarioTest::installModules(bool draw, int width, int height) {
    RuntimeOptions o;
    o.headless = true;
    o.draw = draw;
    o.windowWidth = width;
    o.windowHeight = height;
    InstallModules(*engine, o);
}

void ScenarioTest::loadSceneText(const std::string& text, const std::string& name, const std::string& source) {
    // The source ignores the name it is asked for: until it is replaced, every scene load through
    // it gets this same text.
    engine->scenes().setSceneSource([text, source](const std::string&) {
        return std::optional<std::pair<std::string, std::string>>({text, source});
    });
    engine->scenes().loadScene(name);
    step(2);
}

ScriptedInput& ScenarioTest::fingers() { return InputSystem::get()->script(); }

// The frame count runs on across the legs: three points with legFrames 10 give moves at frames 1
// to 20, reaching the second point at 10, and return 20. The list must hold at least one point; a
// single one returns 0.
int ScenarioTest::fingerAlong(const std::vector<Vec2>& points, int legFrames, int finger) {
    ScriptedInput& s = fingers();
    s.touchDown(points.front(), finger);
    int at = 0;
    for (size_t k = 1; k < points.size(); ++k)
        for (int i = 1; i <= legFrames; ++i)
            s.touchMove(points[k - 1] + (points[k] - points[k - 1]) * (static_cast<float>(i) / legFrames), finger,
                        ++at);
    return at;
}

Vec2 ScenarioTest::screenOf(Vec3 world) const {
    Vec3 s = Camera::main()->worldToScreen(world);
    return {s.x, s.y};
}

Vec2 ScenarioTest::screenOf(const GameObject* go) const {
    std::vector<Camera*> cams = Camera::all();
    // Walked from the back of the list, so of several cameras that show the object the last one
    // wins.
    for (auto it = cams.rbegin(); it != cams.rend(); ++it) {
        Camera* cam = *it;
        Vec3 v = cam->worldToViewport(go->transform().position());
        if (!cam->seesLayer(go->layer()) || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) continue;
        Vec3 s = cam->worldToScreen(go->transform().position());
        return {s.x, s.y};
    }
    ADD_FAILURE() << "no camera shows " << go->name();
    return {};
}

void ScenarioTest::placeDino(float x, float y) {
    ASSERT_TRUE(dino) << "no Dino to place";
    dino->transform().setPosition({x, y, 0});
    if (auto* rb = dino->getComponent<Rigidbody2D>()) {
        rb->setVelocity({0, 0});
        rb->setAngularVelocity(0);
    }
    // Whatever it was playing (a jump's push) is over.
    if (auto* a = dino->getComponent<Animator>()) a->play("Idle");
    // Leaves any earlier Stop state, which could otherwise pass for a landing before the drop has
    // begun.
    dino->SetState(Dino::State::FallDown);
    if (dropFrames > 0) {
        step(dropFrames);
        ASSERT_EQ(dino->GetState(), Dino::State::Stop) << "at x " << dino->transform().position().x;
        return;
    }
    // At most 120 frames, two seconds of game time.
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120)) << "never landed at x " << x;
    step(settleFrames);
}

namespace {
// Each sound object of that clip under the audio manager's two roots.
void eachSound(const std::string& clip, const std::function<void(GameObject&)>& f) {
    // Both prefixes are tried under both roots, and objects already marked for destruction are
    // left out.
    for (const char* prefix : {"Audio:", "MultAudio:"})
        for (const char* root : {"Audio Root", "MultAudio Root"})
            if (GameObject* r = findGameObject(root))
                for (auto& c : r->children())
                    if (c->name() == prefix + clip && !c->destroyPending()) f(*c);
}
}  // namespace

int ScenarioTest::sounds(const std::string& clip) const {
    int n = 0;
    eachSound(clip, [&](GameObject&) { ++n; });
    return n;
}

int ScenarioTest::playing(const std::string& clip) const {
    int n = 0;
    eachSound(clip, [&](GameObject& g) {
        if (auto* src = g.getComponent<AudioSource>(); src && src->isPlaying()) ++n;
    });
    return n;
}

bool ScenarioTest::goOn() {
    // A handle that was never filled is fine, as in tests without a Dino; only one that was filled
    // and has lost its object fails.
    if (dino || dino.empty()) return true;
    ADD_FAILURE() << "the Dino is gone";
    return false;
}

}  // namespace dt::test
