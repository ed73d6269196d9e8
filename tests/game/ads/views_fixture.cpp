/*
 * Builds the surroundings in which the ad views are tested and takes them down again. Each fixture
 * runs its base's set-up first and then clears the ad views' static state, which would otherwise
 * carry over from one test to the next. With AdViewsTest a test calls boot() before spawn(),
 * because templates are hung under the UI root made there; with AdScenarioTest, openView() starts
 * a scene and reaches the view by a tap. Waiting for the server goes through until(), limited to
 * eight seconds. The rectangle helpers turn UI geometry into screen pixels through a camera.
 */
#include "tests/game/ads/views_fixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/find.h"
#include "engine/core/platform.h"
#include "engine/core/resources.h"
#include "engine/net/web.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_button.h"
#include "game/ads/ad_view.h"
#include "game/ads/ai_ad_panel.h"
#include "game/ads/poster_move.h"
#include "game/core/app.h"
#include "game/core/quit_app.h"

using namespace dt;
using nlohmann::json;

// The two flags set only RandomAd and RandomAdPoster; texture names and links are filled in either
// way. Texture names carry no file extension here.
json entry(int id, bool icon, bool poster) {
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

// ---- AdViewsTest

void AdViewsTest::SetUp() {
    AdServerTest::SetUp();
    AdView::ResetShared();
    AiAdPanel::AdUrl.clear();
    // The Google channel decides which links and lists count: tests fill "GoogleList" and expect
    // pages under "/google/". With the kid lock off, a tap on an ad opens its page without a lock
    // in between.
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
    // The opener captured this fixture's address, so it has to go before the fixture does; a later
    // call would write into a vector that no longer exists.
    Platform::setUrlOpener(nullptr);
}

// SetUp() does not call this, so that a test can first serve its configuration and a derived
// fixture can first add engine modules.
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
    // The function returns a value, so a fatal assertion cannot be used; a missing template is
    // recorded as a failure and the caller gets null.
    EXPECT_NE(t, nullptr) << path;
    return t ? addChild(uiRoot, *t) : nullptr;
}

bool AdViewsTest::until(const std::function<bool()>& cond) { return waitUntil(cond, std::chrono::milliseconds(8000)); }

// ---- AdScenarioTest

void AdScenarioTest::SetUp() {
    MenusTest::SetUp();
    AdView::ResetShared();
    AiAdPanel::AdUrl.clear();
    Web::forceReachable(true);
    ASSERT_TRUE(startFeed()) << "the loopback server did not start";
    App::Overrides().adServer = base;
}

void AdScenarioTest::TearDown() {
    // The flag goes up before the menus are torn down, and the feed is closed only after them. The
    // forced network state is lifted too, since it would outlast this test.
    stopping = true;
    MenusTest::TearDown();
    stopFeed();
    Web::forceReachable(std::nullopt);
    AdView::ResetShared();
}

bool AdScenarioTest::until(const std::function<bool()>& cond) {
    return waitUntil(cond, std::chrono::milliseconds(8000));
}

// Each stage records its own failure and returns null, so the message tells which step did not
// come about.
AdView* AdScenarioTest::openView(int width, int height) {
    start("title", width, height);
    AdButton* button = findObjectOfType<AdButton>();
    if (!button) {
        ADD_FAILURE() << "no ad button on the title screen";
        return nullptr;
    }
    // Frames run while waiting and may destroy the object. The weak reference then turns empty and
    // the wait fails by timeout instead of reading a dead pointer.
    Weak<GameObject> face(button->_Button.get());
    if (!until([&] { return face && face->getComponent<UITexture>()->mainTexture != nullptr; })) {
        ADD_FAILURE() << "the ad button shows no app";
        return nullptr;
    }
    stepSeconds(1.0);  // slid in
    tap(face.get());
    AdView* view = findObjectOfType<AdView>();
    if (!view) {
        ADD_FAILURE() << "the tap on the ad button opened no view";
        return nullptr;
    }
    Weak<AdView> v(view);
    // A picture counts as arrived once its loading mark is gone. The checks for emptiness matter
    // because all_of is true for an empty list, which would pass before any cell exists.
    auto loaded = [&] {
        if (!v) return false;
        auto cells = v->_MoveView.get()->getComponentsInChildren<AdItem>(true);
        auto posters = v->_PosterMove.get()->getComponentsInChildren<AdPoster>(true);
        auto done = [](auto* c) { return c->_Loading.get() == nullptr; };
        return !cells.empty() && !posters.empty() && std::all_of(cells.begin(), cells.end(), done) &&
               std::all_of(posters.begin(), posters.end(), done);
    };
    // The condition judges only the cells that exist when it is asked, so all of them must be in
    // place first.
    stepSeconds(2.0);  // every cell and poster placed
    if (!until(loaded)) {
        ADD_FAILURE() << "the view's pictures did not all come";
        return nullptr;
    }
    step(2);
    return v.get();
}

namespace {
// The search begins at the object itself and takes the nearest UI root above it; without one the
// main camera is used.
Camera* cameraOf(const GameObject* go) {
    for (const GameObject* g = go; g; g = g->parent())
        if (auto* r = g->getComponent<UIRoot>()) return r->uiCamera();
    return Camera::main();
}

// The extremes start inverted so that the first point replaces them all, which means at least one
// point is needed. Points landing on (10, 20) and (110, 60) give x 10, y 20, width 100, height 40.
Rect screenBounds(const Camera* cam, const std::vector<Vec3>& world) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec3 p : world) {
        Vec3 s = cam->worldToScreen(p);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

Rect AdScenarioTest::onScreen(const UIWidget* w) { return MenusTest::screenRect(w); }

// The clip rectangle is in the panel's own space. Two opposite corners are enough as long as the
// panel is not rotated on screen.
Rect AdScenarioTest::onScreen(const UIPanel* p) {
    const Rect r = p->clipRect;
    const Transform& t = p->transform();
    return screenBounds(cameraOf(p->gameObject()),
                        {t.transformPoint({r.x, r.y, 0}), t.transformPoint({r.x + r.w, r.y + r.h, 0})});
}

// The adjustment is units per pixel, hence the inverse: 2 gives half a pixel per unit. The first
// root listed decides; with none the answer is 1.
float AdScenarioTest::pixelsPerUnit() {
    std::vector<UIRoot*> roots = UIRoot::list();
    return roots.empty() ? 1.0f : 1.0f / roots.front()->pixelSizeAdjustment();
}
