// The base of the scenario tests: the real game on a fresh engine, played through the scripted
// input source at screen pixels and the manual clock (1/60 s frames). The menu, level, mechanism,
// water and rope fixtures build on it and share its helpers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "game/play/dino/dino.h"
#include "tests/support/game_fixture.h"

namespace dt::test {

class ScenarioTest : public GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game's own modules, as the executable adds them: headless, `draw` false when no test
    // reads the picture, an off-screen picture of width x height pixels.
    void installModules(bool draw, int width = 1280, int height = 720);
    // Switches to scene-file text ({"objects": [...]}) as the scene `name` (`source` names it in
    // log lines) and runs two frames: the switch and the scene's first frame.
    void loadSceneText(const std::string& text, const std::string& name, const std::string& source);

    GameObject* obj(const std::string& name) const { return findGameObject(name); }
    template <class T> T* comp(const std::string& name) const {
        GameObject* g = obj(name);
        return g ? g->getComponent<T>() : nullptr;
    }
    // The scripted source of fingers, keys and the mouse.
    ScriptedInput& fingers();
    // A finger goes down at the first point in the next frame and moves evenly from point to
    // point, legFrames frames a leg, then stays down; returns the frames the moves take.
    int fingerAlong(const std::vector<Vec2>& points, int legFrames, int finger = 0);
    // Screen pixel of a world point through the main camera as it stands now.
    Vec2 screenOf(Vec3 world) const;
    Vec2 screenOf(Vec2 world) const { return screenOf(Vec3{world.x, world.y, 0}); }
    // Screen pixel of an object's position through the front-most camera that shows its layer
    // and has it in view (the interface's camera for a button, the main camera for a level item).
    Vec2 screenOf(const GameObject* go) const;

    // stepUntil with the bound in seconds of game time.
    bool runUntil(const std::function<bool()>& cond, double seconds = 10) {
        return stepUntil(cond, static_cast<int>(seconds * 60));
    }

    // Puts the Dino at (x, y), still and idle, and lets it drop: until it stands, then
    // settleFrames more (time for a following camera to catch up); or, with dropFrames set,
    // exactly that many frames, by the end of which it must stand. Without y it drops from dropY.
    void placeDino(float x, float y);
    void placeDino(float x) { placeDino(x, dropY); }
    float dropY = 1;  // 1 above the mechanism level's flat land
    int settleFrames = 5;
    int dropFrames = 0;

    // How many sounds of that clip exist now (effect channel and one-shots), and how many of
    // them are playing.
    int sounds(const std::string& clip) const;
    int playing(const std::string& clip) const;

    // The level's Dino once a fixture found it; a handle, so that a Dino gone by surprise fails
    // the test (stepUntil stops) instead of being read after it was freed.
    Weak<Dino> dino;
    bool goOn() override;
};

}  // namespace dt::test
