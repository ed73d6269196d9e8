// The level mechanisms of the meadow and winter levels (lift bridge, stone pile, creatures,
// props, tree ornaments, cake machine) and the small helpers they share.
//
// The helpers go through the application object's managers and do nothing when a manager is
// missing (a bare test scene). Delayed calls and repeaters are bound to an owner, so they end
// silently with it. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace dt {
class AudioSource;
class Collider2D;
}  // namespace dt

// Registers every mechanism component with the scene loader.
void RegisterMechanisms();

namespace mech {

// The effect channel: not looped unless asked, pitch 1.
void PlayAudio(const std::string& name, bool loop = false, float volume = 1);
void StopAudio(const std::string& name);
// An overlapping one-shot at volume 1, pitch 1; the source, or null when the clip is missing.
dt::AudioSource* OneShot(const std::string& name);
// A one-shot started `from` seconds into its clip; nothing when the clip is missing.
void OneShotFrom(const std::string& name, float from);

// A delayed call in scaled game time, bound to owner.
void DelayCall(const dt::Object* owner, float seconds, std::function<void()> action);
// A repeater at random intervals in [minimum, maximum] s, for as long as owner exists.
void RandomRepeat(dt::GameObject* owner, std::function<void()> action, float minimum, float maximum);

// True when the collider belongs to the level Dino's object (its own collider or one on its body).
bool IsDinoCollider(const dt::Collider2D* other);
// True when the collider's object carries the tag.
bool HasTag(const dt::Collider2D* other, const char* tag);

// Creates a root object from the template at a world position with no rotation. Null, with one
// log line naming `who` and the template, when the template is empty, missing or bad.
dt::GameObject* Spawn(const dt::TemplateRef& tpl, dt::Vec3 position, const std::string& who);

}  // namespace mech
