// Scenario tests of the level mechanisms: the game's own modules (headless), a small level of
// flat land with the real Dino and the mechanism templates under test, scripted fingers and the
// manual clock (1/60 s frames).
#pragma once

#include <functional>
#include <string>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "game/play/dino.h"
#include "tests/support/game_fixture.h"

class MechanismTest : public dt::test::GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads a level holding a camera at x 0, flat land (top at y 0) from x -40 to 40, the Dino
    // standing at dinoX, and the object descriptions of `objects` (a JSON array's items,
    // without the brackets). Lets it settle until the Dino stands.
    void loadLevel(const std::string& objects, float dinoX = -6);

    dt::GameObject* obj(const std::string& name) const { return dt::findGameObject(name); }
    template <class T> T* comp(const std::string& name) const {
        dt::GameObject* g = obj(name);
        return g ? g->getComponent<T>() : nullptr;
    }
    dt::ScriptedInput& fingers();
    dt::Vec2 screenOf(dt::Vec3 world) const;
    dt::Vec2 screenOf(const dt::GameObject* g) const { return screenOf(g->transform().position()); }
    void tap(const dt::GameObject* g) { fingers().tap(screenOf(g)); }
    bool stepUntil(const std::function<bool()>& cond, int maxFrames = 600);
    // Puts the Dino down at x and waits until it stands still.
    void placeDino(float x, float y = 0);

    // How many sounds of that clip exist now (effect channel and one-shots).
    int sounds(const std::string& clip) const;

    Dino* dino = nullptr;
    // Set in a test's constructor when it reads the rendered picture; frames are not drawn else.
    bool drawFrames = false;
};
