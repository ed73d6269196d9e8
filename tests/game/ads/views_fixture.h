// The ad views against the loopback ad server, in two fixtures: AdViewsTest puts the views'
// templates on a fresh engine under a bare "UI Root" (its camera and the scene's back-key
// handler) and drives them by their handlers; AdScenarioTest plays the real menu scenes with
// scripted fingers. Both run the game's application object in a channel that keeps no ad cache
// (so only the views talk to the server) and record web pages instead of opening them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "tests/support/ad_server.h"
#include "tests/support/menus_fixture.h"

class AdView;
namespace dt {
class UIWidget;
class UIPanel;
}  // namespace dt

// An "AdConfig.json" entry of app `id`: pictures "a<id>_en.png", "a<id>_cn.png",
// "a<id>_icon.png", "a<id>_big.jpg", store pages "https://store.example/<group>/<id>", names
// "App <id>" and "中<id>".
nlohmann::json entry(int id, bool icon = true, bool poster = true);

class AdViewsTest : public dt::test::AdServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The application object and the scene objects every view needs.
    void boot();
    // A template instantiated under the UI root (its first frame not yet run).
    dt::GameObject* spawn(const std::string& path);
    // Steps frames until cond holds; bounded in real time (the server answers in real time).
    bool until(const std::function<bool()>& cond);

    dt::GameObject* uiRoot = nullptr;
    std::vector<std::string> opened;
};

class AdScenarioTest : public MenusTest, public dt::test::AdFeed {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps frames until cond holds; bounded in real time (the server answers in real time).
    bool until(const std::function<bool()>& cond);
    // On "title" at that screen size: waits for the ad button to show an app, taps it, and
    // returns the more-apps view once every poster and icon has its picture (null, with a
    // failure, when it does not come).
    AdView* openView(int width, int height);

    // Where a widget's rectangle, a panel's clip rectangle or a world point lands on the screen,
    // in pixels (origin bottom-left), through the camera of their UI root.
    static dt::Rect onScreen(const dt::UIWidget* w);
    static dt::Rect onScreen(const dt::UIPanel* p);
    // Screen pixels per UI unit.
    static float pixelsPerUnit();
};
