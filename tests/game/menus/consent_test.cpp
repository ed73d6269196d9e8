// The first-run privacy consent of the HuaWeiFree build on the real "title" scene: when the
// dialog comes, what it holds, and when the ad cache starts. The cache's refresh is pointed at a
// closed loopback port, so a start shows in the log and nothing leaves the machine.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/net/web.h"
#include "game/core/app.h"
#include "game/menus/privacy.h"
#include "tests/support/loopback.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

class ConsentTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        App::Overrides().exportType = ExportType::HuaWeiFree;
        App::Overrides().adServer = "http://127.0.0.1:9";
        Web::forceReachable(true);
    }
    // Refreshes of the ad cache started so far (both feeds log their start).
    int adStarts() const { return log->count("LoadAdTextureComplete:开始缓存"); }
    int aiAdStarts() const { return log->count("LoadAiAdTextureComplete:开始缓存"); }
    GameObject* dialog() const {
        auto* v = findObjectOfType<PrivacyView>();
        return v ? v->_View.get() : nullptr;
    }
    // Game seconds from now until the first cache start; negative when none within `limit`.
    float untilCacheStart(float limit) {
        const float t0 = Time::time();
        if (!runUntil([&] { return adStarts() > 0; }, limit)) return -1;
        return Time::time() - t0;
    }

    // A loopback ad server that records the paths it is asked for; its base address.
    std::string serveFeeds() {
        server = std::make_unique<test::LoopbackServer>();
        server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            seen.insert(req.path);
            res.status = 404;
        });
        return server->serve();
    }
    bool asked(const std::string& path) {
        std::lock_guard lock(mutex);
        return seen.count(path) > 0;
    }
    bool askedNothing() {
        std::lock_guard lock(mutex);
        return seen.empty();
    }
    std::mutex mutex;
    std::set<std::string> seen;
    // A member, so that it stops after the engine closed its connections to it (and before
    // what its handler uses goes).
    std::unique_ptr<test::LoopbackServer> server;
};

TEST_F(ConsentTest, WhenTheDialogComesAndWhenTheCacheStarts) {
    struct Case {
        ExportType channel;
        LanguageType language;
        bool consented;
        bool dialog;    // the dialog is shown
        float cacheAt;  // seconds after the scene start; < 0: never
        const char* logged;
    } cases[] = {
        {ExportType::HuaWeiFree, LanguageType::Chinese, false, true, -1, nullptr},
        {ExportType::HuaWeiFree, LanguageType::ChineseTraditional, false, true, -1, nullptr},
        {ExportType::HuaWeiFree, LanguageType::Chinese, true, false, 3, nullptr},
        {ExportType::HuaWeiFree, LanguageType::English, false, false, 2, "其他语言"},
        {ExportType::HuaWeiFree, LanguageType::German, true, false, 2, "其他语言"},
        {ExportType::GooglePaid, LanguageType::Chinese, false, false, -1, nullptr},
        {ExportType::GoogleFree, LanguageType::Chinese, false, false, 0, nullptr},
        {ExportType::HuaWeiPaid, LanguageType::Chinese, false, false, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << static_cast<int>(c.channel) << " language "
                                        << static_cast<int>(c.language) << " consented " << c.consented);
        // Each case is a fresh run of the game: the application object reads the channel once.
        restart();
        App::Overrides().exportType = c.channel;
        PrivacyView::SetConsent(c.consented);
        App::GetMgrLanguage()->selectLanguage |= 1 << static_cast<int>(LanguageType::ChineseTraditional);
        language = c.language;
        start("title");
        ASSERT_NE(dialog(), nullptr);
        EXPECT_FALSE(dialog()->activeSelf());
        const float waited = untilCacheStart(4);
        if (c.cacheAt < 0)
            EXPECT_LT(waited, 0);
        else
            EXPECT_NEAR(waited, c.cacheAt, 0.1);
        stepSeconds(2);
        EXPECT_EQ(adStarts(), c.cacheAt < 0 ? 0 : 1) << "one start per visit, whoever starts it";
        EXPECT_EQ(aiAdStarts(), adStarts());
        EXPECT_EQ(dialog() && dialog()->activeSelf(), c.dialog);
        EXPECT_EQ(Time::timeScale(), c.dialog ? 0.0f : 1.0f) << "the dialog holds the game";
        if (c.logged) {
            EXPECT_TRUE(log->contains(c.logged));
        }
        EXPECT_EQ(PrivacyView::HasConsent(), c.consented) << "only agreeing stores anything";
    }
}

