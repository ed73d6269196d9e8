// The application object's start-up and accessors.
#include <gtest/gtest.h>

#include "engine/core/find.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/gestures/gesture_controller.h"
#include "engine/net/web.h"
#include "engine/ui/ui_camera.h"
#include "game/ads/mgr_data.h"
#include "game/core/app.h"
#include "game/core/game_state.h"
#include "game/core/managers.h"
#include "tests/support/game_fixture.h"

using namespace dt;

class AppTest : public dt::test::GameTest {
protected:
    void debugModel() { App::Overrides().exportModel = ExportModel::Debug; }
};

TEST_F(AppTest, TheSceneScriptsCreationMakesOneAppWithItsManagers) {
    debugModel();
    EXPECT_TRUE(findObjectsOfType<App>().empty()) << "a fresh engine runs a game without one";
    GameObject::create("script")->addComponent<MgrScene>();
    MgrTool* tool = App::GetMgrTool();
    EXPECT_TRUE(App::CheckInstance());
    GameObject::create("next script")->addComponent<MgrScene>();
    EXPECT_EQ(App::GetMgrTool(), tool);
    auto apps = findObjectsOfType<App>();
    ASSERT_EQ(apps.size(), 1u);
    GameObject* app = apps[0]->gameObject();
    EXPECT_EQ(app->name(), "App");
    EXPECT_TRUE(app->survivesSceneChange());
    // Absent managers get a child named after their type; the template's two are found.
    for (const char* name :
         {"MgrTool", "MgrResource", "MgrBundle", "MgrAudio", "MgrPrefab", "MgrLevel", "MgrActivities"}) {
        SCOPED_TRACE(name);
        Transform* t = app->transform().find(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->gameObject().components().size(), 1u);
    }
    EXPECT_EQ(App::GetMgrData()->gameObject()->name(), "MgrData");
    EXPECT_EQ(App::GetMgrLanguage()->gameObject()->name(), "MgrLanguage");
    EXPECT_NE(App::GetMgrAudio(), nullptr);
    EXPECT_NE(App::GetMgrLevel(), nullptr);
    // Start-up lines in order.
    auto lines = log->all();
    auto at = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) - lines.begin(); };
    EXPECT_LT(at("<color=#DC00FFFF>Test Model !</color>"), at("<color=#ff0000>RELEASE</color>"));
    EXPECT_LT(at("<color=#ff0000>RELEASE</color>"), static_cast<long>(lines.size()));
}

// The accessors only read: asked before the application object exists, a manager is a
// programmer error that names its getter, and no application object is made.
TEST_F(AppTest, AManagerAskedForBeforeTheAppIsAnErrorThatMakesNothing) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are off";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(App::GetMgrTool(), "App::GetMgrTool: asked before App::CheckInstance");
    EXPECT_DEATH(App::GetMgrLevel(), "App::GetMgrLevel: asked before App::CheckInstance");
    EXPECT_DEATH(App::GetInstance(), "App::GetInstance: asked before App::CheckInstance");
    EXPECT_TRUE(findObjectsOfType<App>().empty());
    // Without the ads layer's part its two managers are simply absent.
    GameState::current().ads = {};
    ASSERT_TRUE(App::CheckInstance());
    EXPECT_EQ(App::GetMgrData(), nullptr);
    EXPECT_EQ(App::GetMgrActivities(), nullptr);
#endif
}

TEST_F(AppTest, FirstRunIsDecidedByThePresenceOfTheStoredKey) {
    App::CheckInstance();
    EXPECT_TRUE(App::FirstRun());
    // Written through to disk at once, so a crash right after start-up keeps it.
    Prefs::reload();
    EXPECT_EQ(Prefs::getString("FirstRun"), "false");
    // Next run.
    destroyImmediate(App::GetInstance()->gameObject());
    Prefs::reload();
    App::CheckInstance();
    EXPECT_FALSE(App::FirstRun());
    // Only presence counts, never the value.
    destroyImmediate(App::GetInstance()->gameObject());
    Prefs::setString("FirstRun", "true");
    App::CheckInstance();
    EXPECT_FALSE(App::FirstRun());
}

TEST_F(AppTest, ReleaseModelSilencesTheLogAfterItsLine) {
    App::CheckInstance();
    EXPECT_TRUE(log->contains("<color=#DC00FFFF>Release Model !</color>"));
    EXPECT_FALSE(log->contains("RELEASE</color>"));
    EXPECT_FALSE(Log::enabled());
    EXPECT_EQ(App::GetMgrLanguage()->type, MgrLanguage::LanguageSource::System);
}

