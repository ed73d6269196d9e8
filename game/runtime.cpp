#include "game/runtime.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/gestures/gesture_controller.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/net/web.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/terrain/terrain.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/widgets.h"

#include "engine/core/component_type.h"
#include "engine/core/layers.h"
#include "game/ads/ads.h"
#include "game/core/ae_audio.h"
#include "game/core/app.h"
#include "game/core/debug_console.h"
#include "game/core/debug_tools.h"
#include "game/core/fade_scene.h"
#include "game/core/managers.h"
#include "game/core/sprite_animation.h"
#include "game/core/view_base.h"
#include "game/menus/menus.h"
#include "game/play/camera_follow.h"
#include "game/play/car.h"
#include "game/play/collider2d_event.h"
#include "game/play/dino.h"
#include "game/play/double_door.h"
#include "game/play/drag.h"
#include "game/play/drag_object.h"
#include "game/play/floating_object.h"
#include "game/play/food.h"
#include "game/play/mechanisms.h"
#include "game/play/player_control.h"
#include "game/play/pointer_drag.h"
#include "game/play/rope_control.h"
#include "game/play/rope_cutter.h"
#include "game/play/runtime_rope.h"
#include "game/play/spring_bridge.h"
#include "game/play/stone_and_wood.h"
#include "game/play/stone_fall.h"
#include "game/play/tortoise.h"
#include "game/play/up_water.h"
#include "game/play/use_line_renderer.h"
#include "game/play/water.h"

namespace {
template <class... T> void add() { (dt::ComponentRegistry::add(T::staticType()), ...); }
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
    engine.addModule(std::make_unique<dt::Physics2D>());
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

    // Application object and managers.
    add<App, MgrScene, MgrTool, MgrLanguage, MgrData, MgrResource, MgrBundle, MgrAudio, MgrPrefab, MgrLevel,
        MgrActivities>();
    add<ViewBase>();
    add<AE_Audio>();
    add<FadeScene>();
    add<SpriteAnimation, CameraFollow>();
    add<TestConsole, TestConsole::MyDebug, ShowFPS>();
    add<QuickTest, Restart, Menu, MyBrixCompoment, FireBaseAnalytic, FireBaseLog, HideAndroidButtons, TestUilabe>();
    add<Collider2DEvent>();
    add<Dino, PointerDrag, DragObject, Food, GuanMu, Apple>();
    add<Water, WaterDetector, WaterParticleDepth, FloatingObject, Tortoise, UpWater>();
    add<Car, SpringBridge, StoneAndWood, DoubleDoor, RollStone, BoneFall, UseLineRenderer, Breakable>();
    add<PlayerControl, RopeControl, Drag, RopeCutter, RuntimeRope>();
    RegisterMechanisms();
    RegisterMenus();
    RegisterAds();
}
