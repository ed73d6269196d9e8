// The event camera's hit finding: one UICameraSystem::Raycast at a point covered by N overlapping
// objects, through box colliders and toolkit depths (UI_3D) or 2D colliders and sprite sorting
// (Sprite_2D). The frame step runs one of these per touch, the mouse at most every 0.02 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui_camera.h"
#include "game/runtime.h"

namespace {

// Each object's text starts with a comma because it follows the Camera entry in the root's
// children, so a count of 0 still gives valid JSON.
std::string sceneText(bool sprites, int count) {
    std::string objects;
    for (int i = 0; i < count; ++i) {
        // Depths and sorting orders wrap at 50: with 64 objects, the last 14 repeat the values 0
        // to 13, so the hit search also meets ties.
        std::string comps =
            sprites
                ? R"({"type": "BoxCollider2D", "fields": {"size": [100, 100]}}, {"type": "SpriteRenderer", "fields": {"orderInLayer": )" +
                      std::to_string(i % 50) + "}}"
                : R"({"type": "UISprite", "fields": {"depth": )" + std::to_string(i % 50) +
                      R"(}}, {"type": "BoxCollider", "fields": {"size": [100, 100, 0]}})";
        // The x offsets run from 0 to 6 while the boxes are 100 wide, so all of them still share
        // the span from -44 to 50 around the root's origin.
        objects += R"(, {"name": "o)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 7) +
                   R"(, 0, 0], "components": [)" + comps + "]}";
    }
    return R"({"objects": [{"name": "UI Root", "components": [{"type": "UIRoot"}], "children": [
        {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "fields": {"orthographicSize": 360}},
         {"type": "UICamera", "fields": {"eventType": ")" +
           std::string(sprites ? "Sprite_2D" : "UI_3D") + R"("}}]})" + objects + "]}]}";
}

// Both variants get the same modules, 2D physics included, and differ only in the scene text.
// Set-up and teardown stay outside the timed loop.
void runRaycast(benchmark::State& state, bool sprites) {
    dt::Log::setTerminalSink(false);
    auto engine = std::make_unique<dt::Engine>();
    RegisterGame();
    dt::InputConfig input;
    input.useSdl = false;
    engine->addModule(std::make_unique<dt::InputSystem>(input));
    engine->addModule(std::make_unique<dt::Physics2D>());
    auto* events = engine->addModule(std::make_unique<dt::UICameraSystem>());
    const std::string text = sceneText(sprites, static_cast<int>(state.range(0)));
    // The closure holds its own copy of the text and returns it whatever scene name is asked for.
    engine->scenes().setSceneSource([text](const std::string&) {
        return std::optional<std::pair<std::string, std::string>>({text, "bench"});
    });
    engine->scenes().loadScene("bench");
    // The load takes effect at the end of the first frame, so a second one runs with the scene's
    // objects in place before timing starts.
    engine->step(2);
    for (auto _ : state) benchmark::DoNotOptimize(events->Raycast({640, 360, 0}));
    // Without this check, rays that find no object would be reported as a fast result.
    if (!events->hoveredObject.get()) state.SkipWithError("nothing was hit");
    // The engine goes first, so that whatever its teardown logs stays off the terminal.
    engine.reset();
    dt::Log::setTerminalSink(true);
}

void BM_UICameraRaycastBoxes(benchmark::State& state) { runRaycast(state, false); }
void BM_UICameraRaycastSprites(benchmark::State& state) { runRaycast(state, true); }

}  // namespace

BENCHMARK(BM_UICameraRaycastBoxes)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_UICameraRaycastSprites)->Arg(1)->Arg(8)->Arg(64);
