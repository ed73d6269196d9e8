// The parsed form of an animator controller file (see animator.h for the file format).
// Internal to the anim module. A controller is immutable once parsed, except for the sprites
// its keys resolve to, which are loaded on first use and shared by every animator.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/message.h"

namespace dt {

class Sprite;

enum class ParamType { Bool = 0, Int = 1, Float = 2, Trigger = 3 };
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct ParamDef {
    std::string name;
    ParamType type = ParamType::Bool;
    float defaultValue = 0;  // bools and triggers: 0 or 1
};

struct Condition {
    int param = 0;  // index into AnimatorController::params
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct Transition {
    int to = 0;
    bool hasExitTime = false;
    float exitTime = 0;  // normalized
    std::vector<Condition> conditions;
};

template <class T> struct Key {
    float time;
    T value;
};

struct SpriteKey {
    float time;
    std::string sprite;  // sprite key as scene files write it
    // Loaded on first use; `failed` keeps a missing sprite from being looked up every frame.
    mutable std::shared_ptr<Sprite> loaded;
    mutable bool failed = false;
};

struct AnimEvent {
    float time;
    std::string function;
    MessageArg arg;
};

struct Clip {
    float length = 1;  // seconds, above 0
    bool loop = false;
    std::vector<SpriteKey> sprites;
    std::vector<Key<Vec3>> position, rotation, scale;
    std::vector<Key<Color>> color;
    std::vector<AnimEvent> events;  // sorted by time
};

struct StateDef {
    std::string name;
    float speed = 1;
    std::shared_ptr<const Clip> clip;  // null: an empty state of 1 s
    std::vector<Transition> transitions;
    float length() const { return clip ? clip->length : 1.0f; }
    bool loop() const { return clip && clip->loop; }
};

class AnimatorController {
public:
    std::string source;  // file it came from, for logs
    std::vector<ParamDef> params;
    std::vector<StateDef> states;
    std::vector<Transition> anyState;
    int defaultState = 0;

    int findState(const std::string& name) const;
    int findParam(const std::string& name) const;
};

// Index of the key in force at time t (the last key whose time is not above t; 0 before the
// first). Keys are sorted by time; the list is not empty.
template <class T> size_t keyIndexAt(const std::vector<T>& keys, float t) {
    size_t lo = 0, hi = keys.size();
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (keys[mid].time <= t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace dt
