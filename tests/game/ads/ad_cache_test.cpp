// The ad cache against a real HTTP server on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "engine/core/prefs.h"
#include "engine/net/web.h"
#include "game/ads/ad_picture.h"
#include "game/core/app.h"
#include "game/core/mgr_language.h"
#include "tests/support/ad_server.h"
#include "tests/support/picture_bombs.h"
#include "tests/support/pictures.h"

using namespace dt;
using namespace std::chrono_literals;
using nlohmann::json;
using Kind = MgrData::AdCacheKind;
using test::Reply;

namespace {

// Fixture for the ad cache tests. The helpers below look at the data folder, the stored
// missing-picture lists and the server's request log, so a test judges a refresh by what it left
// behind. The usual pattern is to set the server's replies, call data() to bring up the manager,
// then settle() before checking anything.
class AdCacheTest : public test::AdServerTest {
protected:
    // Every file under the data folder must be a cached configuration, a picture directly in
    // one of the Texture folders, or the stored settings.
    void expectOnlyCacheFiles(const std::set<std::string>& placedByTest = {}) {
        for (const std::string& f : files()) {
            // The search offsets are the lengths of the folder prefixes: "AD/Texture/" has 11
            // characters and "AIAD/Texture/" has 13. So "AD/Texture/a.png" passes, while
            // "AD/Texture/x/a.png" has another slash after position 11 and fails.
            const bool ok = placedByTest.count(f) || f == "prefs.json" || f == "AD/AdConfig.json" ||
                            f == "AIAD/AdTopConfig.json" ||
                            (f.starts_with("AD/Texture/") && f.find('/', 11) == std::string::npos) ||
                            (f.starts_with("AIAD/Texture/") && f.find('/', 13) == std::string::npos);
            EXPECT_TRUE(ok) << "unexpected file " << f;
            // A name such as "AD/Texture/a.png.tmp" satisfies the folder rule above, so temporary
            // files need a check of their own.
            EXPECT_EQ(f.find(".tmp"), std::string::npos) << "left-over temporary file " << f;
        }
    }
    // Reads the stored text directly instead of asking MgrData, so a test sees exactly what was
    // persisted. Each recorded name is followed by '|', and a list without names is the empty
    // string.
    std::string missing(Kind k) {
        return Prefs::getString(k == Kind::AD ? "ADMissingTexturePathCollection" : "AIADMissingTexturePathCollection");
    }
    // Returns picture names in the order the server was asked for them, with repeats kept, so a
    // comparison with a list checks order and count as well as names.
    std::vector<std::string> adPictureRequests() {
        std::vector<std::string> out;
        for (auto& r : requests())
            if (r.starts_with("/ad2/Texture/")) out.push_back(r.substr(13));
        // Holds names without the 13 characters of "/ad2/Texture/"; a query part stays in the
        // name, as in "pic?t=42.png".
        return out;
    }
};

TEST_F(AdCacheTest, FirstStartCachesBothFeedsFromTheFirstFrame) {
    // The arguments of item are id, version and picture stem, then the icon flag and the poster
    // flag. Entry a therefore asks for a_icon.png alone, while b uses the defaults and has title,
    // icon and poster.
    const std::string ad = serveAd({item(7, 1, "a", true, false), item(8, 2, "b")});
    // The arguments of serveTop are the type, the fixed list, the smart list and the units.
    const std::string top = serveTop(1, {5, 6}, {9}, {unit(5, 1, "five"), unit(6, 1, "six"), unit(9, 1, "nine")});
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(settle());

    // The cached copies are the server's bytes; the first refresh compares the server's copy
    // with itself, so every flagged picture is fetched, in entry order: title, icon, poster.
    EXPECT_EQ(read("AD/AdConfig.json"), ad);
    EXPECT_EQ(read("AIAD/AdTopConfig.json"), top);
    EXPECT_EQ(adPictureRequests(), (std::vector<std::string>{"a_icon.png", "b_en.png", "b_icon.png", "b_big.jpg"}));
    for (const char* n : {"a_icon.png", "b_en.png", "b_icon.png", "b_big.jpg"})
        EXPECT_EQ(read(std::string("AD/Texture/") + n), pictureFor(n)) << n;
    // Type 1 of the top feed takes the Fixed list: 9 of the Smart list is not cached.
    EXPECT_EQ(read("AIAD/Texture/five.png"), pictureFor("five.png"));
    EXPECT_EQ(read("AIAD/Texture/six.png"), pictureFor("six.png"));
    EXPECT_EQ(hits("/adtop/Texture/nine.png"), 0);
    EXPECT_FALSE(files().count("AD/Texture/a_en.png"));  // a has no poster flag
    EXPECT_EQ(missing(Kind::AD), "");
    EXPECT_EQ(missing(Kind::AIAD), "");
    expectOnlyCacheFiles();

    auto lines = log->all();
    // Gives the position of the first log line equal to s, or the number of lines if there is
    // none. Comparing with n therefore tests that a line was logged, and comparing two positions
    // tests that the first line was logged and came earlier.
    auto at = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) - lines.begin(); };
    const long n = static_cast<long>(lines.size());
    EXPECT_LT(at("-------------------------------------------LoadAdTextureComplete:开始缓存"), n);
    EXPECT_LT(at("AD服务器地址：" + base + "/ad2/"), n);
    EXPECT_LT(at("AD/Texture文件夹不存在，需要创建新的文件夹"), at("AD/AdConfig 不存在，需要创建新的文件"));
    EXPECT_LT(at("AD/AdConfig 不存在，需要创建新的文件"), at(" AD Local config"));
    EXPECT_LT(at("[补充下载]_btnTexName : " + dataDir.string() + "/AD/Texture/b_en.png"), n);
    // The 4 is a's icon plus b's title, icon and poster, the same four names as in the request
    // list above.
    EXPECT_LT(at("需要下载的文件数量：4"), at("3/4"));
    EXPECT_LT(at("缓存路径：" + dataDir.string() + "/AD/Texture/b_big.jpg"), n);
    EXPECT_LT(at("AIAD 本地文件存在，需要对比版本号！"), at("_unitList : 2"));
    EXPECT_LT(at("该路径：" + dataDir.string() + "/AIAD/Texture/five.png  是否存在：False"),
              at("AIAD覆盖/新增下载five.png"));
    EXPECT_LT(at("AIAD Download count : 2"), n);
    EXPECT_TRUE(log->contains("---------------------------------------------------LoadAiAdTextureComplete耗时:"));
    EXPECT_TRUE(log->texts(LogLevel::Error).empty());
}

