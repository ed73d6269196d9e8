// The title ad button and the more-apps view it opens, against the loopback ad server.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "engine/core/find.h"
#include "engine/core/platform.h"
#include "engine/gestures/gesture_controller.h"
#include "engine/net/web.h"
#include "engine/ui/box_collider.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_button.h"
#include "game/ads/ad_view.h"
#include "game/ads/poster_move.h"
#include "game/core/app.h"
#include "game/core/managers.h"
#include "game/core/quit_app.h"
#include "game/menus/num_lock_view.h"
#include "tests/game/ads/views_fixture.h"

using namespace dt;
using nlohmann::json;

namespace {

// The tests run the button against the loopback server and count the requests that arrive there.
// That count shows whether a picture came from the cache or over the network.
class AdButtonTest : public AdViewsTest {
protected:
    // Returns null if the template does not spawn or has no AdButton. The loop flag is set here,
    // before the caller's next step.
    AdButton* makeButton(bool loop) {
        GameObject* go = spawn("Ad/AdButton");
        AdButton* b = go ? go->getComponent<AdButton>() : nullptr;
        if (b) b->_LoopShow = loop;
        return b;
    }
    static UITexture* picture(AdButton* b) { return b->_Button.get()->getComponent<UITexture>(); }
    static UIEventListener* listener(AdButton* b) { return b->_Button.get()->getComponent<UIEventListener>(); }
    // Type 0 takes the posters in the listed order. App 101 is the running app itself and must
    // never be advertised; 7 and 9 are the others.
    static json fixedConfig(std::vector<int> posters) {
        return {{"Type", 0},
                {"PosterNum", 3},
                {"PosterList", posters},
                {"GoogleList", json::array()},
                {"ADItemMessages", {entry(101), entry(7), entry(9)}}};
    }
};

// The list 101, 7, 9 starts with the app itself, so 7 is chosen, and the language picks its _en or
// _cn picture.
TEST_F(AdButtonTest, FixedModeShowsTheFirstOtherAppFromTheCacheOrTheServer) {
    struct Case {
        const char* name;
        bool cached;
        LanguageType language;
        const char* picture;
    } cases[] = {
        {"server, English", false, LanguageType::English, "a7_en.png"},
        {"server, Chinese", false, LanguageType::Chinese, "a7_cn.png"},
        {"cache, English", true, LanguageType::English, "a7_en.png"},
    };
    boot();
    serveConfig(fixedConfig({101, 7, 9}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The configuration is shared between buttons. Clearing it makes each case read it again,
        // which the check for exactly one request relies on.
        AdView::ResetShared();
        clearRequests();
        App::GetMgrLanguage()->SetLanguage(c.language);
        // The file must be there before the button spawns. The cached case comes last because its
        // file stays and would spare an earlier English case the request it expects.
        if (c.cached) write(std::string("AD/Texture/") + c.picture, pictureFor(c.picture));
        AdButton* b = makeButton(false);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(until([&] { return picture(b)->mainTexture != nullptr; }));
        EXPECT_EQ(b->chosenApp(), std::optional<int32_t>(7));
        EXPECT_EQ(hits("/ad2/AdConfig.json"), 1);
        EXPECT_EQ(hits(std::string("/ad2/Texture/") + c.picture), c.cached ? 0 : 1);
        // A positive direction means the button is sliding in, which must have begun once the
        // picture is there.
        EXPECT_TRUE(b->_Tween.get()->isPlaying() && b->_Tween.get()->direction() > 0);
        destroy(b->gameObject());
        // Lets the destroyed button go before the next case spawns another.
        step();
    }
}

// A picture stem with a space is requested escaped, as the cache requests it, and found in the
// cache under the same name: the first try shows it, from either place.
TEST_F(AdButtonTest, APictureNameWithASpaceLoadsFromTheServerAndFromTheCache) {
    boot();
    json config = fixedConfig({101, 7, 9});
    // Entry 1 of the list is app 7, the one the button will choose.
    config["ADItemMessages"][1]["TitleButtonTexNameEn"] = "app 7_en";
    serveConfig(config);
    put("/ad2/Texture/app 7_en.png", {200, pictureFor("app 7_en.png")});
    // The server round goes first, while no cached file exists; the same name with its plain space
    // is then used for the file.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        AdView::ResetShared();
        clearRequests();
        if (cached) write("AD/Texture/app 7_en.png", pictureFor("app 7_en.png"));
        AdButton* b = makeButton(false);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(until([&] { return picture(b)->mainTexture != nullptr; }));
        EXPECT_EQ(hits("/ad2/Texture/app 7_en.png"), cached ? 0 : 1);
        destroy(b->gameObject());
        step();
    }
}

// With PosterNum 3 the button must stay empty; with 4 or more it draws from the apps other than
// itself.
TEST_F(AdButtonTest, RandomModeDrawsOtherAppsOnlyAndNeedsFourPosters) {
    boot();
    json items = json::array({entry(101)});
    for (int id = 1; id <= 6; ++id) items.push_back(entry(id));
    items[6]["GoogleAdd"] = "";  // app 6 has no page in this channel: never an icon
    json config = {{"Type", 1},
                   {"PosterNum", 3},
                   {"GoogleMaxNum", INT_MAX},
                   {"PosterList", json::array()},
                   {"GoogleList", json::array()},
                   {"ADItemMessages", items}};

    serveConfig(config);
    AdButton* b = makeButton(false);
    // Waits until the configuration has been read, so that the missing picture below is due to the
    // poster count and not to a slow reply. The extra half second gives a wrong request time to
    // show up.
    ASSERT_TRUE(until([&] { return AdView::Message != nullptr && !b->_NeedLoadConfig; }));
    stepSeconds(0.5);
    EXPECT_EQ(b->chosenApp(), std::nullopt);
    EXPECT_EQ(picture(b)->mainTexture, nullptr);
    for (const std::string& r : requests()) EXPECT_EQ(r.find("/ad2/Texture/"), std::string::npos) << r;

    // Counts beyond the lists are held to the lists' lengths.
    AdView::Message->PosterNum = INT_MAX;
    // The draw is random, so it is repeated; a single run could avoid app 101 by luck.
    for (int run = 0; run < 12; ++run) {
        b->StartShowAd();
        step();
        ASSERT_TRUE(b->chosenApp().has_value());
        EXPECT_NE(*b->chosenApp(), 101);
        // The button shows the first poster of the draw, so the view opened from it can begin with
        // the same app.
        EXPECT_EQ(AdView::RandomPosterList.front(), *b->chosenApp());
        // Seven entries less the app itself leave six, however large PosterNum is. App 6 may be a
        // poster although it may not be an icon.
        EXPECT_EQ(AdView::RandomPosterList.size(), 6u);
        // Works on copies, since sorting the shared icon list would change what a view shows.
        auto posters = AdView::RandomPosterList, icons = AdView::RandomList;
        EXPECT_EQ(std::count(posters.begin(), posters.end(), 101), 0);
        std::sort(icons.begin(), icons.end());
        EXPECT_EQ(icons, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    }
    AdView::Message->PosterNum = 4;
    b->StartShowAd();
    step();
    EXPECT_EQ(AdView::RandomPosterList.size(), 4u);
}

// Follows the loop through a failed first read, a second try that succeeds, and a change of
// picture that needs no third read.
TEST_F(AdButtonTest, TheLoopChangesThePictureAndAsksForTheConfigurationUntilItHasOne) {
    boot();
    put("/ad2/AdConfig.json", {500, "busy"});
    AdButton* b = makeButton(true);
    ASSERT_TRUE(until([&] { return hits("/ad2/AdConfig.json") == 1; }));
    stepSeconds(0.5);
    // The flag stays set after the error reply, and that makes the next cycle ask again.
    EXPECT_TRUE(b->_NeedLoadConfig);
    EXPECT_EQ(AdView::Message, nullptr);
    EXPECT_EQ(picture(b)->mainTexture, nullptr);

    serveConfig(fixedConfig({7, 9}));
    stepSeconds(5.6);  // the next cycle asks again
    ASSERT_TRUE(until([&] { return picture(b)->mainTexture != nullptr; }));
    EXPECT_EQ(hits("/ad2/AdConfig.json"), 2);
    EXPECT_FALSE(b->_NeedLoadConfig);
    UITweenPosition* tween = b->_Tween.get();
    EXPECT_GT(tween->direction(), 0);

    // A cycle later the button slides out, and 0.3 s after that the picture is fetched again
    // from the configuration already read.
    ASSERT_TRUE(until([&] { return tween->direction() < 0; }));
    ASSERT_TRUE(until([&] { return hits("/ad2/Texture/a7_en.png") == 2; }));
    ASSERT_TRUE(until([&] { return tween->direction() > 0; }));
    EXPECT_EQ(hits("/ad2/AdConfig.json"), 2);
}

TEST_F(AdButtonTest, ATapOpensOneViewAndClosingItResumesTheLoop) {
    boot();
    serveConfig(fixedConfig({7, 9, 101}));
    AdButton* b = makeButton(true);
    ASSERT_TRUE(until([&] { return picture(b)->mainTexture != nullptr; }));
    ASSERT_TRUE(b->isShow);

    listener(b)->OnClick();
    listener(b)->OnClick();  // a second tap before the handler is back does nothing
    step();
    auto views = findObjectsOfType<AdView>();
    ASSERT_EQ(views.size(), 1u);
    AdView* view = views.front();
    EXPECT_FALSE(b->isShow);
    EXPECT_EQ(view->_AdButton.get(), b);
    // The first tap takes the click handler off, which is why the second one opened no further
    // view. It is back after about 0.3 seconds.
    EXPECT_EQ(listener(b)->clickCount(), 0u);
    stepSeconds(0.35);
    EXPECT_EQ(listener(b)->clickCount(), 1u);
    auto* gestures = findObjectOfType<GestureController>(true);
    ASSERT_NE(gestures, nullptr);
    // Gestures stay off under the open view; closing it by any route must turn them on again.
    EXPECT_FALSE(gestures->enabled());  // while the view is open

    QuitApp::Find()->OnBack();  // the back key closes the view
    EXPECT_TRUE(b->isShow);
    EXPECT_TRUE(gestures->enabled());
    // This has to come before the step, after which the view is gone and the pointer no longer
    // valid.
    view->Close();  // a second close of the same view changes nothing
    step();
    EXPECT_TRUE(findObjectsOfType<AdView>().empty());
    EXPECT_TRUE(b->isShow);
}

TEST_F(AdButtonTest, NoViewOpensWithoutNetworkOrConfiguration) {
    boot();
    serveConfig(fixedConfig({7}));
    AdButton* b = makeButton(false);
    ASSERT_TRUE(until([&] { return picture(b)->mainTexture != nullptr; }));
    struct Case {
        const char* name;
        bool reachable;
        bool configuration;
    } cases[] = {{"no network", false, true}, {"no configuration", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Web::forceReachable(c.reachable);
        // Message is shared, so it is kept here and put back after the tap for the checks that
        // follow.
        auto kept = AdView::Message;
        if (!c.configuration) AdView::Message.reset();
        listener(b)->OnClick();
        step();
        EXPECT_TRUE(findObjectsOfType<AdView>().empty());
        stepSeconds(0.35);
        // A refused tap also takes the handler off for a moment; it must return, or the button
        // would stay dead.
        EXPECT_EQ(listener(b)->clickCount(), 1u);
        AdView::Message = kept;
    }
    // Without network the next show removes the button.
    Web::forceReachable(false);
    // A weak reference can be asked after the object is gone, where a plain pointer would dangle.
    Weak<GameObject> go(b->gameObject());
    b->StartShowAd();
    step();
    EXPECT_EQ(go.get(), nullptr);
}

class AdViewTest : public AdViewsTest {
protected:
    // Fills in by hand the shared state that the button normally provides, the configuration and
    // the picture address, and then spawns the view. Until the next step a test can still change
    // AdView::Message. The configuration must be one that parse() accepts, since its result is
    // used unchecked.
    AdView* open(const json& config) {
        serveConfig(config);
        AdView::Message = std::make_shared<AdMessage>(*AdMessage::parse(config.dump(), "test"));
        AdView::AdUrlRoot = base + "/ad2/";
        GameObject* go = spawn(AdView::kTemplate);
        return go ? go->getComponent<AdView>() : nullptr;
    }
    // Entry 0 is the app itself and entries 1 to 9 match their ids, so a list may name any of
    // these; other ids have no entry.
    static json config(std::vector<int> posters, std::vector<int> icons, int posterNum = 3) {
        json items = json::array({entry(101)});
        for (int id = 1; id <= 9; ++id) items.push_back(entry(id));
        return {{"Type", 0},
                {"PosterNum", posterNum},
                {"PosterList", posters},
                {"GoogleList", icons},
                {"ADItemMessages", items}};
    }
    // Returns app and x position of each poster in the carousel's order, and checks on the way
    // that all stand at the same height. Call it after the posters have been built.
    static std::vector<std::pair<int, float>> posters(AdView* v) {
        std::vector<std::pair<int, float>> out;
        for (auto& w : v->_Carousel.get()->_PosterLists) {
            GameObject* go = w.get();
            EXPECT_FLOAT_EQ(go->transform().localPosition().y, -145);
            out.emplace_back(go->getComponent<AdPoster>()->_AdMessage->AppID, go->transform().localPosition().x);
        }
        return out;
    }
};

// The slots fill from the centre outwards: first 0, then -570, then 570. In the first case 101 is
// dropped; in the second PosterNum 3 leaves out the 7. In the third, 99 uses up the left slot
// without a poster, so 5 stands on the right.
TEST_F(AdViewTest, PostersDropTheOwnAppAndTheSpareAndStandAroundTheCentre) {
    using P = std::vector<std::pair<int, float>>;
    struct Case {
        std::vector<int> list;
        P expected;
    } cases[] = {
        {{101, 4, 5, 6}, P{{4, 0}, {5, -570}, {6, 570}}},
        {{4, 5, 6, 7}, P{{4, 0}, {5, -570}, {6, 570}}},
        {{4, 99, 5}, P{{4, 0}, {5, 570}}},  // an id without an entry still takes its slot
    };
    boot();
    for (const Case& c : cases) {
        AdView* v = open(config(c.list, {}));
        ASSERT_NE(v, nullptr);
        stepSeconds(0.5);
        EXPECT_EQ(posters(v), c.expected);
        v->Close();
        step();
    }
}

TEST_F(AdViewTest, RandomModeShowsTheButtonsLastDraw) {
    boot();
    json c = config({1, 2, 3}, {1, 2, 3}, 4);
    c["Type"] = 1;
    // Both draws differ from the lists in the configuration, so a view that read those instead
    // would show 1, 2, 3.
    AdView::RandomPosterList = {6, 5, 4, 3};
    AdView::RandomList = {9, 8};
    AdView* v = open(c);
    ASSERT_NE(v, nullptr);
    stepSeconds(0.6);
    std::vector<int> posterApps, iconApps;
    for (auto& [app, x] : posters(v)) posterApps.push_back(app);
    for (AdItem* cell : v->_MoveView.get()->getComponentsInChildren<AdItem>(true))
        iconApps.push_back(cell->_AdMessage->AppID);
    EXPECT_EQ(posterApps, (std::vector<int>{6, 5, 4, 3}));
    EXPECT_EQ(iconApps, (std::vector<int>{9, 8}));
}

// Eight ids less the app itself make seven cells, one more than a row holds.
TEST_F(AdViewTest, IconsFillRowsOfSixAndAShortGridStillReachesTheBottomOfItsWindow) {
    boot();
    AdView* v = open(config({}, {1, 2, 101, 3, 4, 5, 6, 7}));
    ASSERT_NE(v, nullptr);
    stepSeconds(0.6);
    auto cells = v->_MoveView.get()->getComponentsInChildren<AdItem>(true);
    ASSERT_EQ(cells.size(), 7u);
    // Six side by side, the seventh under the first.
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(cells[i]->transform().localPosition().y, cells[0]->transform().localPosition().y);
        EXPECT_GT(cells[i]->transform().localPosition().x, cells[i - 1]->transform().localPosition().x);
    }
    EXPECT_EQ(cells[6]->transform().localPosition().x, cells[0]->transform().localPosition().x);
    EXPECT_LT(cells[6]->transform().localPosition().y, cells[0]->transform().localPosition().y);
    EXPECT_EQ(cells[6]->_AdMessage->AppID, 7);
    // Two rows fill less than the window; the content still reaches down to its bottom edge.
    const Rect window = v->_MovePanel.get()->clipRect;
    const Rect content = v->_ScrollView.get()->contentBounds();
    // The y of a rectangle is its lower edge, with y pointing up, so the content must end at or
    // below the window's edge; one unit is allowed for rounding.
    EXPECT_LE(content.y, window.y + 1) << "content ends at " << content.y << ", the window at " << window.y;
    ASSERT_TRUE(until([&] { return cells[6]->iconTexture()->mainTexture != nullptr; }));
    EXPECT_EQ(cells[6]->_IconName.get()->text, "App 7");
    EXPECT_EQ(cells[6]->iconTexture()->width, 100);
    EXPECT_NE(cells[6]->getComponent<BoxCollider>(), nullptr);
}

TEST_F(AdViewTest, APictureThatNeverArrivesIsAskedForFourTimesAndItsCellStaysDead) {
    struct Case {
        const char* name;
        test::Reply reply;
    } cases[] = {{"not found", {404, "no"}}, {"not a picture", {200, "<html>oops</html>"}}};
    boot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRequests();
        AdView* v = open(config({}, {3}));
        // Set before the step, so that all four tries get the bad reply. A 200 with a body that is
        // no picture counts as a failed try just like a 404.
        put("/ad2/Texture/a3_icon.png", c.reply);
        ASSERT_NE(v, nullptr);
        step();
        AdItem* cell = v->_MoveView.get()->getComponentInChildren<AdItem>(true);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(until([&] { return cell->_RetryCount >= 4; }));
        // Time for a fifth request to show itself; the count must stay at four.
        stepSeconds(0.3);
        EXPECT_EQ(hits("/ad2/Texture/a3_icon.png"), 4);
        EXPECT_NE(cell->_Loading.get(), nullptr);
        // The loading mark is still there, and as long as it is, a tap opens no store page.
        cell->OnIconClick();
        EXPECT_TRUE(opened.empty());
        v->Close();
        step();
    }
}

// Without the kid lock the tap opens the channel's page at once. With it, as in the Amazon case,
// the tap opens nothing and shows the lock view; amazon/3 is opened after Pass().
TEST_F(AdViewTest, AStoreTapFollowsTheChannelAndTheKidLock) {
    struct Case {
        ExportType channel;
        bool kidLock;
        std::vector<std::string> atOnce;
        bool lock;
        std::vector<std::string> afterLock;
    } cases[] = {
        {ExportType::GooglePaid, false, {"https://store.example/google/3"}, false, {}},
        {ExportType::AmazonPaid, true, {}, true, {"https://store.example/amazon/3"}},
        {ExportType::HuaWeiPaid, false, {"https://store.example/huawei/3"}, false, {}},
        {ExportType::ApplePay, true, {}, true, {"https://store.example/apple/3"}},
    };
    boot();
    App* app = App::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.channel));
        app->_ExportType = c.channel;
        app->_UseKidLock = c.kidLock;
        opened.clear();
        AdView* v = open(config({}, {3}));
        // The configuration fills just the Google list. The other channels' lists are set before
        // the step in which the view builds its cells, or it would have no icon to tap.
        AdView::Message->AmazonList = AdView::Message->HuaWeiList = AdView::Message->AppleList = {3};
        step();
        AdItem* cell = v->_MoveView.get()->getComponentInChildren<AdItem>(true);
        ASSERT_NE(cell, nullptr);
        // A cell does not react while it is loading, so the tap has to wait for the picture.
        ASSERT_TRUE(until([&] { return cell->_Loading.get() == nullptr; }));
        cell->gameObject()->getComponent<UIEventListener>()->OnClick();
        EXPECT_EQ(opened, c.atOnce);
        NumLockView* lock = findObjectOfType<NumLockView>();
        EXPECT_EQ(lock != nullptr, c.lock);
        if (lock) {
            lock->Pass();
            EXPECT_EQ(opened, c.afterLock);
            // A lock view left behind would be found by the next case, which may expect none.
            destroy(lock->gameObject());
        }
        v->Close();
        step();
    }
}

}  // namespace
