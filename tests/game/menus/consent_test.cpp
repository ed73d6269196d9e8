// The first-run privacy consent of the HuaWeiFree build on the real "title" scene: when the
// dialog comes, what it holds, and when the ad cache starts. The cache's refresh is pointed at a
// closed loopback port, so a start shows in the log and nothing leaves the machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "engine/core/platform.h"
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

// Who is asked goes by the device's language before the game falls back to English: any
// Chinese. A device that is not asked starts the cache at once.
TEST_F(ConsentTest, WhenTheDialogComesAndWhenTheCacheStarts) {
    struct Case {
        ExportType channel;
        const char* device;     // the device's language
        LanguageType language;  // what the game is set to show (falling back when unsupported)
        bool traditional;       // the build has traditional Chinese
        bool consented;
        bool dialog;    // the dialog is shown
        float cacheAt;  // seconds after the scene start; < 0: never
        const char* logged;
    } cases[] = {
        {ExportType::HuaWeiFree, "English", LanguageType::Chinese, false, false, true, -1, nullptr},
        {ExportType::HuaWeiFree, "ChineseTraditional", LanguageType::ChineseTraditional, true, false, true, -1,
         nullptr},
        {ExportType::HuaWeiFree, "ChineseTraditional", LanguageType::ChineseTraditional, false, false, true, -1,
         nullptr},
        {ExportType::HuaWeiFree, "Chinese", LanguageType::English, false, false, true, -1, nullptr},
        {ExportType::HuaWeiFree, "English", LanguageType::Chinese, false, true, false, 3, nullptr},
        {ExportType::HuaWeiFree, "English", LanguageType::English, false, false, false, 0, "其他语言"},
        {ExportType::HuaWeiFree, "German", LanguageType::German, true, true, false, 0, "其他语言"},
        {ExportType::GooglePaid, "ChineseSimplified", LanguageType::Chinese, false, false, false, -1, nullptr},
        {ExportType::GoogleFree, "ChineseSimplified", LanguageType::Chinese, false, false, false, 0, nullptr},
        {ExportType::HuaWeiPaid, "ChineseTraditional", LanguageType::Chinese, false, false, false, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << static_cast<int>(c.channel) << " device " << c.device
                                        << " language " << static_cast<int>(c.language) << " consented "
                                        << c.consented);
        // Each case is a fresh run of the game: the application object reads the channel once.
        restart();
        App::Overrides().exportType = c.channel;
        Platform::setSystemLanguageOverride(c.device);
        PrivacyView::SetConsent(c.consented);
        if (c.traditional)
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

// The ad feeds on a loopback server that answers 404 and notes every path asked.
class ConsentFeedsTest : public ConsentTest {
protected:
    void SetUp() override {
        ConsentTest::SetUp();
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            seen.insert(req.path);
            ++requests;
            res.status = 404;
        });
        base = server.serve();
        ASSERT_FALSE(base.empty()) << "the loopback server did not start";
    }
    void TearDown() override {
        ConsentTest::TearDown();
        server.shutdown();
    }
    // One run of the game in HuaWeiFree on a device of that language, its feeds on the server.
    void boot(const char* device, LanguageType shown) {
        // A fresh run of the game; the server goes on serving.
        ConsentTest::TearDown();
        ConsentTest::SetUp();
        App::Overrides().adServer = base;
        Platform::setSystemLanguageOverride(device);
        language = shown;
        std::lock_guard lock(mutex);
        seen.clear();
        requests = 0;
    }
    int asked() {
        std::lock_guard lock(mutex);
        return requests;
    }
    bool askedBothFeeds() {
        std::lock_guard lock(mutex);
        return seen.count("/ad2/AdConfig.json") && seen.count("/adtop/AdTopConfig.json");
    }
    // Frames, each given a little real time for a request to reach the server.
    void stepWithReplies(int frames) {
        for (int i = 0; i < frames; ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Steps until the server saw both feeds asked; bounded in real time.
    bool untilBothFeedsAsked() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!askedBothFeeds() && std::chrono::steady_clock::now() < giveUp) stepWithReplies(1);
        return askedBothFeeds();
    }
    test::LoopbackServer server;
    std::string base;
    std::mutex mutex;
    std::set<std::string> seen;
    int requests = 0;
};

// On a device that is asked (any Chinese, also traditional Chinese where the game shows English)
// nothing goes to the ad feeds before the parent agreed: neither the cache nor the title's ad
// button nor the top panel. The feeds are asked once the consent is given.
TEST_F(ConsentFeedsTest, NoAdRequestLeavesBeforeTheAgreeTapOnAChineseDevice) {
    struct Case {
        const char* device;
        LanguageType shown;
    } cases[] = {{"ChineseSimplified", LanguageType::Chinese},
                 {"ChineseTraditional", LanguageType::ChineseTraditional}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        boot(c.device, c.shown);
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
        EXPECT_EQ(asked(), 0) << "before the consent nothing goes out";
        tap(obj("Agree"));
        EXPECT_TRUE(untilBothFeedsAsked()) << "the feeds are asked once the consent is given";
    }
}

// A device that is not asked waits for no dialog timer: the cache starts with the title, and a
// child who taps Play at once still gets the feeds asked, the select screen's top panel included.
TEST_F(ConsentFeedsTest, ADeviceThatIsNotAskedAsksTheFeedsAtOnce) {
    boot("English", LanguageType::English);
    start("title");
    EXPECT_EQ(adStarts(), 1) << "the cache starts with the title";
    EXPECT_EQ(aiAdStarts(), 1);
    stepSeconds(0.5);
    tap(obj("Play"));
    ASSERT_TRUE(runUntilScene("select"));
    EXPECT_TRUE(untilBothFeedsAsked());

    // Nor does a run that never passes the title: the top panel of select asks its feed.
    boot("English", LanguageType::English);
    start("select");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto askedTop = [&] {
        std::lock_guard lock(mutex);
        return seen.count("/adtop/AdTopConfig.json") > 0;
    };
    while (!askedTop() && std::chrono::steady_clock::now() < giveUp) stepWithReplies(1);
    EXPECT_TRUE(askedTop());
}

}  // namespace
