// The poster strip's slides and wrap-around, and the top ad panel's choice of three apps.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "engine/anim/animator.h"
#include "engine/core/find.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/ads/ai_ad_panel.h"
#include "game/ads/poster_move.h"
#include "game/core/app.h"
#include "tests/game/ads/views_fixture.h"

using namespace dt;
using nlohmann::json;

namespace {

// Posters are placed by hand 570 apart, the same distance as MoveDis, so a finished slide puts
// each poster exactly where a neighbour stood or, for the one at the end, on the opposite side.
class PosterMoveTest : public AdViewsTest {
protected:
    void SetUp() override {
        AdViewsTest::SetUp();
        boot();
        strip = GameObject::create("Posters", uiRoot);
        carousel = strip->addComponent<PosterMove>();
        carousel->MoveDis = 570;
    }
    // The object joins the carousel's list before it gets its AdPoster. Nothing here adds a
    // UIEventListener, so a test runs a frame after adding posters before it asks one of them for
    // its listener.
    AdPoster* addPoster(float x) {
        GameObject* go = GameObject::create("Poster", strip);
        go->transform().setLocalPosition({x, -145, 0});
        carousel->_PosterLists.emplace_back(go);
        return go->addComponent<AdPoster>();
    }
    // Positions come in list order, not from left to right, so each slot keeps following the same
    // poster. Rounding hides the small float remainder a slide may leave.
    std::vector<float> xs() const {
        std::vector<float> out;
        for (auto& w : carousel->_PosterLists) out.push_back(std::round(w.get()->transform().localPosition().x));
        return out;
    }
    GameObject* strip = nullptr;
    PosterMove* carousel = nullptr;
};

// With posters at -570, 0 and 570, a slide to the right gives 0, 570 and 1140; the last is past
// the end and goes to -570. A slide to the left gives -1140, -570 and 0, and there the first
// poster wraps to 570.
TEST_F(PosterMoveTest, SlidesWrapTheEndPosterToTheOtherEnd) {
    struct Case {
        const char* name;
        float drag;  // 0: wait for the automatic slide
        std::vector<float> after;
    } cases[] = {
        {"automatic slide to the right", 0, {0, 570, -570}},
        {"drag to the left", -25, {570, -570, 0}},
        {"drag to the right", 25, {0, 570, -570}},
    };
    std::vector<AdPoster*> ps = {addPoster(-570), addPoster(0), addPoster(570)};
    step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same row and a timer of zero; otherwise the wrapped order and
        // the time used up by the previous case would shift the expected values.
        for (size_t i = 0; i < ps.size(); ++i) ps[i]->transform().setLocalPosition({-570.0f + 570.0f * i, -145, 0});
        carousel->_AutoTimer = 0;
        if (c.drag != 0) {
            ps[1]->getComponent<UIEventListener>()->OnDrag({c.drag, 0});
            EXPECT_TRUE(carousel->isMove);
            stepSeconds(0.5);
            // The second drag points the other way, so if it were obeyed the final positions would
            // differ. The timer has run for about half a second by now; had this drag reset it,
            // the value would be near zero.
            ps[0]->getComponent<UIEventListener>()->OnDrag({-c.drag, 0});  // during a slide: nothing
            EXPECT_GT(carousel->_AutoTimer, 0.4f);                         // and the automatic slide is not put off
        } else {
            // The two waits bracket the automatic start: no slide yet at 5.0 seconds, one under
            // way at 5.2.
            stepSeconds(5.0);
            EXPECT_FALSE(carousel->isMove);
            stepSeconds(0.2);
            EXPECT_TRUE(carousel->isMove);
        }
        // Long enough for either kind of slide to end, yet well short of the next automatic one,
        // which would move the row again before it is compared.
        stepSeconds(1.3);
        EXPECT_FALSE(carousel->isMove);
        EXPECT_EQ(xs(), c.after);
    }
}

