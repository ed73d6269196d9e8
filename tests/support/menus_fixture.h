// Menu scenarios: the real game on a fresh engine with off-screen rendering, scripted input,
// tweens, null audio and physics, started in a real scene of assets/Scenes. Web pages the game
// opens are recorded instead of reaching the desktop's opener.
//
// Screens default to 640 x 360 pixels (16:9); wide-screen cases start with another size.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/core/mgr_language.h"
#include "tests/support/scenario_fixture.h"

class MgrLevel;
namespace dt {
class UIWidget;
}

class MenusTest : public dt::test::ScenarioTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds the modules for a screen of that size (once per test), switches to the scene and
    // runs its first frame.
    void start(const std::string& scene, int width = 640, int height = 360);
    std::string sceneName() const;
    // Steps frames until the active scene is `scene` and has run its first frames; false after
    // `seconds` of game time.
    bool runUntilScene(const std::string& scene, double seconds = 10);
    // A finger down on the object in the next frame, up in the one after; steps past both.
    void tap(const dt::GameObject* go);
    void press(const dt::GameObject* go);  // finger down, one frame stepped
    void release();                        // finger up, one frame stepped
    // The back key (Escape) pressed in the next frame; steps past it.
    void back(dt::KeyCode key = dt::KeyCode::Escape);
    // Answers the open number lock as a parent does: taps the right answer of every sum it asks,
    // each once the lock takes it, then steps until it has run its pass action and gone. False
    // (a failure added) when no lock is open, or when it closed or stayed instead of passing.
    bool solveLock();

    // The language the game shows (the build's player choice); English unless a test sets it
    // before start().
    void setLanguage(LanguageType t);
    LanguageType language = LanguageType::English;

    // The screen pixels (bottom-left origin) a widget covers, through the camera of the UI root
    // above it; of the widget on `go` for an object (an empty rectangle without one).
    static dt::Rect screenRect(const dt::UIWidget* w);
    static dt::Rect screenRect(const dt::GameObject* go);
    // The rectangle lies wholly on the screen; the failure names `what` and the side it is cut at.
    static ::testing::AssertionResult isOnScreen(const dt::Rect& r, const std::string& what);
    // `inner` lies wholly inside `outer` (half a pixel of rounding allowed).
    static ::testing::AssertionResult isInside(const dt::Rect& inner, const dt::Rect& outer, const std::string& what);
    // The two rectangles share more than a pixel's edge.
    static bool overlapping(const dt::Rect& a, const dt::Rect& b);

    MgrLevel* level() const;
    bool gesturesOn() const;

    // Whether frames are drawn; off unless a test looks at the picture (set before start()).
    bool drawFrames = false;
    std::vector<std::string> opened;  // web pages opened, in order
    bool booted = false;
};
