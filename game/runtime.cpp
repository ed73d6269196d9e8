#include "game/runtime.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/gestures/gesture_controller.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/net/web.h"
#include "engine/physics/physics.h"
#include "engine/render/debug_draw.h"
#include "engine/render/render.h"
#include "engine/terrain/terrain.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/widgets.h"

#include "engine/core/layers.h"
#include "game/ads/ads.h"
#include "game/core/app.h"
#include "game/core/core.h"
#include "game/menus/menus.h"
#include "game/play/play.h"

namespace {
// Hands the physics layer's outlines to the renderer's debug lines at each render while its
// debug drawing is switched on. Added after the physics module, so it is gone first at shutdown.
class PhysicsDebugLines final : public dt::EngineModule {
public:
    explicit PhysicsDebugLines(dt::Physics2D& physics)
        : source_(dt::DebugDraw::addSource([this, &physics] {
              if (dt::Physics2D::debugDraw()) physics.drawShapes(lines_);
          })) {}
    ~PhysicsDebugLines() override { dt::DebugDraw::removeSource(source_); }

private:
    dt::DebugDrawLines lines_;
    int source_;
};
}  // namespace

void InstallModules(dt::Engine& engine, const RuntimeOptions& options) {
    dt::RenderOptions render;
    render.headless = options.headless;
    render.width = options.windowWidth;
    render.height = options.windowHeight;
    render.keepLastFrame = options.keepLastFrame;
    render.draw = options.draw;
    engine.addModule(std::make_unique<dt::RenderSystem>(render));
    // Input right after rendering: it pumps the window's events and reads the output size.
    dt::InputConfig input;
    input.width = options.windowWidth;
    input.height = options.windowHeight;
    input.screenSize = [] {
        return dt::Vec2(static_cast<float>(dt::Screen::width()), static_cast<float>(dt::Screen::height()));
    };
    auto* in = engine.addModule(std::make_unique<dt::InputSystem>(input));
    if (!options.inputScript.empty()) dt::loadInputScriptFile(options.inputScript, in->script());
    // The GUI pass draws after the cameras; it sees every window event the input module reads.
    engine.addModule(std::make_unique<dt::GuiSystem>());
    in->addSdlListener([](const SDL_Event& e) {
        if (dt::GuiSystem* gui = dt::GuiSystem::get()) gui->processEvent(e);
    });
    engine.addModule(std::make_unique<dt::TweenSystem>());
    engine.addModule(std::make_unique<dt::Web>());
    dt::AudioConfig audio;
    if (options.headless) audio.output = dt::AudioOutput::Null;
    engine.addModule(std::make_unique<dt::AudioSystem>(audio));
    auto* physics = engine.addModule(std::make_unique<dt::Physics2D>());
    engine.addModule(std::make_unique<PhysicsDebugLines>(*physics));
    // The event cameras' shared state; phones and tablets take touches only.
    dt::UICameraConfig events;
    events.touchOnly = App::CurrentPlatform == App::Platform::Android || App::CurrentPlatform == App::Platform::IPhone;
    engine.addModule(std::make_unique<dt::UICameraSystem>(events));
}

void RegisterGame() {
    static bool done = false;
    if (done) return;
    done = true;

    // Engine modules.
    dt::registerGestureComponents();
    dt::registerTweenComponents();
    dt::registerAudioComponents();
    dt::registerAnimComponents();
    dt::registerPhysicsComponents();
    dt::registerTerrainComponents();
    dt::registerUiComponents();
    dt::registerRenderComponents();

    // Layers that scenes name and code compares.
    dt::Layers::setName(8, "Dino");
    dt::Layers::setName(9, "Tortoise");
    dt::Layers::setName(10, "Rope");
    dt::Layers::setName(11, "Ignore");
    dt::Layers::setName(12, "Water Ignore");
    dt::Layers::setName(13, "Ground");

    // The game's four libraries, each registering its own components, lowest first.
    RegisterCore();
    RegisterPlay();
    RegisterAds();
    RegisterMenus();
}