// Covers the three outcomes of comparing a server entry with the cached one: a higher version
// fetches all its pictures, an equal version fetches just those absent from disk, and an equal
// version with all files present fetches nothing.
TEST_F(AdCacheTest, VersionsDecideWhatIsFetchedAgain) {
    serveAd({item(7, 1, "a"), item(8, 1, "b"), item(9, 1, "c")});
    // Type 0 selects the smart list, so 5 and 6 are passed as the third argument here.
    serveTop(0, {}, {5, 6}, {unit(5, 1, "five"), unit(6, 1, "six")});
    MgrData* d = data();
    ASSERT_TRUE(settle());
    // Drops the first refresh's requests, so the lists and hit counts below belong to the second
    // refresh alone.
    clearRequests();

    // a: newer on the server -> all its pictures again though on disk. b: same version, poster
    // deleted -> only the poster. c: same version, all there -> nothing. Top: five newer.
    serveAd({item(7, 2, "a"), item(8, 1, "b"), item(9, 1, "c")});
    std::filesystem::remove(dataDir / "AD/Texture/b_big.jpg");
    // Unit five goes from version 1 to 3 and six stays at 1, so five.png is fetched once more and
    // six.png is not requested.
    serveTop(0, {}, {5, 6}, {unit(5, 3, "five"), unit(6, 1, "six")});
    d->StartCacheAd();
    d->StartCacheAiAd();
    ASSERT_TRUE(settle());
    // For an entry with a newer version the icon is requested before the title, although the log
    // line checked next names the title first. Entries that merely lack files go title, icon,
    // poster, as the first test shows.
    EXPECT_EQ(adPictureRequests(), (std::vector<std::string>{"a_icon.png", "a_en.png", "a_big.jpg", "b_big.jpg"}));
    EXPECT_TRUE(log->contains("[覆盖下载]a_en.png|a_icon.png|a_big.jpg"));
    EXPECT_TRUE(log->contains("server/local 2 : 1"));
    EXPECT_TRUE(log->contains("[补充下载]_bigAdTexName : " + dataDir.string() + "/AD/Texture/b_big.jpg"));
    EXPECT_EQ(hits("/adtop/Texture/five.png"), 1);
    EXPECT_EQ(hits("/adtop/Texture/six.png"), 0);
    EXPECT_TRUE(log->contains("该路径：" + dataDir.string() + "/AIAD/Texture/six.png  是否存在：True"));
    EXPECT_TRUE(files().count("AD/Texture/b_big.jpg"));
}