TEST_F(PosterMoveTest, SmallDragsAndShortStripsDoNotSlide) {
    AdPoster* a = addPoster(0);
    AdPoster* b = addPoster(570);
    step();
    // A value other than zero is needed here: a drag that wrongly reset the timer would show as a
    // change from 4.
    carousel->_AutoTimer = 4;
    a->getComponent<UIEventListener>()->OnDrag({20, 0});  // not more than 20: no request, no delay
    EXPECT_FALSE(carousel->isMove);
    EXPECT_FLOAT_EQ(carousel->_AutoTimer, 4);
    carousel->Move(-1);  // two posters: the request ends at once
    EXPECT_FALSE(carousel->isMove);
    step();
    EXPECT_EQ(xs(), (std::vector<float>{0, 570}));
    // A third poster makes the strip long enough to slide, and 30 is over the limit of 20 in size.
    // No frame runs in between, so the request must count the posters at the moment it is made.
    addPoster(-570);
    b->getComponent<UIEventListener>()->OnDrag({-30, 0});
    EXPECT_TRUE(carousel->isMove);
}

class AiAdPanelTest : public AdViewsTest {
protected:
    static json unit(int id) {
        return {{"AppID", id},
                {"Version", 1},
                {"iconName", "t" + std::to_string(id)},
                {"GoogleAdd", "https://store.example/google/" + std::to_string(id)}};
    }
    // Registers the configuration and a picture for each listed app, the name being the icon name
    // plus ".png". To make one picture fail, a test must replace its answer after this call.
    void serve(json config) {
        put("/adtop/AdTopConfig.json", {200, config.dump()});
        for (const json& u : config["ADUnitMessages"]) {
            const std::string n = u["iconName"].get<std::string>() + ".png";
            put("/adtop/Texture/" + n, {200, pictureFor(n)});
        }
    }
    AiAdPanel* show() {
        GameObject* go = spawn("Ad/AiAdPanel");
        AiAdPanel* p = go ? go->getComponent<AiAdPanel>() : nullptr;
        // The message alone is not enough: the configuration must also have been requested from
        // the server. Hits add up until clearRequests(), so a test that changes the configuration
        // clears them before each panel.
        if (p) until([&] { return p->_AiAdMessage.has_value() && hits("/adtop/AdTopConfig.json") > 0; });
        step(2);
        return p;
    }
    static std::vector<int> shown(AiAdPanel* p) {
        std::vector<int> ids;
        for (const AdUnitMessage& u : p->UnitList) ids.push_back(u.AppID);
        return ids;
    }
};

// In the first case both entries of 101, the running app, drop out and leave 3, 5, 8. With the
// list 3, 4, 5, 8 and a count of 3, the unknown 4 uses up a place: the result is 3, 5, and 8 does
// not move up. Only a full set of three lets the panel slide in.
TEST_F(AiAdPanelTest, ThePanelShowsExactlyThreeChosenApps) {
    json own = unit(101);
    own["GoogleFixedAdList"] = {3, 101, 5};
    // A braced list becomes a JSON object only when each element is a pair led by a string. These
    // elements are objects themselves, so the result is an array.
    json units = {own, unit(3), unit(5), unit(8)};
    struct Case {
        const char* name;
        json config;
        std::vector<int> expected;
        bool slides;
    } cases[] = {
        {"general fixed list without the own app",
         {{"MaxNum", 3},
          {"_GeneralMode", true},
          {"_GeneralAdType", 1},
          {"_GeneralFixedAdList", {101, 101, 3, 5, 8}},
          {"ADUnitMessages", units}},
         {3, 5, 8},
         true},
        {"per-app fixed list keeps the own app",
         {{"Type", 1}, {"MaxNum", 3}, {"ADUnitMessages", units}},
         {3, 101, 5},
         true},
        {"an id without an entry",
         {{"MaxNum", 3},
          {"_GeneralMode", true},
          {"_GeneralAdType", 1},
          {"_GeneralFixedAdList", {3, 4, 5, 8}},
          {"ADUnitMessages", units}},
         {3, 5},
         false},
        {"a count beyond the list",
         {{"MaxNum", INT_MAX},
          {"_GeneralMode", true},
          {"_GeneralAdType", 1},
          {"_GeneralFixedAdList", {3, 5, 8}},
          {"ADUnitMessages", units}},
         {},
         false},
        {"a negative count",
         {{"MaxNum", -2},
          {"_GeneralMode", true},
          {"_GeneralAdType", 1},
          {"_GeneralFixedAdList", {3, 5, 8}},
          {"ADUnitMessages", units}},
         {},
         false},
    };
    boot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.config);
        clearRequests();
        AiAdPanel* p = show();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(shown(p), c.expected);
        EXPECT_EQ(p->_TweenPosition.get()->enabled(), c.slides);
        if (c.slides) {
            // Pictures arrive in real time, so the test waits for the last icon. The first icon is
            // then matched with the first expected id, which ties the icons' order to that of the
            // chosen list.
            ASSERT_TRUE(until([&] { return p->_Icons[2].get()->loaded(); }));
            EXPECT_EQ(p->_Icons[0].get()->_UnitMessage->AppID, c.expected[0]);
        }
        destroy(p->gameObject());
        step();
    }
}

