// The top ad panel on the select screen as a parent meets it: drawn in the configuration's
// colour, its icons tapped with a finger.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/find.h"
#include "engine/render/render.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/ads/ai_ad_panel.h"
#include "game/menus/num_lock_view.h"
#include "tests/game/ads/views_fixture.h"

using namespace dt;
using nlohmann::json;

namespace {

class TopPanelTest : public AdScenarioTest {
protected:
    TopPanelTest() { drawFrames = true; }  // the colour is read off the picture
    // Serves three apps in a fixed order, the background colour given, and opens "select";
    // returns the panel once its icons have their pictures and it has slid in.
    AiAdPanel* show(json colour) {
        json own = unit(101, 1, "own");
        own["GoogleFixedAdList"] = {3, 5, 8};
        json units = json::array({own});
        for (int id : {3, 5, 8}) {
            json u = unit(id, 1, "t" + std::to_string(id));
            u["GoogleAdd"] = "https://store.example/google/" + std::to_string(id);
            units.push_back(u);
            put("/adtop/Texture/t" + std::to_string(id) + ".png", {200, pictureFor("t" + std::to_string(id) + ".png")});
        }
        json config = {{"Type", 1}, {"MaxNum", 3}, {"BGColor", colour}, {"ADUnitMessages", units}};
        put("/adtop/AdTopConfig.json", {200, config.dump()});
        start("select");
        AiAdPanel* p = findObjectOfType<AiAdPanel>();
        if (!p) {
            ADD_FAILURE() << "no top ad panel on the select screen";
            return nullptr;
        }
        Weak<AiAdPanel> w(p);
        if (!until([&] { return w && w->_Icons.size() == 3 && w->_Icons[2].get()->loaded(); })) {
            ADD_FAILURE() << "the panel's icons did not come";
            return nullptr;
        }
        stepSeconds(1.0);  // slid in
        return w.get();
    }
};

}  // namespace

TEST_F(TopPanelTest, TheBackgroundTakesTheConfiguredColourAndAnIconTapOpensItsPageBehindTheLock) {
    AiAdPanel* p = show({{"r", 40}, {"g", 200}, {"b", 90}, {"a", 255}});
    ASSERT_NE(p, nullptr);

    // The background's margin left of the first icon shows the colour laid over its picture.
    const Rect bg = onScreen(p->_BG.get()->getComponent<UIWidget>());
    const float x = bg.x + 10 * pixelsPerUnit(), y = bg.y + bg.h / 2;
    const Color seen = RenderSystem::get()->lastFrame()->pixel(static_cast<int>(x), static_cast<int>(y));
    // The picture's fill is #fff6e0; the colour multiplies it.
    const Color want{40 / 255.0f, 200 / 255.0f * 0xf6 / 255.0f, 90 / 255.0f * 0xe0 / 255.0f, 1};
    EXPECT_NEAR(seen.r, want.r, 0.05f);
    EXPECT_NEAR(seen.g, want.g, 0.05f);
    EXPECT_NEAR(seen.b, want.b, 0.05f);

    AiAdIcon* icon = p->_Icons[1].get();
    ASSERT_EQ(icon->_UnitMessage->AppID, 5);
    tap(icon->gameObject());
    ASSERT_NE(findObjectOfType<NumLockView>(), nullptr) << "the store page stands behind the number lock";
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(solveLock());
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/google/5"});
}
