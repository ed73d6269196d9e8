#include "game/play/play.h"

#include "engine/core/component_type.h"
#include "game/play/apply_custom_shader.h"
#include "game/play/camera_follow.h"
#include "game/play/car.h"
#include "game/play/collider2d_event.h"
#include "game/play/dino.h"
#include "game/play/double_door.h"
#include "game/play/drag.h"
#include "game/play/drag_object.h"
#include "game/play/floating_object.h"
#include "game/play/food.h"
#include "game/play/home.h"
#include "game/play/mechanisms.h"
#include "game/play/meet.h"
#include "game/play/particle_depth.h"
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
#include "game/play/visible_event.h"
#include "game/play/visible_range.h"
#include "game/play/water.h"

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
