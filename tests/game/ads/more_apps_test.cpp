// The more-apps view as a parent meets it: opened from the title screen's ad button with a tap,
// on the screens of phones, tablets and desktops, scrolled and swiped with a finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/find.h"
#include "engine/render/render.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_view.h"
#include "game/ads/poster_move.h"
#include "game/core/app.h"
#include "game/menus/num_lock_view.h"
#include "tests/game/ads/views_fixture.h"

using namespace dt;
using nlohmann::json;

namespace {

// Names as long as real ones get, and short ones.
const char* const kEnglish[] = {"Dino Puzzle Adventure Deluxe",  "Ocean Friends",
                                "Little Train Builder Workshop", "Farm",
                                "Space Rocket Explorer Kids",    "Zoo Vet"};
const char* const kChinese[] = {"恐龙拼图大冒险豪华版", "海洋朋友", "小火车建造工作室", "农场",
                                "太空火箭探险家",       "动物医生"};

// Eighteen apps in the grid (three rows), four posters.
json manyApps() {
    json items = json::array({entry(101)});
    std::vector<int> icons;
    for (int id = 1; id <= 18; ++id) {
        json e = entry(id);
        e["IconEnglishName"] = kEnglish[(id - 1) % 6];
        e["IconChineseName"] = kChinese[(id - 1) % 6];
        items.push_back(e);
        icons.push_back(id);
    }
    return {{"Type", 0},           {"PosterNum", 4},     {"PosterList", {101, 2, 3, 4, 5}},
            {"GoogleList", icons}, {"AppleList", icons}, {"ADItemMessages", items}};
}

bool inside(const Rect& r, const Rect& outer, float slack = 0.5f) {
    return r.x >= outer.x - slack && r.y >= outer.y - slack && r.x + r.w <= outer.x + outer.w + slack &&
           r.y + r.h <= outer.y + outer.h + slack;
}

std::string str(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
           std::to_string(r.h) + ")";
}

class MoreAppsTest : public AdScenarioTest {
protected:
    static std::vector<AdItem*> cells(AdView* v) { return v->_MoveView.get()->getComponentsInChildren<AdItem>(true); }
    static std::vector<AdPoster*> posters(AdView* v) {
        return v->_PosterMove.get()->getComponentsInChildren<AdPoster>(true);
    }
    // The poster standing in the middle of the strip (null while the strip slides).
    static AdPoster* middlePoster(AdView* v) {
        for (AdPoster* p : posters(v))
            if (std::fabs(p->transform().localPosition().x) < 1) return p;
        return nullptr;
    }
    static UIWidget* widget(AdView* v, const char* path) {
        Transform* t = v->transform().find(path);
        return t ? t->gameObject().getComponent<UIWidget>() : nullptr;
    }
    // Drags the grid up by more than its height and lets go. The finger goes down in the middle
    // of the window's width, which falls between two columns of cells.
    void scrollToTheEnd(AdView* v, int screenHeight) {
        const Rect window = onScreen(v->_MovePanel.get());
        const Vec2 from{window.x + window.w / 2, window.y + 10};
        fingers().drag(from, {from.x, static_cast<float>(screenHeight) * 2}, 30);
        step(40);
    }
};

struct ScreenCase {
    int w, h;
    LanguageType language;
};

class MoreAppsFitTest : public MoreAppsTest, public ::testing::WithParamInterface<ScreenCase> {};

}  // namespace