// The list holds three apps and the count is three, so each run shows all of them and only the
// order can vary. App 5 is therefore on every panel.
TEST_F(AiAdPanelTest, SmartListsAreShuffledAndOnlyLoadedIconsShake) {
    json own = unit(101);
    own["GoogleSmartAdList"] = {3, 5, 8};
    json config = {{"Type", 0}, {"MaxNum", 3}, {"ADUnitMessages", {own, unit(3), unit(5), unit(8)}}};
    serve(config);
    // This must follow serve(), which has just registered a good picture under the same path.
    put("/adtop/Texture/t5.png", {404, "gone"});
    boot();
    std::set<std::vector<int>> orders;
    AiAdPanel* p = nullptr;
    // Three apps have six orders. If all are equally likely, eight runs agree by chance once in
    // 6^7, or 279936, tries. The last panel is left alive for the checks below.
    for (int run = 0; run < 8; ++run) {
        if (p) destroy(p->gameObject());
        p = show();
        ASSERT_NE(p, nullptr);
        orders.insert(shown(p));
    }
    EXPECT_GT(orders.size(), 1u);

    AiAdIcon* dead = nullptr;
    for (auto& w : p->_Icons)
        if (w.get()->_UnitMessage->AppID == 5) dead = w.get();
    ASSERT_NE(dead, nullptr);
    // The other two pictures arrive in their own time, not necessarily before the fourth refusal.
    ASSERT_TRUE(until([&] {
        bool othersLoaded = true;
        for (auto& w : p->_Icons) othersLoaded = othersLoaded && (w.get() == dead || w.get()->loaded());
        return othersLoaded && dead->_RetryCount >= 4;
    }));
    // Over the first shake cycle every loaded icon turns; the one without its picture stays still.
    std::set<AiAdIcon*> shook;
    // The sum is 3.8 seconds, about 228 frames at sixty a second. The state is sampled after every
    // frame because an icon's turn may be over again by the end; the set remembers each icon that
    // turned at least once.
    for (int i = 0; i < static_cast<int>((1.5 + 3 * 0.6 + 0.5) * 60); ++i) {
        step();
        for (auto& w : p->_Icons)
            if (w.get()->animator()->isName("Rotetion")) shook.insert(w.get());
    }
    for (auto& w : p->_Icons) {
        AiAdIcon* icon = w.get();
        SCOPED_TRACE(icon->_UnitMessage->AppID);
        EXPECT_EQ(icon->loaded(), icon != dead);
        EXPECT_EQ(shook.count(icon) == 1, icon != dead);
    }
}

}  // namespace
