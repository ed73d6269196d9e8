// Scenario tests of the water, floating bodies, the tortoise ferry and the fountain: the game's
// own modules (headless), a small level of flat land with the real Dino, the objects under test
// given as scene-file text, scripted fingers and the manual clock (1/60 s frames).
#pragma once

#include <functional>
#include <string>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "game/play/dino.h"
#include "tests/support/game_fixture.h"

class WaterTest : public dt::test::GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads a level holding a camera at (0, 2), flat land tagged "Land" (top at y 0) from x -40
    // to 40, the Dino standing at dinoX, and the object descriptions of `objects` (items of a
    // JSON array, without the brackets). Lets it settle until the Dino stands.
    void loadLevel(const std::string& objects, float dinoX = -30);

    dt::GameObject* obj(const std::string& name) const { return dt::findGameObject(name); }
    template <class T> T* comp(const std::string& name) const {
        dt::GameObject* g = obj(name);
        return g ? g->getComponent<T>() : nullptr;
    }
    dt::ScriptedInput& fingers();
    dt::Vec2 screenOf(dt::Vec3 world) const;
    bool stepUntil(const std::function<bool()>& cond, int maxFrames = 600);
    // How many sounds of that clip are playing now (effect channel and one-shots).
    int playing(const std::string& clip) const;

    Dino* dino = nullptr;

private:
    bool appStarted_ = false;
};
