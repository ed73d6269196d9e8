#include "tests/support/menus_fixture.h"

#include "engine/audio/audio.h"
#include "engine/core/platform.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/gestures/gesture_controller.h"
#include "engine/net/web.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_camera.h"
#include "game/core/app.h"
#include "game/core/mgr_level.h"
#include "game/menus/num_lock_view.h"

using namespace dt;

void MenusTest::SetUp() {
    ScenarioTest::SetUp();
    booted = false;
    opened.clear();
    // Before any scene: a test may load one before start() adds the other modules.
    engine->addModule(std::make_unique<UICameraSystem>());
    Platform::setUrlOpener([this](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    App::Overrides().exportModel = ExportModel::Debug;     // keeps the log on
    App::Overrides().exportType = ExportType::GooglePaid;  // no ad caches: nothing goes out
}

void MenusTest::TearDown() {
    ScenarioTest::TearDown();
    Platform::setUrlOpener(nullptr);
}

void MenusTest::start(const std::string& scene, int width, int height) {
    if (!booted) {
        booted = true;
        RenderOptions r;
        r.headless = true;
        r.width = width;
        r.height = height;
        r.draw = drawFrames;
        engine->addModule(std::make_unique<RenderSystem>(r));
        InputConfig c;
        c.useSdl = false;
        c.screenSize = [] { return Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())); };
        engine->addModule(std::make_unique<InputSystem>(c));
        engine->addModule(std::make_unique<TweenSystem>());
        engine->addModule(std::make_unique<Web>());
        AudioConfig a;
        a.output = AudioOutput::Null;
        engine->addModule(std::make_unique<AudioSystem>(a));
        engine->addModule(std::make_unique<Physics2D>());
    }
    setLanguage(language);
    engine->scenes().loadScene(scene);
    step(2);
    ASSERT_EQ(sceneName(), scene);
}

std::string MenusTest::sceneName() const { return engine->scenes().activeScene().name(); }

bool MenusTest::runUntilScene(const std::string& scene, double seconds) {
    bool ok = runUntil([&] { return sceneName() == scene; }, seconds);
    step(2);
    return ok;
}

void MenusTest::press(const GameObject* go) {
    fingers().touchDown(screenOf(go));
    step();
}

void MenusTest::release() {
    fingers().touchUp();
    step();
}

void MenusTest::tap(const GameObject* go) {
    ASSERT_NE(go, nullptr);
    fingers().tap(screenOf(go));
    step(2);
}

void MenusTest::back(KeyCode key) {
    fingers().keyPress(key);
    step();
}

bool MenusTest::solveLock() {
    Weak<NumLockView> lock(findObjectOfType<NumLockView>());
    for (int i = 0; i < NumLockView::kSums; ++i) {
        // Before its first frame and between two sums the lock takes no answer.
        if (!runUntil([&] { return !lock || lock->Answering(); }, 2) || !lock) return false;
        tap(lock->_Anses[lock->RightIndex()].get());
    }
    if (!lock || !lock->Passing()) return false;
    return runUntil([&] { return !lock; }, 2);
}

void MenusTest::setLanguage(LanguageType t) {
    language = t;
    if (MgrLanguage* l = App::GetMgrLanguage()) {
        l->type = MgrLanguage::LanguageSource::Player;
        l->SetLanguage(t);
    }
}

MgrLevel* MenusTest::level() const { return App::GetMgrLevel(); }

bool MenusTest::gesturesOn() const {
    auto* g = findObjectOfType<GestureController>(true);
    return g && g->enabled();
}