// Checks how the top feed picks its icons: the application's own entry holds the lists, the
// channel picks the Google or Amazon group, and Type picks smart or fixed within it.
TEST_F(AdCacheTest, TopFeedListsFollowTypeChannelAndOwnEntry) {
    struct Case {
        const char* name;
        ExportType channel;
        int type;
        bool ownEntry;
        std::vector<std::string> fetched;
    };
    // The cases share one set of lists: Google fixed {5, 6}, Google smart {9} and Amazon fixed
    // {6}. A Type of -3 still gives five and six, because any value other than 0 means the fixed
    // list.
    const std::vector<Case> cases = {
        {"smart list when Type is 0", ExportType::GoogleFree, 0, true, {"nine.png"}},
        {"fixed list otherwise", ExportType::GoogleFree, -3, true, {"five.png", "six.png"}},
        {"Amazon group", ExportType::AmazonFree, 1, true, {"six.png"}},
        {"no own entry", ExportType::GoogleFree, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before data(), because the refresh starts from the first frame and chooses its list
        // by channel.
        App::Overrides().exportType = c.channel;
        // Id 101 is the one looked up as the application's own entry. With 102 the same lists are
        // in the feed but belong to another entry, so nothing is fetched.
        json own = unit(c.ownEntry ? 101 : 102, 1, "own");
        own["GoogleFixedAdList"] = {5, 6};
        own["GoogleSmartAdList"] = {9};
        own["AmazonFixedAdList"] = {6};
        json root = {{"Type", c.type},
                     {"ADUnitMessages", {own, unit(5, 1, "five"), unit(6, 1, "six"), unit(9, 1, "nine")}}};
        put("/adtop/AdTopConfig.json", {200, root.dump()});
        for (const char* n : {"five.png", "six.png", "nine.png"})
            put(std::string("/adtop/Texture/") + n, {200, pictureFor(n)});
        ASSERT_NE(data(), nullptr);
        ASSERT_TRUE(settle());
        std::vector<std::string> fetched;
        // The prefix "/adtop/Texture/" has 15 characters.
        for (auto& r : requests())
            if (r.starts_with("/adtop/Texture/")) fetched.push_back(r.substr(15));
        EXPECT_EQ(fetched, c.fetched);
        // Each case has to be a first start. If the application object or the AIAD folder
        // survived, six.png from the second case would already be on disk at the same version, and
        // the Amazon case would request nothing.
        destroyImmediate(App::GetInstance()->gameObject());
        std::filesystem::remove_all(dataDir / "AIAD");
        clearRequests();
    }
}

TEST_F(AdCacheTest, ChineseTakesTheChineseTitlePicture) {
    // The icon flag is off and the poster flag on, so the expected list is a title picture and a
    // poster.
    serveAd({item(7, 1, "a", false, true)});
    data();
    // The language is switched before settle() lets the refresh run to its end, so the title is
    // chosen as a_cn.png instead of a_en.png.
    App::GetMgrLanguage()->SetLanguage(MgrLanguage::LanguageType::Chinese);
    ASSERT_TRUE(settle());
    EXPECT_EQ(adPictureRequests(), (std::vector<std::string>{"a_cn.png", "a_big.jpg"}));
}

TEST_F(AdCacheTest, ServerAddressesByChannelAndRegion) {
    // The override takes precedence over the addresses chosen by channel, so it has to be removed
    // before those can be seen.
    App::Overrides().adServer.reset();
    MgrData* d = App::GetMgrData();
    App* app = App::GetInstance();
    struct Case {
        ExportType channel;
        const char* region;
        const char* host;
    };
    // The region matters for ApplePay alone and is compared exactly: "CN" selects the .cn host,
    // while "cn", "US" and no region select the .com host. The HuaWei channels use their .cn host
    // with or without a region.
    const Case cases[] = {
        {ExportType::GoogleFree, "", "ads-google.example.com"}, {ExportType::GooglePaid, "", "ads-google.example.com"},
        {ExportType::AmazonFree, "", "ads-amazon.example.com"}, {ExportType::AmazonPaid, "", "ads-amazon.example.com"},
        {ExportType::HuaWeiFree, "", "ads-huawei.example.cn"},  {ExportType::HuaWeiPaid, "CN", "ads-huawei.example.cn"},
        {ExportType::ApplePay, "CN", "ads-apple.example.cn"},   {ExportType::ApplePay, "US", "ads-apple.example.com"},
        {ExportType::ApplePay, "", "ads-apple.example.com"},    {ExportType::ApplePay, "cn", "ads-apple.example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.channel)) + " " + c.region);
        // Changes the live objects rather than the overrides. The address is worked out at each
        // call, so the new channel and region take effect at once without a restart.
        app->_ExportType = c.channel;
        d->storeRegion = c.region;
        EXPECT_EQ(d->GetAdServerUrl(), std::string("https://") + c.host + "/ad2/");
        EXPECT_EQ(d->GetAdTopServerUrl(), std::string("https://") + c.host + "/adtop/");
        // This override ends in a slash, while the one used elsewhere does not. Both forms must
        // give exactly one slash before "ad2/".
        App::Overrides().adServer = "http://127.0.0.1:9/";
        EXPECT_EQ(d->GetAdServerUrl(), "http://127.0.0.1:9/ad2/");
        App::Overrides().adServer.reset();
    }
    // A channel value with no server yields an empty address instead of falling back to another
    // channel's host.
    app->_ExportType = static_cast<ExportType>(7);
    EXPECT_EQ(d->GetAdServerUrl(), "");
    EXPECT_EQ(d->GetAdTopServerUrl(), "");
}

// Each case leaves a good cache in place and must change nothing on disk or in the stored
// lists, and end within its timeouts.
TEST_F(AdCacheTest, AFailedConfigurationChangesNothing) {
    const std::string good = serveAd({item(7, 1, "a")});
    const std::string goodTop = serveTop(1, {5}, {}, {unit(5, 1, "five")});
    MgrData* d = data();
    ASSERT_TRUE(settle());
    // Planted after the first refresh has ended. a_en.png is listed and on disk, so a refresh that
    // got past the configuration would drop it from the list; finding it unchanged shows that the
    // refresh stopped earlier.
    Prefs::setString("ADMissingTexturePathCollection", "a_en.png|");
    // This holds the set of file names, so it catches added and removed files. Changed contents
    // are caught by the separate reads in the loop.
    const auto before = files();
    const std::string icon = read("AD/Texture/a_icon.png");

    // Valid JSON with 2001 entries, far more than 4096 bytes, so the size cap is the sole reason
    // to refuse it. Its first entry raises a to version 9, so accepting it would show as a new
    // configuration and new downloads.
    std::string big = "{\"ADItemMessages\": [" + item(7, 9, "a").dump();
    for (int i = 0; i < 2000; ++i) big += "," + item(1000 + i, 9, "x" + std::to_string(i)).dump();
    big += "]}";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Reply reply;
    };
    auto reply = [](std::string body) { return Reply{200, std::move(body)}; };
    // The first four cases serve a valid body, so the refresh must stop for the arranged reason.
    // The 404 and 500 replies also carry a valid body, which leaves the status as the reason to
    // refuse them. The redirect points at the cached copy itself, a file that exists and parses,
    // so following it would look like a success.
    const std::vector<Case> cases = {
        {"cache switched off", [&] { d->isCachaAD = false; }, reply(good)},
        {"no network", [] { Web::forceReachable(false); }, reply(good)},
        {"unknown channel", [] { App::GetInstance()->_ExportType = static_cast<ExportType>(9); }, reply(good)},
        {"server down", [] { App::Overrides().adServer = "http://127.0.0.1:1"; }, reply(good)},
        {"404", {}, Reply{404, good}},
        {"500", {}, Reply{500, good}},
        {"redirect to a local file", {}, Reply::redirectTo("file://" + (dataDir / "AD/AdConfig.json").string())},
        {"empty body", {}, reply("")},
        {"truncated body", {}, Reply::truncated(good)},
        {"malformed JSON", {}, reply("{\"ADItemMessages\": [")},
        {"root not an object", {}, reply("[1, 2]")},
        {"over the size cap", [&] { d->configMaxBytes = 4096; }, reply(big)},
        {"stalled reply", [&] { d->configTimeout = 0.5f; }, Reply::stalled(good)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both feeds get the same reply, so each failure is tried on the two refreshes together.
        put("/ad2/AdConfig.json", c.reply);
        put("/adtop/AdTopConfig.json", c.reply);
        // Cases without a set-up step hold an empty std::function, and calling one throws
        // std::bad_function_call.
        if (c.arrange) c.arrange();
        d->StartCacheAd();
        d->StartCacheAiAd();
        // The limit is below the normal configTimeout of 6 seconds, so the stalled case ends in
        // time because of its own 0.5.
        ASSERT_TRUE(settle(5s));
        EXPECT_EQ(files(), before);
        EXPECT_EQ(read("AD/AdConfig.json"), good);
        EXPECT_EQ(read("AIAD/AdTopConfig.json"), goodTop);
        EXPECT_EQ(read("AD/Texture/a_icon.png"), icon);
        EXPECT_EQ(missing(Kind::AD), "a_en.png|");
        // back to normal for the next case
        d->isCachaAD = true;
        d->configTimeout = 6.0f;
        d->configMaxBytes = 1 << 20;
        Web::forceReachable(true);
        App::GetInstance()->_ExportType = ExportType::GoogleFree;
        // Set back to the loopback server rather than reset, since without an override the address
        // would be chosen by channel again.
        App::Overrides().adServer = base;
    }
}

// One failing picture must neither stop the refresh nor be forgotten: its name goes into the
// missing list, no file is left for it, and the next refresh tries it again.
TEST_F(AdCacheTest, AFailedPictureIsRecordedAndTheRefreshGoesOn) {
    // Pictures are icons only; each entry's icon fails in its own way, the last one is good.
    std::string garbled = test::makePng(8, 8);  // whole chunks, but the pixel data is noise
    // The first 33 bytes of a PNG are its signature and IHDR chunk, and the last 16 are the
    // checksum of the chunk before the end and the 12-byte IEND chunk. The loop changes bytes
    // between them, so the header still gives 8 x 8 and the failure comes from decoding, not from
    // a limit.
    for (size_t i = 45; i < garbled.size() - 16; ++i) garbled[i] = static_cast<char>(garbled[i] * 7 + 3);
    // The stem becomes the icon name, so "html" is served as html_icon.png. The 404 and 500
    // replies carry valid PNG data, so the status alone must make them fail, and "jpegasicon" is a
    // real JPEG whose content does not match its .png name.
    struct Case {
        const char* stem;
        Reply reply;
    };
    // The stalled one first: it alone gets a short timeout (below), so that no other reply has
    // to beat a timer on a loaded machine.
    const std::vector<Case> cases = {
        {"stalled", Reply::stalled(test::makePng(2, 2))},
        {"notfound", Reply{404, test::makePng(2, 2)}},
        {"servererror", Reply{500, test::makePng(2, 2)}},
        {"html", Reply{200, "<html><body>maintenance</body></html>"}},
        {"empty", Reply{200, ""}},
        {"truncated", Reply::truncated(test::makePng(40, 40))},
        {"cutpng", Reply{200, test::makePng(40, 40).substr(0, 200)}},
        {"jpegasicon", Reply{200, test::makeJpeg(4, 4)}},
        {"garbled", Reply{200, garbled}},
        {"toolarge", Reply{200, test::makePng(400, 400)}},
        {"pngbomb", Reply{200, test::greyPngBomb(20000, 20000)}},
        {"svgaspng", Reply{200, test::svgBomb("40000", "40000")}},
        {"tofile", Reply::redirectTo("file:///etc/hostname")},
    };
    std::vector<json> items;
    for (size_t i = 0; i < cases.size(); ++i)
        items.push_back(item(10 + static_cast<int>(i), 1, cases[i].stem, true, false));
    // Placed last on purpose: good_icon.png is reached only if the refresh has gone on past all
    // the failures before it.
    items.push_back(item(99, 1, "good", true, false));
    serveAd(items);
    // Must follow serveAd, which has already set good replies for these pictures; the failing
    // replies then replace them.
    for (const Case& c : cases) put(std::string("/ad2/Texture/") + c.stem + "_icon.png", c.reply);
    MgrData* d = data();
    d->textureTimeout = 0.5f;
    // 512 * 1024 is 524,288 bytes. The PNG bomb is below that, so it is refused for its pixel
    // count instead: 20000 x 20000 is 400,000,000 pixels against a limit of 33,554,432.
    d->textureMaxBytes = 512 * 1024;  // the PNG bomb fits, "toolarge" does not
    // Waits until the server holds the stalled request, which by then has started with the 0.5
    // timeout. Raising the timeout earlier would let that download wait 20 seconds too.
    ASSERT_TRUE(waitUntil([&] { return stalled.load() > 0; }));
    d->textureTimeout = 20.0f;  // for every download after the stalled one
    ASSERT_TRUE(settle(30s));

    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        EXPECT_FALSE(files().count(std::string("AD/Texture/") + c.stem + "_icon.png"));
        // The entries were served in the order of the cases, so the missing list must have the
        // same order, with '|' after the last name as well.
        expected += std::string(c.stem) + "_icon.png|";
    }
    EXPECT_EQ(missing(Kind::AD), expected);
    EXPECT_TRUE(log->contains("a picture that does not decode:" + base + "/ad2/Texture/garbled_icon.png"));
    EXPECT_TRUE(log->contains("a picture of 20000 x 20000 pixels, over the limit of 33554432 pixels:" + base +
                              "/ad2/Texture/pngbomb_icon.png"));
    EXPECT_TRUE(files().count("AD/Texture/good_icon.png"));
    EXPECT_EQ(read("AD/AdConfig.json").substr(0, 1), "{");  // the new copy is still stored
    expectOnlyCacheFiles();

    // The next refresh tries the recorded names first; the ones that now work leave the list.
    clearRequests();
    for (const Case& c : cases) {
        const std::string n = std::string(c.stem) + "_icon.png";
        // The html icon keeps its bad reply, so it is the one name that must still be recorded
        // after the next refresh.
        if (std::string(c.stem) != "html") put("/ad2/Texture/" + n, {200, pictureFor(n)});
    }
    d->StartCacheAd();
    ASSERT_TRUE(settle(20s));
    auto fetched = adPictureRequests();
    // A lower bound, because a name that fails again in the retry may be requested once more by
    // the comparison that follows.
    ASSERT_GE(fetched.size(), cases.size());
    EXPECT_EQ(fetched[0], "stalled_icon.png");
    EXPECT_EQ(missing(Kind::AD), "html_icon.png|");
}

// Names in the list are compared whole, between separators. The names are chosen so that a plain
// substring search would go wrong: "ba.png" contains "a.png", and "b" is the start of "ba.png".
TEST_F(AdCacheTest, MissingListsKeepExactNames) {
    MgrData* d = App::GetMgrData();
    d->AddMissingTexture(Kind::AD, "ba.png");
    d->AddMissingTexture(Kind::AD, "a.png");
    // A name already in the list is not added twice.
    d->AddMissingTexture(Kind::AD, "a.png");
    // Refused because '|' separates names in the stored text: it would be read back as the two
    // names "x" and "y.png".
    d->AddMissingTexture(Kind::AD, "x|y.png");
    // The two kinds have separate lists, so removing a.png from the AD list later must leave this
    // one alone.
    d->AddMissingTexture(Kind::AIAD, "a.png");
    EXPECT_EQ(missing(Kind::AD), "ba.png|a.png|");
    EXPECT_TRUE(log->contains("ba.png|a.png|"));
    d->RemoveMissingTexture(Kind::AD, "a.png");
    EXPECT_EQ(missing(Kind::AD), "ba.png|");
    d->RemoveMissingTexture(Kind::AD, "b");
    EXPECT_EQ(missing(Kind::AD), "ba.png|");
    EXPECT_EQ(missing(Kind::AIAD), "a.png|");
    // Leading, doubled and trailing separators give no empty names. The log line checked below
    // counts from 0, so "1 two.jpg" is the second name.
    Prefs::setString("ADMissingTexturePathCollection", "|one.png||two.jpg|");
    EXPECT_EQ(d->GetMissingTextures(Kind::AD), (std::vector<std::string>{"one.png", "two.jpg"}));
    EXPECT_TRUE(log->contains("1 two.jpg"));
}

TEST_F(AdCacheTest, NamesNoLongerListedLeaveTheMissingList) {
    serveAd({item(7, 1, "a")});
    // Stored before data(), so that the first refresh already finds it.
    Prefs::setString("ADMissingTexturePathCollection", "gone.png|a_big.jpg|");
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(settle());
    EXPECT_EQ(hits("/ad2/Texture/gone.png"), 0);
    EXPECT_EQ(missing(Kind::AD), "");
    // a_big.jpg was retried first, then found on disk by the comparison.
    EXPECT_EQ(adPictureRequests().front(), "a_big.jpg");
    // The retry puts the file on disk before the comparison looks for it, so a picture named by
    // both is still downloaded once.
    EXPECT_EQ(hits("/ad2/Texture/a_big.jpg"), 1);
}

// A long list of names the server no longer lists is pruned in memory: the refresh stores its
// list once, however many names leave it, and the listed names are still retried first.
TEST_F(AdCacheTest, ALongMissingListIsPrunedWithOneWrite) {
    serveAd({item(7, 1, "a")});
    std::string recorded;
    for (int i = 0; i < 20000; ++i) recorded += "gone" + std::to_string(i) + ".png|";
    // The one name still listed comes after 20,000 stale ones, so it is reached only when the
    // whole text has been read.
    recorded += "a_big.jpg|";
    Prefs::setString("ADMissingTexturePathCollection", recorded);
    // Taken after the set-up has stored the list, so that write is not counted. Storing the list
    // after each removal would add about 20,000 writes, against the two allowed below.
    const unsigned long before = Prefs::writes();
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(missing(Kind::AD).empty()) << missing(Kind::AD).size() << " characters left";
    EXPECT_EQ(adPictureRequests().front(), "a_big.jpg");
    // One store of the list, and the application object's first-run mark.
    EXPECT_LE(Prefs::writes() - before, 2u);
}

// A stem may carry a query. The request and the missing list keep the full "pic?t=42.png", while
// the file on disk is named by the part before '?', here "pic".
TEST_F(AdCacheTest, ATimestampedNameIsStoredAndFoundUnderItsPlainName) {
    json e = item(7, 1, "a", true, false);
    e["IconAdTexName"] = "pic?t=42";
    put("/ad2/AdConfig.json", {200, json{{"ADItemMessages", {e}}}.dump()});
    // Replies are set by path without the query. The first attempt fails so that the recorded form
    // of the name can be checked before the download succeeds.
    put("/ad2/Texture/pic", {500, ""});
    MgrData* d = data();
    ASSERT_TRUE(settle());
    EXPECT_EQ(adPictureRequests(), std::vector<std::string>{"pic?t=42.png"});
    EXPECT_EQ(missing(Kind::AD), "pic?t=42.png|");  // recorded under its full text

    put("/ad2/Texture/pic", {200, test::makePng(3, 3)});
    d->StartCacheAd();
    ASSERT_TRUE(settle());
    EXPECT_EQ(read("AD/Texture/pic"), test::makePng(3, 3));
    EXPECT_EQ(missing(Kind::AD), "");
    // This third refresh shows that the look-up on disk shortens the name as the store did.
    // Looking for "pic?t=42.png" would find nothing and download the picture each time.
    clearRequests();
    d->StartCacheAd();
    ASSERT_TRUE(settle());
    EXPECT_EQ(adPictureRequests(), std::vector<std::string>{});  // not fetched on every refresh
}

// A picture name becomes both a file name and part of a request, so it is checked before either
// use. Refused names cause no request and no file, and the refresh goes on with the next entry.
TEST_F(AdCacheTest, NamesThatAreNotPlainFileNamesAreRefused) {
    // Covers parent and sub folders, a leading dot, a backslash, percent signs, the list
    // separator, characters outside ASCII, a stem of 200 characters, a leading space and a control
    // character.
    const std::vector<std::string> hostile = {"../../outside",       "sub/inner",  "..",       ".hidden",
                                              "back\\slash",         "%2e%2e%2fx", "bar|name", "名字",
                                              std::string(200, 'n'), " lead",      "tab\tname"};
    std::vector<json> items;
    int id = 10;
    for (const std::string& stem : hostile) {
        json e = item(id++, 1, "unused", true, false);
        e["IconAdTexName"] = stem;
        items.push_back(e);
    }
    json good = item(99, 1, "unused", true, false);
    good["IconAdTexName"] = "Plain_name-1.v2";
    // The acceptable entries come after the refused ones, so their downloads also show that a
    // refusal does not end the refresh. Dots, dashes and underscores inside a stem are allowed.
    items.push_back(good);
    json spaced = item(98, 1, "unused", true, false);  // a space inside a stem is a plain name
    spaced["IconAdTexName"] = "app 3_icon";
    items.push_back(spaced);
    put("/ad2/AdConfig.json", {200, json{{"ADItemMessages", items}}.dump()});
    put("/ad2/Texture/Plain_name-1.v2.png", {200, test::makePng(2, 2)});
    put("/ad2/Texture/app 3_icon.png", {200, test::makePng(2, 2)});
    json evil = unit(5, 1, "../evil");
    json own = unit(101, 1, "own");
    // The own entry lists unit 5, so that unit is selected and its name is the reason it is not
    // fetched.
    own["GoogleFixedAdList"] = {5};
    put("/adtop/AdTopConfig.json", {200, json{{"Type", 1}, {"ADUnitMessages", {own, evil}}}.dump()});
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(settle());

    EXPECT_EQ(adPictureRequests(), (std::vector<std::string>{"Plain_name-1.v2.png", "app 3_icon.png"}));
    EXPECT_EQ(hits("/adtop/Texture/../evil.png"), 0);
    EXPECT_TRUE(files().count("AD/Texture/Plain_name-1.v2.png"));
    EXPECT_TRUE(files().count("AD/Texture/app 3_icon.png"));
    // A refused name must not be recorded as missing, or the later refreshes would keep retrying a
    // name that can never be accepted.
    EXPECT_EQ(missing(Kind::AD), "");
    EXPECT_EQ(missing(Kind::AIAD), "");
    for (const std::string& n : hostile) {
        // A name with nothing before its first '.' names no picture and is skipped silently.
        if (n.front() != '.') {
            EXPECT_TRUE(log->contains("MgrData: refused the picture name \"" + n + ".png\"")) << n;
        }
    }
    expectOnlyCacheFiles();
}

// Extreme ids, versions and sizes, and heavy repetition, must not multiply the work: each picture
// is still requested once and the refresh ends normally.
TEST_F(AdCacheTest, HostileNumbersAndRepeatedIdsStayBounded) {
    json a = item(INT_MIN, INT_MAX, "a");
    a["BigAdTexHeightEn"] = INT_MIN;
    json root = {{"Type", -1},
                 {"PosterNum", INT_MAX},
                 {"AppMaxNum", INT_MIN},
                 {"PosterList", {INT_MAX, -1}},
                 {"ADItemMessages", {a, item(INT_MIN, INT_MAX, "a")}}};
    put("/ad2/AdConfig.json", {200, root.dump()});
    for (const char* n : {"a_en.png", "a_icon.png"}) put(std::string("/ad2/Texture/") + n, {200, pictureFor(n)});
    put("/ad2/Texture/a_big.jpg", {200, pictureFor("a_big.jpg")});
    // INT_MIN is not 0, so the fixed list is used. It names unit 5 a hundred thousand times and
    // two units share that id; adding both per mention would give 200,000 entries, while the log
    // must report 2.
    serveTop(INT_MIN, std::vector<int>(100000, 5), {}, {unit(5, INT_MIN, "five"), unit(5, INT_MAX, "five")});
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(settle());
    // Each picture once per refresh, however often the configuration names it.
    EXPECT_EQ(hits("/ad2/Texture/a_icon.png"), 1);
    EXPECT_EQ(hits("/adtop/Texture/five.png"), 1);
    EXPECT_TRUE(log->contains("_unitList : 2"));  // a repeated id adds its entries once
    EXPECT_TRUE(files().count("AIAD/Texture/five.png"));
}

TEST_F(AdCacheTest, APictureBombIsRefusedWhenShownAndACachedOneIsDeleted) {
    // An earlier run cached a bomb; the server now sends an SVG bomb under the same .png name,
    // later an honest picture.
    write("AD/Texture/a_icon.png", test::greyPngBomb(20000, 20000));
    put("/ad2/Texture/a_icon.png", {200, test::svgBomb("40000", "40000")});
    MgrData* d = data();
    ASSERT_TRUE(settle());
    // Runs one picture load to its end and returns the result. The shared pointer is held by the
    // routine and the caller, so the result outlives whichever finishes first, and either ok or an
    // error text marks the end.
    auto load = [&] {
        auto out = std::make_shared<ads::Picture>();
        d->startRoutine(ads::LoadPicture(Weak<Object>(d), "AD/Texture/", base + "/ad2/", "a_icon.png", out));
        EXPECT_TRUE(waitUntil([&] { return out->ok || !out->error.empty(); }, 5000ms));
        return out;
    };
    auto first = load();
    EXPECT_FALSE(first->ok);
    // The cached file is tried first, refused for its 400,000,000 pixels and deleted. The picture
    // is then fetched from the server, so the reported error is about the server's SVG and not
    // about the cached file.
    EXPECT_EQ(first->error, "an SVG picture under the name \"a_icon.png\"");
    EXPECT_FALSE(files().count("AD/Texture/a_icon.png"));
    EXPECT_TRUE(
        log->contains("ads: the cached picture " + (dataDir / "AD/Texture/a_icon.png").string() +
                      " is refused (a picture of 20000 x 20000 pixels, over the limit of 33554432 pixels); deleted"));
    EXPECT_EQ(hits("/ad2/Texture/a_icon.png"), 1);

    put("/ad2/Texture/a_icon.png", {200, pictureFor("a_icon.png")});
    // The earlier refusal is not remembered: with the cached file gone, this load asks the server
    // again and gets the honest picture.
    auto second = load();
    EXPECT_TRUE(second->ok) << second->error;
    EXPECT_EQ(second->bytes.size(), pictureFor("a_icon.png").size());
}

TEST_F(AdCacheTest, ACorruptCachedCopyIsReplacedByTheServersCopy) {
    // The two copies are corrupt in different ways: this one is cut off and does not parse, while
    // the next is valid JSON whose root is not an object.
    write("AD/AdConfig.json", "{\"ADItemMessages\": [");
    write("AIAD/AdTopConfig.json", "[\"not an object\"]");
    const std::string ad = serveAd({item(7, 1, "a")});
    const std::string top = serveTop(1, {5}, {}, {unit(5, 1, "five")});
    MgrData* d = data();
    ASSERT_TRUE(settle());
    EXPECT_EQ(read("AD/AdConfig.json"), ad);
    EXPECT_EQ(read("AIAD/AdTopConfig.json"), top);
    EXPECT_TRUE(files().count("AD/Texture/a_big.jpg"));
    EXPECT_TRUE(files().count("AIAD/Texture/five.png"));
    // And later refreshes work from it as usual.
    clearRequests();
    d->StartCacheAd();
    ASSERT_TRUE(settle());
    // The stored copy now equals the server's and the pictures are on disk, so the comparison
    // finds nothing to fetch.
    EXPECT_TRUE(adPictureRequests().empty());
}

// The two feeds differ when there is no usable cached copy to read: the AD refresh fetches no
// pictures, while the AIAD refresh fetches each icon on its list.
TEST_F(AdCacheTest, AnUnreadableCachedCopyCountsAsAbsent) {
    // Folders where the cached copies should be: they exist but cannot be read as files.
    std::filesystem::create_directories(dataDir / "AD/AdConfig.json");
    std::filesystem::create_directories(dataDir / "AIAD/AdTopConfig.json");
    // Already on disk, so the single request expected below shows that the file's presence is not
    // considered when there is no cached configuration.
    write("AIAD/Texture/five.png", pictureFor("five.png"));
    serveAd({item(7, 1, "a")});
    serveTop(1, {5}, {}, {unit(5, 1, "five")});
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(adPictureRequests().empty());       // AD: nothing to compare with, nothing fetched
    EXPECT_EQ(hits("/adtop/Texture/five.png"), 1);  // AIAD: every icon of its list, though on disk
    EXPECT_TRUE(log->contains("AIAD 本地文件不存在，需要重新加载！"));
    EXPECT_TRUE(log->contains("MgrData: cannot read the cached copy " + dataDir.string() +
                              "/AD/AdConfig.json; it counts as absent"));
}

// A picture that downloads well but cannot be written is treated like a failed download: its name
// is recorded for a retry, and whatever blocked the write is left as it was.
TEST_F(AdCacheTest, FailedWritesCountAsFailedPicturesAndKeepThePreviousCache) {
    const std::string oldTop = serveTop(1, {5}, {}, {unit(5, 1, "five")});
    // With a plain file at the folder's path, the folder cannot be created and no AD picture can
    // be stored beneath it.
    write("AD/Texture", "a file where the folder should be");
    write("AIAD/AdTopConfig.json", oldTop);
    write("AIAD/Texture/five.png", test::makePng(1, 1));
    serveAd({item(7, 1, "a", true, false)});
    // The top icon is newer on the server, but its file cannot be replaced: a folder is in the way.
    serveTop(1, {5}, {}, {unit(5, 2, "five")});
    std::filesystem::remove(dataDir / "AIAD/Texture/five.png");
    // The inner folder makes five.png a folder that is not empty, which neither a rename of a file
    // onto it nor a simple remove can replace.
    std::filesystem::create_directories(dataDir / "AIAD/Texture/five.png/inner");
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(settle());
    EXPECT_EQ(missing(Kind::AD), "a_icon.png|");
    EXPECT_EQ(missing(Kind::AIAD), "five.png|");
    EXPECT_EQ(read("AD/Texture"), "a file where the folder should be");
    EXPECT_TRUE(std::filesystem::is_directory(dataDir / "AIAD/Texture/five.png/inner"));
    EXPECT_FALSE(log->texts(LogLevel::Error).empty());
    // "AD/Texture" is a file here and matches none of the allowed forms, so it has to be named as
    // placed by the test.
    expectOnlyCacheFiles({"AD/Texture"});
}

TEST_F(AdCacheTest, AReadOnlyDataFolderLeavesTheCacheAsItWas) {
    // Root is not bound by folder permissions, so the writes would succeed and the checks below
    // would fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes to read-only folders";
    const std::string old = serveAd({item(7, 1, "a", true, false)});
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(settle());
    const std::string icon = read("AD/Texture/a_icon.png");
    serveAd({item(7, 2, "a", true, false)});
    // Different bytes from the first icon, so a replaced file would show in the comparison with
    // the saved content.
    put("/ad2/Texture/a_icon.png", {200, test::makePng(5, 5)});
    const auto before = files();
    namespace fs = std::filesystem;
    const char* folders[] = {"", "AD", "AD/Texture"};
    // Read and execute rights stay, so cached files can still be found and read while creating,
    // renaming and deleting in these folders fail. The empty name stands for the data folder
    // itself.
    for (const char* f : folders) fs::permissions(dataDir / f, fs::perms::owner_read | fs::perms::owner_exec);
    App::GetMgrData()->StartCacheAd();
    // The result is kept and asserted after the permissions are restored, because a failing ASSERT
    // returns at once and would leave the folders read-only for the clean-up.
    const bool settled = settle();
    for (const char* f : folders) fs::permissions(dataDir / f, fs::perms::owner_all);
    ASSERT_TRUE(settled);
    EXPECT_EQ(hits("/ad2/Texture/a_icon.png"), 2);  // the newer version was fetched...
    EXPECT_EQ(files(), before);                     // ...but nothing could change on disk
    EXPECT_EQ(read("AD/AdConfig.json"), old);
    EXPECT_EQ(read("AD/Texture/a_icon.png"), icon);
    EXPECT_FALSE(log->texts(LogLevel::Error).empty());
}

TEST_F(AdCacheTest, StoppingTheGameMidRefreshLeavesNoHalfWrittenFile) {
    std::vector<json> items;
    for (int i = 0; i < 4; ++i) items.push_back(item(10 + i, 1, "p" + std::to_string(i), true, false));
    const std::string ad = serveAd(items);
    // Pictures are fetched in entry order, so p0 is complete and p1 is in progress when the server
    // reports the stall. That gives one finished and one unfinished file to check.
    put("/ad2/Texture/p1_icon.png", Reply::stalled(pictureFor("p1_icon.png")));
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return stalled.load() > 0; }, 5s));
    destroyImmediate(App::GetInstance()->gameObject());
    // Runs on a little after the application object is gone, so that work left over from the
    // refresh would have a chance to show up on disk.
    step(3);
    expectOnlyCacheFiles();
    EXPECT_TRUE(files().count("AD/Texture/p0_icon.png"));
    EXPECT_FALSE(files().count("AD/Texture/p1_icon.png"));

    // The next start completes the cache.
    put("/ad2/Texture/p1_icon.png", {200, pictureFor("p1_icon.png")});
    ASSERT_NE(data(), nullptr);
    ASSERT_TRUE(settle());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(files().count("AD/Texture/p" + std::to_string(i) + "_icon.png")) << i;
    EXPECT_EQ(read("AD/AdConfig.json"), ad);
    expectOnlyCacheFiles();
}

