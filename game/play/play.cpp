/*
 * Makes the play layer known to the engine and to a running game. RegisterPlay hands component
 * types to the registry; InstallPlay fills in the rider calls kept in that game's PlayState. Those
 * calls pass the Dino as a plain Component, so their caller need not name its type.
 */
#include "game/play/play.h"

#include "engine/core/component_type.h"
#include "game/play/dino/dino.h"
#include "game/play/dino/pointer_drag.h"
#include "game/play/hills/car.h"
#include "game/play/hills/double_door.h"
#include "game/play/hills/spring_bridge.h"
#include "game/play/hills/stone_and_wood.h"
#include "game/play/hills/stone_fall.h"
#include "game/play/items/drag_object.h"
#include "game/play/items/food.h"
#include "game/play/level/apply_custom_shader.h"
#include "game/play/level/camera_follow.h"
#include "game/play/level/collider2d_event.h"
#include "game/play/level/home.h"
#include "game/play/level/meet.h"
#include "game/play/level/particle_depth.h"
#include "game/play/level/visible_event.h"
#include "game/play/level/visible_range.h"
#include "game/play/mechanisms/mechanisms.h"
#include "game/play/play_state.h"
#include "game/play/ropes/drag.h"
#include "game/play/ropes/player_control.h"
#include "game/play/ropes/rope_control.h"
#include "game/play/ropes/rope_cutter.h"
#include "game/play/ropes/runtime_rope.h"
#include "game/play/ropes/use_line_renderer.h"
#include "game/play/water/floating_object.h"
#include "game/play/water/tortoise.h"
#include "game/play/water/up_water.h"
#include "game/play/water/water.h"

// A new play component used by scene files has to be added to one of these lists, or to
// RegisterMechanisms if it is a mechanism.
void RegisterPlay() {
    dt::ComponentRegistry::addTypes<CameraFollow, Collider2DEvent>();
    dt::ComponentRegistry::addTypes<Dino, PointerDrag, DragObject, Food, GuanMu, Apple>();
    dt::ComponentRegistry::addTypes<Water, WaterDetector, WaterParticleDepth, FloatingObject, Tortoise, UpWater>();
    dt::ComponentRegistry::addTypes<Car, SpringBridge, StoneAndWood, DoubleDoor, RollStone, BoneFall, UseLineRenderer,
                                    Breakable>();
    dt::ComponentRegistry::addTypes<PlayerControl, RopeControl, Drag, RopeCutter, RuntimeRope>();
    RegisterMechanisms();
    dt::ComponentRegistry::addTypes<Destination, Meet, Home, VisibleEvent, VisibleRange, ParticleDepth,
                                    ApplyCustomShader>();
}

// The lambdas capture nothing, and the first asks Dino::Level() anew at each call, so no
// particular Dino is tied to the installation and the answer can be null.
void InstallPlay(GameState& state) {
    // The tortoise ferries the Dino, which knows the tortoise; the tortoise knows it through these.
    state.part<PlayState>().rider = {
        .find = []() -> dt::Component* { return Dino::Level(); },
        .stand = [](dt::Component& rider) { static_cast<Dino&>(rider).SetState(Dino::State::Stop); },
        .walkOn =
            [](dt::Component& rider, const dt::Finger& finger) {
                // The cast is unchecked: the rider passed in must be the component that find
                // returned.
                auto& d = static_cast<Dino&>(rider);
                // In another state the finger is dropped and the Dino carries on.
                if (d.GetState() == Dino::State::Stop) d.OnFingerDown(finger);
            },
    };
}
