/*
 * Plays one controller on a game object. Loading copies the parameter defaults into the component
 * and enters the default state; each running update then adds to the state's time, poses the
 * transform and sprite renderer, sends the events passed and looks for one transition. State
 * changes go through enter(), which resets the per-state fields. params_ runs parallel to the
 * controller's params, so condition indices address both. Event handlers may destroy or redirect
 * the animator, so update stops as soon as fireEvents returns false.
 */
#include "engine/anim/animator.h"

#include <cmath>
#include <set>

#include "engine/anim/controller.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"

namespace dt {

DT_DEFINE_COMPONENT(Animator)

void registerAnimComponents() { ComponentRegistry::add(Animator::staticType()); }

void Animator::describe(TypeBuilder<Animator>& b) {
    b.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("updateMode", &Animator::updateMode);
}

// One live parameter. The four types share the float: bools and triggers are stored as 0 or 1,
// ints are converted and cast back on reading, exact up to 16777216 in size.
struct Animator::ParamValue {
    ParamType type;
    float value;
};

namespace {

const char* typeName(ParamType t) {
    switch (t) {
        case ParamType::Bool: return "bool";
        case ParamType::Int: return "int";
        case ParamType::Float: return "float";
        case ParamType::Trigger: return "trigger";
    }
    return "?";
}

// Blends linearly between key i and the next. The list must not be empty, which applyPose checks
// first. Before the first key and from the last one on, the key's own value is held. With keys 2
// at 0 s and 4 at 0.5 s, t = 0.25 gives u = 0.5 and the value 3. Two keys at the same time have
// span 0; u is then 1, which avoids the division and takes the later key.
template <class T> T sample(const std::vector<Key<T>>& keys, float t) {
    size_t i = keyIndexAt(keys, t);
    const Key<T>& a = keys[i];
    if (t <= a.time || i + 1 == keys.size()) return a.value;
    const Key<T>& b = keys[i + 1];
    float span = b.time - a.time;
    float u = span > 0 ? (t - a.time) / span : 1.0f;
    if constexpr (std::is_same_v<T, Color>)
        return Color::lerp(a.value, b.value, u);
    else
        return T::lerp(a.value, b.value, u);
}

// Names warned about per animator, so a missing parameter set every step logs once.
std::set<std::pair<uint64_t, std::string>>& warned() {
    static std::set<std::pair<uint64_t, std::string>> w;
    return w;
}

}  // namespace

Animator::Animator() = default;
Animator::~Animator() {
    // Keep the warning set from growing with animators that are gone.
    auto& w = warned();
    // Pairs sort by id first, so this animator's entries lie side by side and the walk ends at the
    // first foreign id.
    for (auto it = w.lower_bound({instanceId(), std::string()}); it != w.end() && it->first == instanceId();)
        it = w.erase(it);
}

void Animator::awake() {
    if (!controller.empty()) setController(controller);
}

bool Animator::setController(const std::string& name) {
    controller = name;
    // Cleared before the load, so that a failed one leaves the animator inert instead of running
    // on the previous controller: with ctl_ null, update and play return early.
    ctl_.reset();
    params_.clear();
    state_ = -1;
    ctl_ = AnimatorControllers::load(name);
    if (!ctl_) {
        // A bad file was logged by the loader with its key; a missing one is named here.
        if (!Resources::findResource(name, {".json"}))
            Log::error("Animator on \"" + (gameObject() ? gameObject()->name() : std::string("?")) +
                       "\": no animator controller \"" + name + "\"");
        return false;
    }
    // Must keep the order and count of ctl_->params, because findParam results and
    // Condition::param index this vector directly.
    for (auto& p : ctl_->params) params_.push_back({p.type, p.defaultValue});
    enter(ctl_->defaultState, 0);
    return true;
}

bool Animator::hasController() const { return ctl_ != nullptr; }

void Animator::play(const std::string& state, float normalizedTime) {
    if (!ctl_) return;
    int s = ctl_->findState(state);
    if (s < 0) {
        Log::warning("Animator on \"" + gameObject()->name() + "\": no state \"" + state + "\" in " + ctl_->source);
        return;
    }
    // Also runs when s is the current state, which restarts it and makes events at the start time
    // due again.
    enter(s, normalizedTime);
}

AnimatorStateInfo Animator::currentState() const {
    AnimatorStateInfo info;
    if (!ctl_ || state_ < 0) return info;
    const StateDef& s = ctl_->states[static_cast<size_t>(state_)];
    info.name = s.name;
    info.length = s.length();
    // readClip refuses lengths that are not above 0, so a clip's length can divide here.
    info.normalizedTime = time_ / info.length;
    info.loop = s.loop();
    return info;
}

// Finds a parameter for writing. The type arrives as an int and is cast back to ParamType. The
// warning is keyed by animator and name only, so a second wrong call on the same name stays silent
// even with another setter. The pointer leads into params_ and is good only until setController
// refills it.
Animator::ParamValue* Animator::param(const std::string& name, int type, const char* op) {
    if (!ctl_) return nullptr;
    int i = ctl_->findParam(name);
    auto want = static_cast<ParamType>(type);
    if (i >= 0 && params_[static_cast<size_t>(i)].type == want) return &params_[static_cast<size_t>(i)];
    if (warned().insert({instanceId(), name}).second)
        Log::warning("Animator on \"" + gameObject()->name() + "\": " + op + " \"" + name + "\": no " + typeName(want) +
                     " parameter of that name in " + ctl_->source);
    return nullptr;
}

const Animator::ParamValue* Animator::findParam(const std::string& name) const {
    if (!ctl_) return nullptr;
    int i = ctl_->findParam(name);
    return i < 0 ? nullptr : &params_[static_cast<size_t>(i)];
}

void Animator::setBool(const std::string& name, bool v) {
    if (auto* p = param(name, static_cast<int>(ParamType::Bool), "setBool")) p->value = v ? 1.0f : 0.0f;
}
void Animator::setInteger(const std::string& name, int v) {
    if (auto* p = param(name, static_cast<int>(ParamType::Int), "setInteger")) p->value = static_cast<float>(v);
}
void Animator::setFloat(const std::string& name, float v) {
    if (auto* p = param(name, static_cast<int>(ParamType::Float), "setFloat")) p->value = v;
}
void Animator::setTrigger(const std::string& name) {
    if (auto* p = param(name, static_cast<int>(ParamType::Trigger), "setTrigger")) p->value = 1;
}
void Animator::resetTrigger(const std::string& name) {
    if (auto* p = param(name, static_cast<int>(ParamType::Trigger), "resetTrigger")) p->value = 0;
}
// A trigger reads true here while it is set and not yet consumed.
bool Animator::getBool(const std::string& name) const {
    auto* p = findParam(name);
    return p && (p->type == ParamType::Bool || p->type == ParamType::Trigger) && p->value != 0;
}
int Animator::getInteger(const std::string& name) const {
    auto* p = findParam(name);
    return p && p->type == ParamType::Int ? static_cast<int>(p->value) : 0;
}
float Animator::getFloat(const std::string& name) const {
    auto* p = findParam(name);
    return p && p->type == ParamType::Float ? p->value : 0.0f;
}
bool Animator::hasParameter(const std::string& name) const { return findParam(name) != nullptr; }

// The index must be valid for ctl_. Half of a 2 s clip gives time_ = 1. lastSprite_ is reset
// because key indices belong to one clip: frame 0 of the new state would otherwise look already
// shown after frame 0 of the old one.
void Animator::enter(int state, float normalizedTime) {
    state_ = state;
    time_ = normalizedTime * ctl_->states[static_cast<size_t>(state)].length();
    freshState_ = true;
    lastSprite_ = -1;
    ++entries_;
    applyPose();
}

void Animator::applyPose() {
    const StateDef& s = ctl_->states[static_cast<size_t>(state_)];
    if (!s.clip) return;
    const Clip& c = *s.clip;
    // Folds the unbounded time_ into the clip. At length 1, a time of 2.25 poses 0.25 when looping
    // and holds the end at 1 when not. A negative start from play() wraps too: -0.25 becomes 0.75,
    // or 0 without looping.
    float t = c.loop ? std::fmod(time_, c.length) : std::min(time_, c.length);
    if (t < 0) t = c.loop ? t + c.length : 0;

    Transform& tr = transform();
    if (!c.position.empty()) tr.setLocalPosition(sample(c.position, t));
    if (!c.rotation.empty()) tr.setLocalEulerAngles(sample(c.rotation, t));
    if (!c.scale.empty()) tr.setLocalScale(sample(c.scale, t));
    if (c.sprites.empty() && c.color.empty()) return;
    auto* r = getComponent<SpriteRenderer>();
    if (!r) return;
    if (!c.color.empty()) r->color = sample(c.color, t);
    if (c.sprites.empty()) return;
    int i = static_cast<int>(keyIndexAt(c.sprites, t));
    // The renderer is touched only when the key index changes, so a sprite set by other code stays
    // until the next frame is due.
    if (i == lastSprite_) return;
    lastSprite_ = i;
    const SpriteKey& k = c.sprites[static_cast<size_t>(i)];
    if (!frameOptionsTaken_) {
        // Frames are cut like the sprite the scene gave the renderer (its size in units and its
        // pivot), so that a frame change does not resize or shift the picture.
        if (r->sprite) frameOptions_ = r->sprite->options();
        frameOptionsTaken_ = true;
        // Every frame of every state is made ready now, at the scale the renderer draws at,
        // rather than rasterised when it first shows in the middle of play.
        const bool sharedCut = frameOptions_ == SpriteOptions{};
        std::vector<std::shared_ptr<Sprite>> frames;
        for (const StateDef& st : ctl_->states) {
            if (!st.clip) continue;
            for (const SpriteKey& f : st.clip->sprites) {
                if (f.failed) continue;
                // The copy stored in the shared clip has the default cut, so it is reused only
                // when this animator's options are the default ones too.
                std::shared_ptr<Sprite> sp = sharedCut && f.loaded ? f.loaded : Sprites::load(f.sprite, frameOptions_);
                if (!sp) continue;  // named when it is due
                if (sharedCut) f.loaded = sp;
                frames.push_back(std::move(sp));
            }
        }
        r->prepareAlso(std::move(frames));
    }
    // The flag sits in the clip shared through the controller, so a missing sprite is logged once
    // for its users; the renderer keeps the previous frame.
    if (k.failed) return;
    // The controller keeps the default cut, which every animator on default sprites shares;
    // other cuts come from the sprite cache by key and options.
    const bool shared = frameOptions_ == SpriteOptions{};
    std::shared_ptr<Sprite> sprite = shared && k.loaded ? k.loaded : Sprites::load(k.sprite, frameOptions_);
    if (!sprite) {
        k.failed = true;
        Log::error(ctl_->source + ": state \"" + s.name + "\": no sprite \"" + k.sprite + "\"");
        return;
    }
    if (shared) k.loaded = sprite;
    r->sprite = std::move(sprite);
}

// Sends events in the span (from, to], so one that falls exactly on a step's end is not repeated
// by the next step. includeFrom closes the lower end for a state's first step, which lets an event
// at its start time out.
bool Animator::fireEvents(float from, float to, bool includeFrom) {
    const StateDef& s = ctl_->states[static_cast<size_t>(state_)];
    if (!s.clip || s.clip->events.empty()) return true;
    // The controller may be replaced by a handler; keep this one (and its event list) alive.
    std::shared_ptr<const AnimatorController> keep = ctl_;
    std::shared_ptr<const Clip> clip = s.clip;
    const float len = clip->length;
    Weak<Animator> self(this);
    const uint64_t entry = entries_;
    GameObject* owner = gameObject();
    Weak<GameObject> ownerHandle(owner);

    long first = 0, last = 0;
    if (clip->loop) {
        first = static_cast<long>(std::floor(from / len));
        last = static_cast<long>(std::floor(to / len));
    }
    // Replays the event list for each cycle the step touches. At length 1, a step from 0.9 to 1.2
    // covers cycles 0 and 1, and an event at 0 goes out at 1.0. The break relies on readClip
    // having sorted the events.
    for (long cycle = first; cycle <= last; ++cycle) {
        const float base = static_cast<float>(cycle) * len;
        for (const AnimEvent& e : clip->events) {
            float at = base + e.time;
            if (at > to) break;
            if (at < from || (at == from && !includeFrom)) continue;
            ownerHandle->sendMessage(e.function, e.arg);
            // The handler may have destroyed us (at once or at the end of the frame), turned us
            // off or moved us to another state: the rest of this clip's events are not due.
            if (!self.alive() || !ownerHandle.alive()) return false;
            // These are member reads, so they must follow the alive check. The entry count also
            // catches a handler that plays the same state again, which state_ would not show.
            if (entries_ != entry || ctl_ != keep || !isActiveAndEnabled()) return false;
        }
    }
    return true;
}

bool Animator::tryTransitions(float prevTime) {
    const StateDef& s = ctl_->states[static_cast<size_t>(state_)];
    const float len = s.length();
    const float n = time_ / len, prevN = prevTime / len;
    const bool loop = s.loop();

    auto holds = [&](const Transition& t) {
        if (t.hasExitTime) {
            // In a looping state an exit time below 1 is compared with the fraction of the cycle,
            // or counts as reached when the step wrapped. With 0.9, a step from 0.85 to 1.05
            // leaves a fraction of 0.05 but has passed 0.9, seen by the floor going from 0 to 1.
            // Exit times of 1 or more count total cycles.
            if (loop && t.exitTime < 1) {
                float frac = n - std::floor(n);
                if (!(frac >= t.exitTime || std::floor(n) > std::floor(prevN))) return false;
            } else if (n < t.exitTime) {
                return false;
            }
        }
        for (const Condition& c : t.conditions) {
            const ParamValue& p = params_[static_cast<size_t>(c.param)];
            bool ok = false;
            switch (c.mode) {
                case ConditionMode::If: ok = p.value != 0; break;
                case ConditionMode::IfNot: ok = p.value == 0; break;
                case ConditionMode::Greater: ok = p.value > c.threshold; break;
                case ConditionMode::Less: ok = p.value < c.threshold; break;
                case ConditionMode::Equals: ok = static_cast<int>(p.value) == static_cast<int>(c.threshold); break;
                case ConditionMode::NotEqual: ok = static_cast<int>(p.value) != static_cast<int>(c.threshold); break;
            }
            if (!ok) return false;
        }
        return true;
    };
    // Consumes the triggers this transition tests and no others, so a trigger meant for another
    // transition stays set.
    auto take = [&](const Transition& t) {
        for (const Condition& c : t.conditions) {
            ParamValue& p = params_[static_cast<size_t>(c.param)];
            if (p.type == ParamType::Trigger) p.value = 0;
        }
        enter(t.to, 0);
        return true;
    };
    // The test against state_ keeps an any-state transition from restarting its target on every
    // update while its conditions hold.
    for (const Transition& t : ctl_->anyState)
        if (t.to != state_ && holds(t)) return take(t);
    for (const Transition& t : s.transitions)
        if (holds(t)) return take(t);
    return false;
}

void Animator::update() {
    if (!ctl_ || state_ < 0) return;
    const float dt = updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    const StateDef& s = ctl_->states[static_cast<size_t>(state_)];
    // Zero, negative and NaN steps stop here before freshState_ is cleared, so start events wait
    // until time runs again.
    const float step = dt * speed * s.speed;
    // Paused (time scale 0 in Normal mode, or speed 0): the pose, events and state hold.
    if (!(step > 0)) return;
    const float prev = time_;
    time_ += step;
    applyPose();
    // Cleared before the events go out: a handler that calls play() sets the flag again for the
    // new state, and clearing it afterwards would lose that state's start events.
    const bool fresh = freshState_;
    freshState_ = false;
    if (!fireEvents(prev, time_, fresh)) return;
    // The result is not needed: a state entered here first advances on the next update, so
    // transitions do not chain within one step.
    tryTransitions(prev);
}

}  // namespace dt
