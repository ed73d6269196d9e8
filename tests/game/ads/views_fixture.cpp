#include "tests/game/ads/views_fixture.h"

#include <chrono>
#include <thread>

#include "engine/core/platform.h"
#include "engine/core/resources.h"
#include "engine/render/camera.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_view.h"
#include "game/ads/ai_ad_panel.h"
#include "game/core/app.h"
#include "game/core/quit_app.h"

using namespace dt;
using nlohmann::json;

void AdViewsTest::SetUp() {
    AdServerTest::SetUp();
    AdView::ResetShared();
    AiAdPanel::AdUrl.clear();
    App::Overrides().exportType = ExportType::GooglePaid;
    App::Overrides().useKidLock = false;
    Platform::setUrlOpener([this](const std::string& url) {
        opened.push_back(url);
        return true;
    });
}

void AdViewsTest::TearDown() {
    AdServerTest::TearDown();
    AdView::ResetShared();
    Platform::setUrlOpener(nullptr);
}

void AdViewsTest::boot() {
    data();  // the application object, English
    uiRoot = GameObject::create("UI Root");
    uiRoot->addComponent<UIRoot>();
    GameObject* cam = GameObject::create("Camera", uiRoot);
    cam->addComponent<Camera>();
    GameObject::create("QuitApp")->addComponent<QuitApp>();
    step();
}

GameObject* AdViewsTest::spawn(const std::string& path) {
    auto t = Resources::loadTemplate(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? addChild(uiRoot, *t) : nullptr;
}

bool AdViewsTest::until(const std::function<bool()>& cond) { return waitUntil(cond, std::chrono::milliseconds(8000)); }

json AdViewsTest::entry(int id, bool icon, bool poster) {
    const std::string s = "a" + std::to_string(id);
    const std::string link = "https://store.example/";
    return {{"AppID", id},
            {"Version", 1},
            {"RandomAd", icon},
            {"RandomAdPoster", poster},
            {"IconChineseName", "中" + std::to_string(id)},
            {"IconEnglishName", "App " + std::to_string(id)},
            {"GoogleAdd", link + "google/" + std::to_string(id)},
            {"AmazonAdd", link + "amazon/" + std::to_string(id)},
            {"HuaWeiAdd", link + "huawei/" + std::to_string(id)},
            {"AppleAdd", link + "apple/" + std::to_string(id)},
            {"TitleButtonTexNameEn", s + "_en"},
            {"TitleButtonTexNameCn", s + "_cn"},
            {"BigAdTexName", s + "_big"},
            {"IconAdTexName", s + "_icon"}};
}

void AdViewsTest::serveConfig(const json& config) {
    put("/ad2/AdConfig.json", {200, config.dump()});
    for (const json& e : config["ADItemMessages"]) {
        for (const char* key : {"TitleButtonTexNameEn", "TitleButtonTexNameCn", "IconAdTexName"}) {
            const std::string n = e[key].get<std::string>() + ".png";
            put("/ad2/Texture/" + n, {200, pictureFor(n)});
        }
        const std::string p = e["BigAdTexName"].get<std::string>() + ".jpg";
        put("/ad2/Texture/" + p, {200, pictureFor(p)});
    }
}