TEST_F(ConsentTest, AgreeingStoresTheConsentAndLetsTheGameGoOnASecondLater) {
    language = LanguageType::Chinese;
    start("title");
    stepSeconds(3.1);
    ASSERT_TRUE(dialog()->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    tap(obj("Agree"));
    EXPECT_TRUE(log->contains("同意"));
    EXPECT_EQ(Prefs::getString("PrivacyView"), "true");
    tap(obj("Refuse"));  // no longer answers
    EXPECT_FALSE(engine->quitRequested());
    stepSeconds(0.8);
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the game stays held for 1 s of real time";
    EXPECT_EQ(adStarts(), 0);
    stepSeconds(0.3);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(adStarts(), 1);
    EXPECT_EQ(aiAdStarts(), 1);
    EXPECT_EQ(findObjectOfType<PrivacyView>(), nullptr);

    // The next visit asks nothing and starts the cache after 3 s.
    log->clear();
    start("title");
    EXPECT_NEAR(untilCacheStart(4), 3, 0.1);
    EXPECT_FALSE(dialog()->activeSelf());
}

TEST_F(ConsentTest, RefusingQuitsAndTheLinksKeepTheDialog) {
    language = LanguageType::Chinese;
    start("title");
    stepSeconds(3.1);
    ASSERT_TRUE(dialog()->activeSelf());
    auto* view = findObjectOfType<PrivacyView>();
    tap(view->_Url.get());
    tap(view->_ChildUrl[0].get());
    EXPECT_EQ(opened, (std::vector<std::string>{view->m_url, view->m_ChildUrl}));
    EXPECT_TRUE(log->contains("跳转"));
    EXPECT_TRUE(dialog()->activeSelf());
    EXPECT_FALSE(engine->quitRequested());

    tap(obj("Refuse"));
    EXPECT_TRUE(log->contains("拒绝"));
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_FALSE(Prefs::hasKey("PrivacyView"));
    EXPECT_EQ(adStarts(), 0);
}

// The HuaWeiFree build sends nothing to the ad feeds before the parent agreed: neither the
// cache nor the title's ad button nor the top panel. The first request follows the agree tap.
TEST_F(ConsentTest, NoAdRequestLeavesBeforeTheAgreeTap) {
    App::Overrides().adServer = serveFeeds();
    ASSERT_FALSE(App::Overrides().adServer->empty()) << "the loopback server did not start";
    language = LanguageType::Chinese;
    start("title");
    Web* web = Web::instance();
    ASSERT_NE(web, nullptr);
    // 4 s on the game's clock. A request made in a frame is still in the web module when the
    // frame ends (it leaves at the next frame's start), so none slips by unseen.
    for (int frame = 0; frame < 240; ++frame) {
        step();
        ASSERT_EQ(web->waitingCount() + web->runningCount(), 0u) << "a request in frame " << frame;
    }
    ASSERT_TRUE(dialog() && dialog()->activeSelf());
    EXPECT_TRUE(askedNothing());

    tap(obj("Agree"));
    EXPECT_TRUE(waitUntil([&] { return asked("/ad2/AdConfig.json") && asked("/adtop/AdTopConfig.json"); }))
        << "the feeds are asked once the consent is given";
}

}  // namespace
