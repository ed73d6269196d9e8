// A level played from its start as a child would: the real scene through the menu scenarios'
// fixture (640 x 360 off-screen, scripted fingers, 1/60 s frames), with the Dino watched after
// every frame (upright once settled, in the camera's view).
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/find.h"
#include "engine/render/camera.h"
#include "game/play/dino/dino.h"
#include "tests/game/play/levels/dino_watch.h"
#include "tests/support/menus_fixture.h"

class LevelPlayTest : public MenusTest {
protected:
    // Top right of the screen: sky wherever the camera is, right of the Dino.
    static constexpr dt::Vec2 kSkyRight{630, 340};
    // Middle of the left edge, below the lock button: left of the Dino.
    static constexpr dt::Vec2 kLeftEdge{10, 180};

    void startLevel(const std::string& level) {
        start(level);
        dino = dt::findObjectOfType<Dino>();
        ASSERT_TRUE(dino);
        ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Stop; }, 2)) << "never stood at the start";
        wait(0.5);  // the camera settles on the Dino
    }
    float dinoX() const { return dino->transform().position().x; }
    // Steps frames, watching the Dino, until cond holds (true) or `seconds` passed (false).
    bool play(const std::function<bool()>& cond, double seconds) { return runUntil(cond, seconds); }
    void wait(double seconds) {
        play([] { return false; }, seconds);
    }
    // Every frame a stepUntil steps is watched.
    void afterFrame() override {
        if (dino) watch.sample(*dino);
    }
    // A finger held on the right walks the Dino until cond holds; then it lifts.
    bool walkRightUntil(const std::function<bool()>& cond, double seconds) {
        fingers().touchDown(kSkyRight);
        bool ok = play(cond, seconds);
        fingers().touchUp();
        step();
        return ok;
    }
    // A finger from the item to a little past the Dino's mouth (the item trails the finger by the
    // drag threshold), lifted once it is there.
    void dragToMouth(const dt::GameObject* item) {
        const dt::Vec2 from = screenOf(item), mouth = screenOf(dino->_MousePos.get());
        fingers().touchDown(from);
        for (int i = 1; i <= 46; ++i) fingers().touchMove(from + (mouth - from) * (i / 40.0f), 0, i);
        wait(47 / 60.0);
        fingers().touchUp();
    }
    // A child's uneven walking: a finger on the right for 2 s, then on the left for 1 s, again and
    // again until cond holds (true) or `rounds` rounds passed (false).
    bool unevenWalkUntil(const std::function<bool()>& cond, int rounds) {
        for (int i = 0; i < rounds; ++i) {
            if (walkRightUntil(cond, 2)) return true;
            fingers().touchDown(kLeftEdge);
            wait(1);
            fingers().touchUp();
            step();
        }
        return cond();
    }
    bool standingFree() const { return dino->GetState() == Dino::State::Stop && !dino->ControlLocked(); }
    std::string status() const {
        return "the Dino is at x " + std::to_string(dinoX()) + " in state " + std::to_string(int(dino->GetState())) +
               (dino->ControlLocked() ? ", locked" : "");
    }
    void tapAt(const dt::GameObject* g) { fingers().tap(screenOf(g)); }

    DinoWatch watch;
};
