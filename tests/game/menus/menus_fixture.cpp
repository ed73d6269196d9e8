/*
 * Runs the game headless for the menu tests, feeding it scripted touches and keys in place of a
 * player. SetUp must come first. The first start() then adds the remaining engine modules, and
 * each start() applies the language and loads a scene. Input helpers queue an event and step
 * frames, so its effects can be checked when they return.
 */
#include "tests/game/menus/menus_fixture.h"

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

using namespace dt;

void MenusTest::SetUp() {
    GameTest::SetUp();
    // Before any scene: a test may load one before start() adds the other modules.
    engine->addModule(std::make_unique<UICameraSystem>());
    // Records each address in `opened` and reports success, so tests can count the links opened.
    Platform::setUrlOpener([this](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    App::Overrides().exportModel = ExportModel::Debug;     // keeps the log on
    App::Overrides().exportType = ExportType::GooglePaid;  // no ad caches: nothing goes out
}

// The opener captures this fixture, so it must be cleared before the fixture goes; clearing it
// last still records links opened during the base teardown.
void MenusTest::TearDown() {
    GameTest::TearDown();
    Platform::setUrlOpener(nullptr);
}

void MenusTest::start(const std::string& scene, int width, int height) {
    // Modules are added once; on later calls width, height and drawFrames have no effect.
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
        input = engine->addModule(std::make_unique<InputSystem>(c));
        engine->addModule(std::make_unique<TweenSystem>());
        engine->addModule(std::make_unique<Web>());
        AudioConfig a;
        a.output = AudioOutput::Null;
        engine->addModule(std::make_unique<AudioSystem>(a));
        engine->addModule(std::make_unique<Physics2D>());
    }
    // Set before the load, so the scene comes up in this language.
    setLanguage(language);
    engine->scenes().loadScene(scene);
    step(2);
    ASSERT_EQ(sceneName(), scene);
}

std::string MenusTest::sceneName() const { return engine->scenes().activeScene().name(); }

bool MenusTest::runUntilScene(const std::string& scene, double seconds) {
    bool ok = runUntil([&] { return sceneName() == scene; }, seconds);
    // Steps two more frames even after a timeout, so callers must check the result.
    step(2);
    return ok;
}

Vec2 MenusTest::screenOf(const GameObject* go) const {
    // The front-most camera that shows the object's layer and has it in view.
    std::vector<Camera*> cams = Camera::all();
    for (auto it = cams.rbegin(); it != cams.rend(); ++it) {
        Camera* cam = *it;
        Vec3 v = cam->worldToViewport(go->transform().position());
        // Edges count as in view: x = 1 passes, x = 1.2 moves on to the next camera.
        if (!cam->seesLayer(go->layer()) || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) continue;
        Vec3 s = cam->worldToScreen(go->transform().position());
        return {s.x, s.y};
    }
    // Not fatal: the caller carries on with a default position, and the test is marked failed.
    ADD_FAILURE() << "no camera shows " << go->name();
    return {};
}

// The finger stays down until release().
void MenusTest::press(const GameObject* go) {
    input->script().touchDown(screenOf(go));
    step();
}

void MenusTest::release() {
    input->script().touchUp();
    step();
}

void MenusTest::tap(const GameObject* go) {
    // On null this leaves only tap(); the calling test runs on.
    ASSERT_NE(go, nullptr);
    input->script().tap(screenOf(go));
    step(2);
}

void MenusTest::back(KeyCode key) {
    input->script().keyPress(key);
    step();
}

void MenusTest::setLanguage(LanguageType t) {
    // Kept even when there is no language manager yet, so the next start() applies it.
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