TEST_F(AdCacheTest, ASecondStartWhileRefreshingIsIgnored) {
    const std::string ad = serveAd({item(7, 1, "a")});
    // The held reply keeps the first refresh running while the second start is made, and the short
    // timeout set below then ends it.
    put("/ad2/AdConfig.json", Reply::stalled(ad));
    MgrData* d = data();
    d->configTimeout = 0.5f;
    ASSERT_TRUE(waitUntil([&] { return stalled.load() > 0; }, 5s));
    d->StartCacheAd();
    EXPECT_TRUE(log->contains("MgrData: the AD refresh is already running; this start is ignored"));
    ASSERT_TRUE(settle());
    // One request in total: the second start was neither run in parallel nor queued for later.
    EXPECT_EQ(hits("/ad2/AdConfig.json"), 1);
}

TEST_F(AdCacheTest, OnlyTheFreeGoogleAndAmazonBuildsCacheOnTheirFirstFrame) {
    serveAd({item(7, 1, "a")});
    // AmazonFree has to stay last. The hit count is not cleared between the cases, so a channel
    // tried after it would see its 1 instead of the expected 0.
    for (ExportType t :
         {ExportType::GooglePaid, ExportType::HuaWeiFree, ExportType::ApplePay, ExportType::AmazonFree}) {
        SCOPED_TRACE(static_cast<int>(t));
        App::Overrides().exportType = t;
        ASSERT_NE(data(), nullptr);
        ASSERT_TRUE(settle());
        EXPECT_EQ(hits("/ad2/AdConfig.json"), t == ExportType::AmazonFree ? 1 : 0);
        destroyImmediate(App::GetInstance()->gameObject());
    }
}

TEST_F(AdCacheTest, ActionConfigurationMessageIsOnlyLogged) {
    MgrData* d = App::GetMgrData();
    // The message is sent to the game object by method name with a string argument, and the log
    // line below shows that the manager received it.
    d->gameObject()->sendMessage("OpenActionConfigurationUrl", std::string("share"));
    EXPECT_TRUE(log->contains("====OpenActionConfigurationUrl:share"));
    // Both values end in a slash, so a relative name can be appended directly. The second is the
    // same folder written as a file URL.
    EXPECT_EQ(d->LocalCachaUrl, dataDir.string() + "/");
    EXPECT_EQ(d->LocalDownloadUrl, "file://" + dataDir.string() + "/");
}

}  // namespace
