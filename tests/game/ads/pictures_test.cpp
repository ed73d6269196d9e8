// The pictures of the ad views: only a picture that arrived whole is shown, whether it comes
// from the server or from the cache, and a damaged cached one is dropped and fetched again.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_config.h"
#include "game/ads/ad_picture.h"
#include "game/ads/ad_view.h"
#include "game/ads/poster_move.h"
#include "game/core/app.h"
#include "tests/game/ads/views_fixture.h"
#include "tests/support/pictures.h"

using namespace dt;
using namespace std::chrono_literals;
using nlohmann::json;
using test::Reply;

namespace {

class PictureLoadTest : public test::AdServerTest {
protected:
    std::shared_ptr<ads::Picture> load(const std::string& name) {
        MgrData* d = data();
        auto out = std::make_shared<ads::Picture>();
        d->startRoutine(ads::LoadPicture(Weak<Object>(d), "AD/Texture/", base + "/ad2/", name, out));
        EXPECT_TRUE(waitUntil([&] { return out->ok || !out->error.empty(); }, 5000ms)) << name;
        return out;
    }
    // Loads the picture as a view does, and shows it on a widget of its own.
    bool loadAndShow(const std::string& name) {
        auto picture = load(name);
        auto* widget = GameObject::create("picture")->addComponent<UITexture>();
        return picture->ok && ads::ShowPicture(widget, *picture) && widget->mainTexture;
    }
};

TEST_F(PictureLoadTest, OnlyAPictureThatArrivedWholeIsShown) {
    const std::string jpeg = test::makeJpeg(64, 48), png = test::makePng(40, 40);
    struct Case {
        const char* what;
        const char* name;
        Reply reply;
        bool shown;
        std::string error;  // of a picture refused by its content
    };
    const std::vector<Case> cases = {
        {"a poster that ends early without a length", "p1.jpg", Reply::cutShort(jpeg), false, "a cut-off JPEG picture"},
        {"the server's copy of a poster cut in half", "p2.jpg", Reply{200, jpeg.substr(0, jpeg.size() / 2)}, false,
         "a cut-off JPEG picture"},
        {"an icon that ends early without a length", "i1.png", Reply::cutShort(png), false, "a cut-off PNG picture"},
        {"a poster shorter than its length", "p3.jpg", Reply::truncated(jpeg), false, ""},
        {"a whole poster", "p4.jpg", Reply{200, jpeg}, true, ""},
        {"a whole icon", "i2.png", Reply{200, png}, true, ""},
    };
    for (const Case& c : cases) put(std::string("/ad2/Texture/") + c.name, c.reply);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto picture = load(c.name);
        EXPECT_EQ(picture->ok, c.shown) << picture->error;
        EXPECT_EQ(picture->bytes.empty(), !c.shown);
        if (!c.error.empty()) {
            EXPECT_EQ(picture->error, c.error);
        }
    }
}

TEST_F(PictureLoadTest, ADamagedCachedPictureIsDroppedAndFetchedAgain) {
    serveAd({item(7, 1, "a")});
    // Pictures of real sizes, so that half of each file still carries its header.
    const std::map<std::string, std::string> served = {{"a_big.jpg", test::makeJpeg(556, 268)},
                                                       {"a_icon.png", test::makePng(100, 100)},
                                                       {"a_en.png", pictureFor("a_en.png")}};
    for (const auto& [name, bytes] : served) put("/ad2/Texture/" + name, {200, bytes});
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(settle());
    // Cut short on disk, or whole but unreadable to the decoder.
    auto cut = [&](const std::string& rel) {
        std::filesystem::resize_file(dataDir / rel, std::filesystem::file_size(dataDir / rel) / 2);
    };
    cut("AD/Texture/a_big.jpg");
    cut("AD/Texture/a_icon.png");
    std::string garbled = test::makePng(8, 8);  // whole chunks, but the pixel data is noise
    for (size_t i = 45; i < garbled.size() - 16; ++i) garbled[i] = static_cast<char>(garbled[i] * 7 + 3);
    write("AD/Texture/a_en.png", garbled);

    for (const auto& [name, bytes] : served) {
        SCOPED_TRACE(name);
        const std::string rel = "AD/Texture/" + name;
        const int asked = hits("/ad2/Texture/" + name);
        // A view asks at most a few times; the first answer is the damaged file's refusal (or a
        // failed decode), the next the server's whole picture.
        bool shown = loadAndShow(name);
        if (!shown) shown = loadAndShow(name);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(files().count(rel)) << "the damaged file stays";
        EXPECT_EQ(hits("/ad2/Texture/" + name), asked + 1);
    }

    // The next refresh fetches them again, whole.
    App::GetMgrData()->StartCacheAd();
    ASSERT_TRUE(settle());
    for (const auto& [name, bytes] : served) EXPECT_EQ(read("AD/Texture/" + name), bytes) << name;
}

class CutPosterTest : public AdViewsTest {};

TEST_F(CutPosterTest, ACutPosterKeepsItsPlaceholderInTheMoreAppsView) {
    boot();
    const json config = {{"Type", 0},
                         {"PosterNum", 3},
                         {"PosterList", {3, 4}},
                         {"GoogleList", json::array()},
                         {"ADItemMessages", {entry(3), entry(4)}}};
    serveConfig(config);
    put("/ad2/Texture/a3_big.jpg", Reply::cutShort(test::makeJpeg(556, 268)));
    AdView::Message = std::make_shared<AdMessage>(*AdMessage::parse(config.dump(), "test"));
    AdView::AdUrlRoot = base + "/ad2/";
    ASSERT_NE(spawn(AdView::kTemplate), nullptr);
    stepSeconds(0.3);
    auto* view = findObjectOfType<AdView>();
    ASSERT_NE(view, nullptr);
    auto& posters = view->_Carousel.get()->_PosterLists;
    ASSERT_EQ(posters.size(), 2u);
    AdPoster* cut = posters[0].get()->getComponent<AdPoster>();
    AdPoster* whole = posters[1].get()->getComponent<AdPoster>();
    ASSERT_TRUE(until([&] { return cut->_RetryCount >= 4 && !whole->_Loading.get(); }));
    stepSeconds(0.2);
    EXPECT_EQ(cut->posterTexture()->mainTexture, nullptr) << "a cut-off poster is shown";
    EXPECT_NE(cut->_Empty.get(), nullptr);
    EXPECT_EQ(hits("/ad2/Texture/a3_big.jpg"), 4);
    EXPECT_NE(whole->posterTexture()->mainTexture, nullptr);
}

}  // namespace
