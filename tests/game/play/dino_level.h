// Scenario tests on the real level "e_1": the game's own modules (headless), the real scene
// file, scripted fingers at screen pixels and the manual clock (1/60 s frames).
#pragma once

#include <functional>
#include <string>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "game/play/dino.h"
#include "game/play/food.h"
#include "tests/support/game_fixture.h"

class DinoLevelTest : public dt::test::GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    dt::GameObject* obj(const std::string& name) const { return dt::findGameObject(name); }
    template <class T> T* comp(const std::string& name) const {
        dt::GameObject* g = obj(name);
        return g ? g->getComponent<T>() : nullptr;
    }
    dt::ScriptedInput& fingers();
    // Screen pixel of a world point through the main camera as it stands now.
    dt::Vec2 screenOf(dt::Vec3 world) const;
    dt::Vec2 screenOf(const dt::GameObject* g) const { return screenOf(g->transform().position()); }
    // Steps frames until cond holds (true) or maxFrames passed (false).
    bool stepUntil(const std::function<bool()>& cond, int maxFrames = 600);
    // Moves the Dino to stand at x (dropped from just above the ground there) and waits until it
    // stands still in Stop.
    void placeDino(float x);
    // A finger from `from` to `to` over `frames` frames, held there, not lifted.
    void dragHeld(dt::Vec2 from, dt::Vec2 to, int frames, int finger = 0);
    // Plays until the Dino has eaten and stands again with its control back.
    void waitUntilFedAndFree();

    // The level's Dino; a handle, so that a Dino gone by surprise fails the test instead of
    // being read after it was freed.
    dt::Weak<Dino> dino;
};
