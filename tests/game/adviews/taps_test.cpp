// The ad views' templates under real touches: an off-screen screen, scripted fingers and the
// event camera, so that a missing collider, listener or layer in a template shows.
#include <gtest/gtest.h>

#include "engine/core/find.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_button.h"
#include "game/ads/ad_view.h"
#include "game/core/app.h"
#include "tests/game/adviews/views_fixture.h"

using namespace dt;
using nlohmann::json;

namespace {

class AdTapsTest : public AdViewsTest {
protected:
    // The render, input and event camera modules go in before boot(), whose last act is to run a
    // frame, so they take part from the first one.
    void SetUp() override {
        AdViewsTest::SetUp();
        RenderOptions r;
        r.headless = true;
        r.width = 640;
        r.height = 360;
        engine->addModule(std::make_unique<RenderSystem>(r));
        InputConfig c;
        c.useSdl = false;
        // The size is asked for through a function, so it follows the screen instead of being
        // fixed here.
        c.screenSize = [] { return Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())); };
        input = engine->addModule(std::make_unique<InputSystem>(c));
        engine->addModule(std::make_unique<UICameraSystem>());
        boot();
        uiRoot->setLayer(5);
        Camera* cam = uiRoot->getComponentInChildren<Camera>();
        cam->gameObject()->setLayer(5);
        cam->orthographicSize = 360;
        // The mask 1 << 5 selects layer 5 alone, the layer given to the root and the camera; a
        // template object left on another layer is not drawn by it.
        cam->cullingMask = 1u << 5;
        cam->gameObject()->transform().setLocalPosition({0, 0, -10});
        cam->gameObject()->addComponent<UICamera>();
        step();
    }
    // The touch lands on the screen point of the object's position, so whatever lies on top there
    // receives it. A null object ends only this helper; the test itself goes on.
    void tap(const GameObject* go) {
        ASSERT_NE(go, nullptr);
        Camera* cam = uiRoot->getComponentInChildren<Camera>();
        const Vec3 s = cam->worldToScreen(go->transform().position());
        input->script().tap({s.x, s.y});
        step(2);
    }
    // The engine owns the module; this is only a way to reach its script.
    InputSystem* input = nullptr;
};

TEST_F(AdTapsTest, TheButtonOpensTheViewWhoseIconsAndCloseButtonAnswerTouches) {
    json items = {entry(101), entry(3)};
    serveConfig({{"Type", 0}, {"PosterNum", 3}, {"PosterList", {3}}, {"GoogleList", {3}}, {"ADItemMessages", items}});
    GameObject* go = spawn("Ad/AdButton");
    AdButton* button = go->getComponent<AdButton>();
    ASSERT_TRUE(until([&] { return button->_Button.get()->getComponent<UITexture>()->mainTexture != nullptr; }));
    stepSeconds(0.6);  // slid in

    tap(button->_Button.get());
    AdView* view = findObjectOfType<AdView>();
    ASSERT_NE(view, nullptr);
    step();
    AdItem* cell = nullptr;
    // The cell is looked up anew on each try, as it may not exist at first.
    ASSERT_TRUE(until([&] {
        cell = view->_MoveView.get()->getComponentInChildren<AdItem>(true);
        return cell && !cell->_Loading.get();
    }));
    step();
    tap(cell->gameObject());
    // Comparing the whole list also proves that one tap opened one page and that opening the view
    // opened none.
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/google/3"});

    tap(view->_Close.get());
    stepSeconds(0.6);
    EXPECT_EQ(findObjectOfType<AdView>(), nullptr);
    EXPECT_TRUE(button->isShow);
}

}  // namespace
