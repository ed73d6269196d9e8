/*
 * Makes the mechanism components known to the component registry and gives them shared helpers for
 * sound, timing, collider tests and spawning. The sound and timing helpers fetch their manager
 * from App on each call and keep no pointer to it, so they hold no state and need no set-up order
 * of their own. Spawning goes from template path to loaded template to placed instance, with null
 * as the answer when a step fails.
 */
#include "game/play/mechanisms/mechanisms.h"

#include "engine/audio/audio.h"
#include "engine/core/component_type.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_tool.h"
#include "game/play/dino/dino.h"
#include "game/play/mechanisms/creatures.h"
#include "game/play/mechanisms/dan_gao.h"
#include "game/play/mechanisms/props.h"
#include "game/play/mechanisms/sheng_dan.h"
#include "game/play/mechanisms/stones.h"
#include "game/play/mechanisms/up_down_bridge.h"

using namespace dt;

// A new mechanism component has to be added to these lists. Creature and ReactingCreature are
// listed too, ahead of the classes derived from them.
void RegisterMechanisms() {
    ComponentRegistry::addTypes<UpDownBridge>();
    ComponentRegistry::addTypes<Stones, StoneCreature, LittleDino, WeiboDino>();
    ComponentRegistry::addTypes<Creature, Squirrel, Crab, Snake, Dragonfly, Crocodile, ReactingCreature, Spider, Mouse,
                                Chameleon, EatFlower, Cabrite>();
    ComponentRegistry::addTypes<Balloon, Firework, Flower, Fruit, Ball, CloudMove, E_1_Bone, E_2_DinoHead, E_2_Tree>();
    ComponentRegistry::addTypes<ShengDanShu, ShengDan>();
    ComponentRegistry::addTypes<DanGao>();
}

namespace mech {

void PlayAudio(const std::string& name, bool loop, float volume) {
    if (MgrAudio* a = App::GetMgrAudio()) a->PlayAudio(name, loop, volume, 1.0f, {}, false);
}

void StopAudio(const std::string& name) {
    if (MgrAudio* a = App::GetMgrAudio()) a->StopAudio(name);
}

AudioSource* OneShot(const std::string& name) {
    MgrAudio* a = App::GetMgrAudio();
    return a ? a->MultPlayAudio(name, 1.0f, 1.0f, false) : nullptr;
}

void OneShotFrom(const std::string& name, float from) {
    if (AudioSource* s = OneShot(name)) s->setTime(from);
}

// Without a tool manager the action is dropped, not run at once, so a caller's follow-up step does
// not happen.
void DelayCall(const Object* owner, float seconds, std::function<void()> action) {
    if (MgrTool* t = App::GetMgrTool()) t->DelayCall(owner, seconds, std::move(action));
}

void RandomRepeat(GameObject* owner, std::function<void()> action, float minimum, float maximum) {
    if (MgrTool* t = App::GetMgrTool()) t->AddRandomRepeat(owner, MgrTool::Action(std::move(action)), minimum, maximum);
}

// The second test covers a collider on another object, such as a child, whose attached body is the
// Dino's: its own object differs, but the body's object matches. Without a level Dino nothing
// matches.
bool IsDinoCollider(const Collider2D* other) {
    if (!other) return false;
    Dino* d = Dino::Level();
    if (!d) return false;
    if (other->gameObject() == d->gameObject()) return true;
    Rigidbody2D* rb = other->attachedRigidbody();
    return rb && rb->gameObject() == d->gameObject();
}

bool HasTag(const Collider2D* other, const char* tag) { return other && other->gameObject()->compareTag(tag); }

GameObject* Spawn(const TemplateRef& tpl, Vec3 position, const std::string& who) {
    if (tpl.empty()) {
        Log::warning(who + ": no template set");
        return nullptr;
    }
    auto t = Resources::loadTemplate(tpl.path);
    if (!t) {
        // A bad file was logged by the loader with its key; only a missing one is told here.
        if (!Resources::findResource(tpl.path, {".json"})) Log::warning(who + ": no template \"" + tpl.path + "\"");
        return nullptr;
    }
    GameObject* g = instantiate(*t);
    if (!g) return nullptr;
    // The instance has no parent yet, so this is its world position; callers such as
    // DanGao::MakeCake set a parent afterwards.
    g->transform().setPosition(position);
    g->transform().setRotation(Quat{});
    return g;
}

}  // namespace mech
