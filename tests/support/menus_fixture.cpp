/*
 * Boots the game headless with silent audio, opens a menu scene and drives it as a player would,
 * through scripted fingers and keys. The first start in a test adds the engine modules and later
 * ones only change the scene; each input helper then steps the frames its input needs. The
 * rectangle helpers turn widgets into screen rectangles, so layout tests can check that they fit
 * and do not overlap. URLs the game opens are collected in opened instead of leaving the process.
 */
#include "tests/support/menus_fixture.h"

#include <algorithm>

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
#include "engine/ui/widgets.h"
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
    // The opener captures this fixture, so it must not outlive it.
    Platform::setUrlOpener(nullptr);
}

void MenusTest::start(const std::string& scene, int width, int height) {
    // Modules are added once per SetUp, so the width and height of later calls in the same test
    // have no effect.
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
    // Set before the scene loads, so that a language manager already there has the right language
    // when the scene's objects are created.
    setLanguage(language);
    engine->scenes().loadScene(scene);
    step(2);
    ASSERT_EQ(sceneName(), scene);
}

std::string MenusTest::sceneName() const { return engine->scenes().activeScene().name(); }

bool MenusTest::runUntilScene(const std::string& scene, double seconds) {
    bool ok = runUntil([&] { return sceneName() == scene; }, seconds);
    // Two more frames let the new scene's objects start; they run even when the wait timed out.
    step(2);
    return ok;
}

// The finger stays down until release, so a test can look at the pressed state or hold for as long
// as it likes.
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
    // One frame for the finger going down and one for it coming up.
    step(2);
}

void MenusTest::back(KeyCode key) {
    fingers().keyPress(key);
    step();
}

// Answers each sum with its right button, then waits for the lock to close. The lock is held by a
// Weak reference because it destroys itself during the wait, and each condition tests the
// reference before using it.
bool MenusTest::solveLock() {
    Weak<NumLockView> lock(findObjectOfType<NumLockView>());
    if (!lock) {
        ADD_FAILURE() << "no number lock is open";
        return false;
    }
    for (int i = 0; i < NumLockView::kSums; ++i) {
        // Before its first frame and between two sums the lock takes no answer.
        if (!runUntil([&] { return !lock || lock->Answering(); }, 2) || !lock) {
            ADD_FAILURE() << "the number lock went or stopped answering before its sum " << i + 1;
            return false;
        }
        // The right index is read anew for each sum, after the lock has begun to take answers
        // again.
        tap(lock->_Anses[static_cast<size_t>(lock->RightIndex())].get());
    }
    // Passing is checked while the lock still exists, so one that merely vanished does not count
    // as solved; it then has 2 s to go away.
    if (!lock || !lock->Passing() || !runUntil([&] { return !lock; }, 2)) {
        ADD_FAILURE() << "the number lock did not let through";
        return false;
    }
    return true;
}

void MenusTest::setLanguage(LanguageType t) {
    // Remembered even when there is no language manager yet: start applies it again before each
    // scene.
    language = t;
    if (MgrLanguage* l = App::GetMgrLanguage()) {
        l->type = MgrLanguage::LanguageSource::Player;
        l->SetLanguage(t);
    }
}

// Projects the four world corners and takes their bounding box, so a rotated widget gives the
// upright box around it. A widget under no UIRoot is seen through the main camera. A null widget
// or a missing camera gives a default Rect and reports no failure.
Rect MenusTest::screenRect(const UIWidget* w) {
    if (!w) return {};
    const UIRoot* root = w->gameObject()->getComponentInParent<UIRoot>();
    const Camera* cam = root ? root->uiCamera() : Camera::main();
    if (!cam) return {};
    // Start values beyond any screen position, so the first corner replaces all four.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Vec3& c : w->worldCorners()) {
        const Vec3 s = cam->worldToScreen(c);
        x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect MenusTest::screenRect(const GameObject* go) { return go ? screenRect(go->getComponent<UIWidget>()) : Rect{}; }

namespace {
std::string describe(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.w) + " x " +
           std::to_string(r.h);
}
}  // namespace

::testing::AssertionResult MenusTest::isOnScreen(const Rect& r, const std::string& what) {
    return isInside(r, {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())},
                    what + " on the screen");
}

::testing::AssertionResult MenusTest::isInside(const Rect& inner, const Rect& outer, const std::string& what) {
    // Half a pixel of tolerance absorbs rounding: against an outer x of 0, an inner x of -0.4
    // passes and -0.6 is reported as "left". Screen y grows upwards, so the smaller y is the
    // bottom. All sides that stick out are named in one message.
    constexpr float e = 0.5f;
    std::string cut;
    if (inner.x < outer.x - e) cut += " left";
    if (inner.y < outer.y - e) cut += " bottom";
    if (inner.x + inner.w > outer.x + outer.w + e) cut += " right";
    if (inner.y + inner.h > outer.y + outer.h + e) cut += " top";
    if (cut.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ": " << describe(inner) << " sticks out of " << describe(outer)
                                         << " at the" << cut;
}

bool MenusTest::overlapping(const Rect& a, const Rect& b) {
    // Rectangles must share more than one pixel on both axes, so neighbours that just touch do not
    // count. With a spanning x 0 to 10, a b starting at 9.5 does not overlap (9.5 + 1 is not below
    // 10), while one starting at 8 may.
    constexpr float e = 1;
    return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

MgrLevel* MenusTest::level() const { return App::GetMgrLevel(); }

// A missing controller counts as gestures being off.
bool MenusTest::gesturesOn() const {
    auto* g = findObjectOfType<GestureController>(true);
    return g && g->enabled();
}