TEST_P(MoreAppsFitTest, TheViewFitsTheScreenAndTheWholeGridScrollsIntoItsWindow) {
    const ScreenCase s = GetParam();
    language = s.language;
    serveConfig(manyApps());
    AdView* v = openView(s.w, s.h);
    ASSERT_NE(v, nullptr);
    const float unit = pixelsPerUnit();
    const Rect screen{0, 0, static_cast<float>(s.w), static_cast<float>(s.h)};

    // The title bar runs along the top edge and carries the view's name in the game's language.
    UIWidget* bar = widget(v, "Top/TitleBar");
    ASSERT_NE(bar, nullptr);
    const Rect barRect = onScreen(bar);
    EXPECT_GE(barRect.y + barRect.h, s.h - 0.5f);
    std::vector<UILabel*> titles;
    for (UILabel* l : bar->gameObject()->getComponentsInChildren<UILabel>())
        if (!l->text.empty()) titles.push_back(l);
    ASSERT_EQ(titles.size(), 1u);
    const bool chineseText = std::any_of(titles[0]->text.begin(), titles[0]->text.end(),
                                         [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_EQ(chineseText, s.language == LanguageType::Chinese) << titles[0]->text;
    EXPECT_TRUE(inside(onScreen(titles[0]), barRect)) << str(onScreen(titles[0]));

    // The close button sits at the right end of the bar.
    const Rect close = onScreen(v->_Close.get()->getComponent<UIWidget>());
    EXPECT_TRUE(inside(close, barRect)) << str(close) << " in " << str(barRect);
    EXPECT_LT(s.w - (close.x + close.w), 64 * unit) << str(close);
    EXPECT_FALSE(close.overlaps(onScreen(titles[0])));

    // The posters stand below the bar, and the grid's window below the posters reaches the
    // bottom of the screen across its whole width.
    const Rect window = onScreen(v->_MovePanel.get());
    for (AdPoster* p : posters(v)) {
        const Rect r = onScreen(p->posterTexture());
        EXPECT_LE(r.y + r.h, barRect.y + 0.5f) << str(r);
        EXPECT_GE(r.y, window.y + window.h - 0.5f) << str(r) << " over the window " << str(window);
    }
    EXPECT_LE(window.y, 0.5f);
    EXPECT_LE(window.x, 0.5f);
    EXPECT_GE(window.x + window.w, s.w - 0.5f);

    // Every name fits its cell: it prints no wider than the cell and never into its neighbour;
    // a short name stays whole.
    std::vector<AdItem*> grid = cells(v);
    ASSERT_EQ(grid.size(), 18u);
    const float cellWidth = v->_IconSpace.x * unit;
    for (size_t i = 0; i < grid.size(); ++i) {
        const Rect name = onScreen(grid[i]->_IconName.get());
        SCOPED_TRACE(grid[i]->_IconName.get()->text);
        EXPECT_FALSE(grid[i]->_IconName.get()->text.empty());
        EXPECT_LE(name.w, cellWidth);
        if (i % 6 != 5) {
            EXPECT_LT(name.x + name.w, onScreen(grid[i + 1]->_IconName.get()).x);
        }
    }
    EXPECT_EQ(grid[3]->_IconName.get()->text, s.language == LanguageType::Chinese ? "农场" : "Farm");

    // Dragged up as far as it goes, the grid shows its last row whole inside the window, and the
    // first row runs out at the window's top (clipped there, never over the posters).
    scrollToTheEnd(v, s.h);
    const Rect first = onScreen(grid[0]->iconTexture());
    EXPECT_GT(first.y + first.h, window.y + window.h) << "the drag scrolled nothing";
    for (size_t i = 12; i < grid.size(); ++i) {
        for (UIWidget* w :
             {static_cast<UIWidget*>(grid[i]->iconTexture()), static_cast<UIWidget*>(grid[i]->_IconName.get())}) {
            const Rect r = onScreen(w);
            EXPECT_TRUE(inside(r, window) && inside(r, screen)) << i << ": " << str(r) << " in " << str(window);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, MoreAppsFitTest,
                         ::testing::Values(ScreenCase{1280, 720, LanguageType::English},
                                           ScreenCase{1920, 1080, LanguageType::Chinese},
                                           ScreenCase{2400, 1080, LanguageType::English},
                                           ScreenCase{1024, 768, LanguageType::Chinese},
                                           ScreenCase{640, 360, LanguageType::English}),
                         [](const ::testing::TestParamInfo<ScreenCase>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

namespace {
class MoreAppsPictureTest : public MoreAppsTest {
protected:
    MoreAppsPictureTest() { drawFrames = true; }  // these tests read the picture
};
}  // namespace

TEST_F(MoreAppsPictureTest, ThePostersShowUndimmedAndTheGridNeverDrawsOverThem) {
    serveConfig(manyApps());
    AdView* v = openView(640, 360);
    ASSERT_NE(v, nullptr);
    // Every served poster is one flat grey; the middle one must show exactly that, both before
    // and after the grid is dragged up under the strip.
    const Color grey{0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 1};
    auto wrongPixels = [&] {
        AdPoster* p = middlePoster(v);
        EXPECT_NE(p, nullptr);
        if (!p) return -1;
        const Rect r = onScreen(p->posterTexture());
        const FrameImage frame = *RenderSystem::get()->lastFrame();
        int wrong = 0;
        for (float y = r.y + 3; y < r.y + r.h - 3; y += 4)
            for (float x = r.x + 3; x < r.x + r.w - 3; x += 4) {
                const Color c = frame.pixel(static_cast<int>(x), static_cast<int>(y));
                if (std::fabs(c.r - grey.r) > 0.05f || std::fabs(c.g - grey.g) > 0.05f ||
                    std::fabs(c.b - grey.b) > 0.05f)
                    ++wrong;
            }
        return wrong;
    };
    EXPECT_EQ(wrongPixels(), 0);
    scrollToTheEnd(v, 360);
    EXPECT_EQ(wrongPixels(), 0);
}

TEST_F(MoreAppsTest, APosterTapOpensItsPageBehindTheLockAndASwipeSlidesTheStrip) {
    serveConfig(manyApps());
    AdView* v = openView(640, 360);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(posters(v).size(), 4u);
    // Posters 2, 3, 4, 5 stand at the middle, left, right and far left.
    struct Swipe {
        const char* name;
        float dx;   // pixels a frame, four frames
        int comes;  // the app that then stands in the middle
    } swipes[] = {{"to the left", -50, 4}, {"to the right", 50, 2}};
    for (const Swipe& sw : swipes) {
        SCOPED_TRACE(sw.name);
        AdPoster* mid = middlePoster(v);
        ASSERT_NE(mid, nullptr);
        const Vec2 at = screenOf(mid->gameObject());
        fingers().drag(at, {at.x + 4 * sw.dx, at.y}, 4);
        stepSeconds(1.5);
        AdPoster* now = middlePoster(v);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->_AdMessage->AppID, sw.comes);
        EXPECT_EQ(findObjectOfType<NumLockView>(), nullptr) << "a swipe is no tap";
    }
    EXPECT_TRUE(opened.empty());

    AdPoster* mid = middlePoster(v);
    ASSERT_NE(mid, nullptr);
    const int app = mid->_AdMessage->AppID;
    tap(mid->gameObject());
    ASSERT_NE(findObjectOfType<NumLockView>(), nullptr) << "the store page stands behind the number lock";
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(solveLock());
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/google/" + std::to_string(app)});
}

TEST_F(MoreAppsTest, OnApplesChannelAnIconOpensItsAppleAddressOrAsksNoSumWithoutOne) {
    App::Overrides().exportType = ExportType::ApplePay;
    json config = manyApps();
    config["ADItemMessages"][4]["AppleAdd"] = "";  // app 4
    serveConfig(config);
    AdView* v = openView(640, 360);
    ASSERT_NE(v, nullptr);
    std::vector<AdItem*> grid = cells(v);
    ASSERT_GE(grid.size(), 4u);
    struct Case {
        size_t cell;
        bool lock;
        std::vector<std::string> opens;
    } cases[] = {{2, true, {"https://store.example/apple/3"}}, {3, false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(grid[c.cell]->_AdMessage->AppID);
        opened.clear();
        tap(grid[c.cell]->gameObject());
        EXPECT_EQ(findObjectOfType<NumLockView>() != nullptr, c.lock);
        if (c.lock) {
            ASSERT_TRUE(solveLock());
        }
        stepSeconds(0.5);
        EXPECT_EQ(opened, c.opens);
    }
}
