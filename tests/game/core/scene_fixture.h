// A game on a fresh engine with the web module, logging on, and a private assets root whose
// Scenes/ and StreamingAssets/ a test fills: for tests of scene loading and asset bundles.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/asset_bundle.h"
#include "engine/core/resources.h"
#include "engine/net/web.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_camera.h"
#include "game/core/app.h"
#include "game/core/mgr_bundle.h"
#include "tests/support/game_fixture.h"

namespace dt::test {

class SceneTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        savedRoots = Assets::roots();
        root = freshDir("assets");
        Assets::addRootFront(root);
        std::filesystem::create_directories(root / "StreamingAssets");
        MgrBundle::SetStreamingAssetsPath(root / "StreamingAssets");
        engine->addModule(std::make_unique<Web>());
        engine->addModule(std::make_unique<TweenSystem>());
        engine->addModule(std::make_unique<UICameraSystem>());  // the scenes' event cameras
        App::Overrides().exportModel = ExportModel::Debug;      // keeps the log on
        App::Overrides().exportType = ExportType::GooglePaid;   // no ad caches: nothing goes out
    }
    void TearDown() override {
        GameTest::TearDown();
        Assets::setRoots(savedRoots);
    }
    void useBundles() { App::Overrides().assetType = AssetType::Bundle; }

    // A scene file Scenes/<name>.json holding one object per name.
    void writeScene(const std::string& name, const std::vector<std::string>& objects) const {
        writeFile(root / "Scenes" / (name + ".json"), sceneText(objects));
    }
    static std::string sceneText(const std::vector<std::string>& objects) {
        std::string s = "{ \"objects\": [";
        for (size_t i = 0; i < objects.size(); ++i)
            s += (i ? ", " : " ") + std::string("{ \"name\": \"") + objects[i] + "\" }";
        return s + " ] }";
    }
    // StreamingAssets/<bundle><extension> holding the given (kind, asset name, data).
    void writeBundle(const std::string& bundle,
                     const std::vector<std::tuple<AssetKind, std::string, std::string>>& assets) const {
        std::vector<std::pair<std::string, std::string>> entries;
        for (auto& [k, n, d] : assets) entries.emplace_back(AssetBundle::entryName(k, n), d);
        std::string err;
        auto bytes = AssetBundle::pack(entries, &err);
        ASSERT_TRUE(bytes) << err;
        writeFile(streamingPath(bundle), std::string(bytes->begin(), bytes->end()));
    }
    std::filesystem::path streamingPath(const std::string& bundle) const {
        return root / "StreamingAssets" / (bundle + std::string(AssetBundle::kExtension));
    }
    static void writeFile(const std::filesystem::path& p, const std::string& text) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    std::vector<std::filesystem::path> savedRoots;
    std::filesystem::path root;
};

}  // namespace dt::test