TEST_F(AppTest, DebugModelFollowsThePlayersLanguage) {
    debugModel();
    App::CheckInstance();
    EXPECT_EQ(App::GetMgrLanguage()->type, MgrLanguage::LanguageSource::Player);
    EXPECT_TRUE(Log::enabled());
    EXPECT_EQ(Time::targetFrameRate(), -1);  // desktop: untouched
}

TEST_F(AppTest, PhonesRunAtSixtyFrames) {
    App::CurrentPlatform() = App::Platform::Android;
    App::CheckInstance();
    EXPECT_EQ(Time::targetFrameRate(), 60);
}

TEST_F(AppTest, ASecondApplicationObjectRemovesItselfAndTouchesNothing) {
    debugModel();
    App::CheckInstance();
    App* first = App::GetInstance();
    MgrTool* tool = App::GetMgrTool();
    GameObject* g = GameObject::create("Second");
    g->addComponent<App>();
    step();
    EXPECT_EQ(App::GetInstance(), first);
    EXPECT_EQ(App::GetMgrTool(), tool);
    EXPECT_EQ(findObjectsOfType<App>().size(), 1u);
    EXPECT_EQ(findObjectsOfType<MgrTool>().size(), 1u);
}

TEST_F(AppTest, SceneManagerSlot) {
    debugModel();
    // The bare scene manager made in the gap between scene scripts: one object named
    // "MgrScene" carrying it, made once however often the slot is asked.
    auto bareManagers = [] {
        std::vector<MgrScene*> out;
        for (MgrScene* m : findObjectsOfType<MgrScene>())
            if (m->gameObject()->name() == "MgrScene") out.push_back(m);
        return out;
    };
    auto expectOneBare = [&](const char* when) -> MgrScene* {
        SCOPED_TRACE(when);
        MgrScene* first = App::GetMgrScene();
        EXPECT_NE(first, nullptr);
        if (!first) return nullptr;
        EXPECT_EQ(first->gameObject()->name(), "MgrScene");
        EXPECT_EQ(App::GetMgrScene(), first);
        EXPECT_EQ(App::GetMgrScene(), first);
        EXPECT_EQ(first->gameObject()->getComponent<MgrScene>(), first);
        return first;
    };
    MgrScene* bare = expectOneBare("no script has registered");
    EXPECT_EQ(bareManagers().size(), 1u);

    // The script created last is the registered one; a null registration changes nothing.
    auto* a = GameObject::create("a")->addComponent<MgrScene>();
    auto* b = GameObject::create("b")->addComponent<MgrScene>();
    EXPECT_EQ(App::GetMgrScene(), b);
    App::SetMgrScene(nullptr);
    EXPECT_TRUE(log->contains("MgrScene Error!"));
    EXPECT_EQ(App::GetMgrScene(), b);

    // The registered script destroyed: neither an earlier script nor the old bare one takes
    // over; a new bare one is made, once.
    destroyImmediate(b->gameObject());
    MgrScene* fresh = expectOneBare("the registered script was destroyed");
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, bare);
    EXPECT_EQ(bareManagers().size(), 2u);
}

TEST_F(AppTest, GesturesAreBackOnAfterEverySceneLoad) {
    debugModel();
    App::CheckInstance();
    // The start-up step makes the controller from the App template and keeps it across scenes.
    auto* gc = dt::findObjectOfType<GestureController>();
    ASSERT_NE(gc, nullptr);
    App::GetMgrTool()->DisableGestures(true);
    EXPECT_FALSE(gc->enabled());
    engine->addModule(std::make_unique<UICameraSystem>());  // for the scene's event camera
    engine->scenes().loadScene("Start");
    step();
    EXPECT_TRUE(gc->enabled());
}

TEST_F(AppTest, FreeChannelsStartTheAdCachesOnTheFirstFrame) {
    debugModel();
    struct Case {
        ExportType type;
        bool starts;
    };
    for (Case c :
         {Case{ExportType::GoogleFree, true}, Case{ExportType::AmazonFree, true}, Case{ExportType::HuaWeiFree, false},
          Case{ExportType::GooglePaid, false}, Case{ExportType::ApplePay, false}}) {
        App::Overrides().exportType = c.type;
        App::CheckInstance();
        log->clear();
        Web::forceReachable(true);
        step();
        Web::forceReachable(std::nullopt);
        EXPECT_EQ(log->contains("LoadAdTextureComplete:开始缓存"), c.starts) << static_cast<int>(c.type);
        EXPECT_EQ(log->contains("LoadAiAdTextureComplete:开始缓存"), c.starts) << static_cast<int>(c.type);
        destroyImmediate(App::GetInstance()->gameObject());
    }
}
