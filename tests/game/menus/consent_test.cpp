// The first-run privacy consent of the HuaWeiFree build on the real "title" scene: when the
// dialog comes, what it holds, and when the ad cache starts. The cache's refresh is pointed at a
// closed loopback port, so a start shows in the log and nothing leaves the machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/net/web.h"
#include "game/core/app.h"
#include "game/menus/num_lock_view.h"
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

// The two policy links are outside links: with the kid lock on each opens only once the number
// lock over the dialog was solved. Either way the dialog stays and holds the game.
TEST_F(ConsentTest, TheLinksOpenBehindTheKidLockAndKeepTheDialog) {
    for (bool kidLock : {false, true}) {
        SCOPED_TRACE(kidLock ? "kid lock on" : "kid lock off");
        restart();
        App::Overrides().exportType = ExportType::HuaWeiFree;
        App::Overrides().useKidLock = kidLock;
        language = LanguageType::Chinese;
        start("title");
        stepSeconds(3.1);
        ASSERT_TRUE(dialog()->activeSelf());
        auto* view = findObjectOfType<PrivacyView>();
        const std::vector<GameObject*> links = {view->_Url.get(), view->_ChildUrl[0].get()};
        for (GameObject* link : links) {
            SCOPED_TRACE(link->name());
            opened.clear();
            tap(link);
            if (kidLock) {
                EXPECT_TRUE(opened.empty()) << "nothing opens before the lock is solved";
                ASSERT_TRUE(solveLock());
            }
            EXPECT_EQ(opened.size(), 1u);
            EXPECT_TRUE(dialog()->activeSelf());
            EXPECT_EQ(Time::timeScale(), 0.0f);
        }
        EXPECT_TRUE(log->contains("跳转"));
    }
    // A closed lock opens nothing.
    tap(findObjectOfType<PrivacyView>()->_Url.get());
    opened.clear();
    auto* lock = findObjectOfType<NumLockView>();
    ASSERT_NE(lock, nullptr);
    tap(lock->_Close.get());
    stepSeconds(0.6);
    EXPECT_EQ(findObjectOfType<NumLockView>(), nullptr);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(dialog()->activeSelf());
}

TEST_F(ConsentTest, RefusingQuitsWithoutStoringAnything) {
    language = LanguageType::Chinese;
    start("title");
    stepSeconds(3.1);
    ASSERT_TRUE(dialog()->activeSelf());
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
    test::LoopbackServer server;
    std::mutex mutex;
    std::vector<std::string> seen;
    server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        seen.push_back(req.path);
        res.status = 404;
    });
    const std::string base = server.serve();
    ASSERT_FALSE(base.empty()) << "the loopback server did not start";
    auto requests = [&] {
        std::lock_guard lock(mutex);
        return seen.size();
    };
    App::Overrides().adServer = base;
    language = LanguageType::Chinese;
    start("title");
    for (int i = 0; i < 240; ++i) {  // 4 s of frames, each given real time for a reply to come
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(dialog() && dialog()->activeSelf());
    EXPECT_EQ(requests(), 0u) << "before the consent nothing goes out";

    tap(obj("Agree"));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto askedBoth = [&] {
        std::lock_guard lock(mutex);
        std::set<std::string> asked(seen.begin(), seen.end());
        return asked.count("/ad2/AdConfig.json") && asked.count("/adtop/AdTopConfig.json");
    };
    while (!askedBoth() && std::chrono::steady_clock::now() < giveUp) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    server.shutdown();
    EXPECT_TRUE(askedBoth()) << "the feeds are asked once the consent is given";
}

}  // namespace
