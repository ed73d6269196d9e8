// The ad views on a fresh engine against the loopback ad server: a "UI Root" with its camera and
// the scene's back-key handler, the game's application object in a channel that keeps no ad
// cache (so only the views talk to the server), and web pages recorded instead of opened.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "tests/support/ad_server.h"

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

    // An "AdConfig.json" entry of app `id`: pictures "a<id>_en.png", "a<id>_cn.png",
    // "a<id>_icon.png", "a<id>_big.jpg", store pages "https://store.example/<group>/<id>".
    static nlohmann::json entry(int id, bool icon = true, bool poster = true);
    // Serves the configuration and every picture of its entries.
    void serveConfig(const nlohmann::json& config);

    dt::GameObject* uiRoot = nullptr;
    std::vector<std::string> opened;
};
