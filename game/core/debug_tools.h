// Small developer tools placed in scenes: a scene shortcut for Debug builds, a reload on three
// fingers, a scene menu, a component that logs its layer flags, and the stand-ins of services
// this build does not have (they accept their calls and do nothing). None is needed for play.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/ui/widgets.h"
#include "game/core/mgr_level.h"

// Loads NextLevel through the level manager, in the Debug build model only. A developer control
// calls Run; a click on the object (the event camera's "OnClick") does the same.
class QuickTest : public dt::Component {
    DT_COMPONENT(QuickTest, dt::Component)
public:
    static void describe(dt::TypeBuilder<QuickTest>& b);

    std::string NextLevel;  // scene name
    LoadType loadType = LoadType::LoadingCacheStreamFadeAsync;

    void Run();

private:
    void OnClick() { Run(); }
};

// Reloads the active scene straight through the engine (not through the level manager) when
// the mouse goes down on one of the object's colliders, and in every frame in which more than
// two touches are down.
class Restart : public dt::Component {
    DT_COMPONENT(Restart, dt::Component)
public:
    static void describe(dt::TypeBuilder<Restart>&) {}

    void Reload();

protected:
    void update() override;
};

// Three GUI buttons at the top right, "Scene 1" to "Scene 3", each loading the scene of that
// place in the build's scene order straight through the engine.
class Menu : public dt::Component {
    DT_COMPONENT(Menu, dt::Component)
public:
    static void describe(dt::TypeBuilder<Menu>& b);

    // The build's scene order: the start-up scene first, then the title and the rope tools'
    // scene (the developers' way into it); the buttons load its first three (a missing entry
    // loads nothing).
    std::vector<std::string> _Scenes{"Start", "title", "ropes"};

    void LoadScene(int buildIndex);

    // The buttons stand below this fraction of the screen's height at the right edge: the menus'
    // corner buttons (114 of the interface's 720 units) lie above it.
    static constexpr float kTopClear = 0.2f;
    // The screen pixels (x, y of the top-left corner, y down) the three buttons take together.
    static dt::Rect Area();

protected:
    void onGui() override;
};

// The ten layer flags of a brick: bit 0 is Layer1, bit 9 is Layer10.
enum class BrixLayer { Layer1 = 0, Layer2, Layer3, Layer4, Layer5, Layer6, Layer7, Layer8, Layer9, Layer10 };

// Logs "Layer1True" ... "Layer7False", one line per flag of the first seven, on its first frame.
class MyBrixCompoment : public dt::Component {
    DT_COMPONENT(MyBrixCompoment, dt::Component)
public:
    static void describe(dt::TypeBuilder<MyBrixCompoment>& b);

    int32_t layer = 0;  // bit mask over BrixLayer

    // Bit `index` of layer; false for an index outside the mask's 32 bits.
    bool HasLayer(int index) const;

protected:
    void start() override;
};

// Analytics stand-in: events go nowhere.
class FireBaseAnalytic : public dt::Component {
    DT_COMPONENT(FireBaseAnalytic, dt::Component)
public:
    static void describe(dt::TypeBuilder<FireBaseAnalytic>&) {}
    static void LogEvent(const std::string& /*eventName*/) {}
};

// Analytics stand-in: builds "Enter_<scene>" when enabled and "Exit_<scene>" when destroyed
// (the active scene's name) and sends them nowhere.
class FireBaseLog : public dt::Component {
    DT_COMPONENT(FireBaseLog, dt::Component)
public:
    static void describe(dt::TypeBuilder<FireBaseLog>&) {}

    std::string lastEvent;  // the event built last

protected:
    void onEnable() override;
    void onDestroy() override;
};

// Phone navigation-bar stand-in: does nothing on this platform.
class HideAndroidButtons : public dt::Component {
    DT_COMPONENT(HideAndroidButtons, dt::Component)
public:
    static void describe(dt::TypeBuilder<HideAndroidButtons>&) {}
};

// Holds a label for a test scene; does nothing with it.
class TestUilabe : public dt::Component {
    DT_COMPONENT(TestUilabe, dt::Component)
public:
    static void describe(dt::TypeBuilder<TestUilabe>& b);

    dt::Weak<dt::UILabel> label;
};
