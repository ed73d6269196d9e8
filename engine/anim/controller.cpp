// Reading controller files. Errors carry the key path of the bad value ("states[1].clip.sprites[0].time").
#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/controller.h"
#include "engine/core/fields.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

namespace dt {

// Linear search. readController refuses duplicate names, so the first match is the only one; -1
// means none. It also works on a half-read controller, which the duplicate check and
// readTransition use.
int AnimatorController::findState(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// The index found is stored in conditions and used by Animator to address its own values, so
// params must not be reordered after reading.
int AnimatorController::findParam(const std::string& name) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Thrown by the readers below and caught in AnimatorControllers::parse. One throw ends the whole
// read, so a controller with a bad value is never handed out in part and only the first error is
// reported.
struct BadKey {
    std::string key, why;
};

// Builds the key path for messages: "states[1]" and "clip" give "states[1].clip", while an empty
// base gives the bare key.
std::string at(const std::string& base, const std::string& key) { return base.empty() ? key : base + "." + key; }
std::string at(const std::string& base, size_t i) { return base + "[" + std::to_string(i) + "]"; }

// Returns a reference into the parsed document, which must outlive its use; readController's
// caller keeps it for the whole read.
const json& member(const json& obj, const std::string& key, const std::string& path) {
    auto it = obj.find(key);
    if (it == obj.end()) throw BadKey{at(path, key), "missing"};
    return *it;
}

// Hands the value back after the check, so it can stand inside an expression such as a loop bound.
// object() works the same way.
const json& array(const json& v, const std::string& path) {
    if (!v.is_array()) throw BadKey{path, "expected an array"};
    return v;
}

const json& object(const json& v, const std::string& path) {
    if (!v.is_object()) throw BadKey{path, "expected an object"};
    return v;
}

// Takes JSON integers as well as fractions, so 1 and 1.0 read alike.
float number(const json& v, const std::string& path) {
    if (!v.is_number()) throw BadKey{path, "expected a number"};
    double d = v.get<double>();
    if (!std::isfinite(d)) throw BadKey{path, "expected a finite number"};
    return static_cast<float>(d);
}

std::string text(const json& v, const std::string& path) {
    if (!v.is_string()) throw BadKey{path, "expected a string"};
    return v.get<std::string>();
}

// Only JSON true and false pass; 0 and 1 are refused.
bool boolean(const json& v, const std::string& path) {
    if (!v.is_boolean()) throw BadKey{path, "expected true or false"};
    return v.get<bool>();
}

// Shared by curve keys, sprite keys and events. The caller has already checked that k is an
// object.
float keyTime(const json& k, const std::string& path) {
    float t = number(member(k, "time", path), at(path, "time"));
    if (t < 0) throw BadKey{at(path, "time"), "must not be negative"};
    return t;
}

// Scene-file codecs for vectors and colours, so that controllers read values as scenes do.
template <class T> T codecValue(const json& v, const std::string& path) {
    T out{};
    LoadContext ctx(path);
    std::string err;
    if (!FieldCodec<T>::read(v, out, ctx, err)) throw BadKey{path, err};
    return out;
}

// Widens the short forms. A single number is uniform for scale (2 gives 2, 2, 2) and a turn about
// z for rotation (90 gives 0, 0, 90). A pair takes z from the caller: 0 for position and rotation,
// 1 for scale, so that a flat scale leaves depth unchanged. Other shapes go to the Vec3 codec,
// which reports what is wrong with them.
Vec3 vec3(const json& v, const std::string& path, float z, bool scalarIsUniform) {
    if (v.is_number()) {
        float s = number(v, path);
        return scalarIsUniform ? Vec3{s, s, s} : Vec3{0, 0, s};
    }
    if (v.is_array() && v.size() == 2) {
        Vec2 xy = codecValue<Vec2>(v, path);
        return {xy.x, xy.y, z};
    }
    return codecValue<Vec3>(v, path);
}

// Reads one optional curve. A missing key gives an empty list, which applyPose takes as leaving
// that property alone.
template <class T, class Read>
std::vector<Key<T>> readCurve(const json& clip, const char* name, const std::string& path, Read read) {
    std::vector<Key<T>> keys;
    auto it = clip.find(name);
    if (it == clip.end()) return keys;
    std::string p = at(path, name);
    for (size_t i = 0; i < array(*it, p).size(); ++i) {
        std::string kp = at(p, i);
        const json& k = object((*it)[i], kp);
        float t = keyTime(k, kp);
        keys.push_back({t, read(member(k, "value", kp), at(kp, "value"))});
    }
    // Playback walks the keys in rising time, so the file's order is not relied on. The stable
    // sort keeps keys of equal time in file order, which makes the result of such a pair
    // predictable.
    std::stable_sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return keys;
}

// Reads the keys first and settles the length last, because without an explicit length it depends
// on the latest key time gathered by seen().
std::shared_ptr<const Clip> readClip(const json& j, const std::string& path) {
    object(j, path);
    auto clip = std::make_shared<Clip>();
    float lastKey = 0;
    bool hasKeys = false;
    auto seen = [&](float t) {
        lastKey = std::max(lastKey, t);
        hasKeys = true;
    };

    if (auto it = j.find("loop"); it != j.end()) clip->loop = boolean(*it, at(path, "loop"));

    float shorthandLength = 0;
    if (auto it = j.find("frames"); it != j.end()) {
        std::string p = at(path, "frames");
        // The rate is read only alongside "frames", and must be above 0 because the frame times
        // and the length are divided by it.
        float rate = 10;
        if (auto r = j.find("frameRate"); r != j.end()) {
            rate = number(*r, at(path, "frameRate"));
            if (rate <= 0) throw BadKey{at(path, "frameRate"), "must be above 0"};
        }
        // Frame i starts at i / rate, so the list is already in order. The sprite name is not
        // looked up here; the null sprite and the false flag are filled in by Animator::applyPose
        // when the frame is loaded.
        for (size_t i = 0; i < array(*it, p).size(); ++i)
            clip->sprites.push_back({static_cast<float>(i) / rate, text((*it)[i], at(p, i)), nullptr, false});
        // Counts the last frame's full duration: 4 frames at 10 per second start at 0, 0.1, 0.2
        // and 0.3 but last 0.4. That is why these keys do not go through seen(), which would give
        // 0.3.
        shorthandLength = static_cast<float>(clip->sprites.size()) / rate;
    }
    if (auto it = j.find("sprites"); it != j.end()) {
        // An empty "frames" list leaves nothing to clash with, so "sprites" is then accepted.
        if (!clip->sprites.empty()) throw BadKey{at(path, "sprites"), "give either \"frames\" or \"sprites\""};
        std::string p = at(path, "sprites");
        for (size_t i = 0; i < array(*it, p).size(); ++i) {
            std::string kp = at(p, i);
            const json& k = object((*it)[i], kp);
            float t = keyTime(k, kp);
            clip->sprites.push_back({t, text(member(k, "sprite", kp), at(kp, "sprite")), nullptr, false});
            seen(t);
        }
        std::stable_sort(clip->sprites.begin(), clip->sprites.end(), [](auto& a, auto& b) { return a.time < b.time; });
    }
    clip->position =
        readCurve<Vec3>(j, "position", path, [](const json& v, const std::string& p) { return vec3(v, p, 0, false); });
    clip->rotation =
        readCurve<Vec3>(j, "rotation", path, [](const json& v, const std::string& p) { return vec3(v, p, 0, false); });
    clip->scale =
        readCurve<Vec3>(j, "scale", path, [](const json& v, const std::string& p) { return vec3(v, p, 1, true); });
    clip->color =
        readCurve<Color>(j, "color", path, [](const json& v, const std::string& p) { return codecValue<Color>(v, p); });
    // Curve keys count towards the length just as sprite keys and events do.
    for (auto* curve : {&clip->position, &clip->rotation, &clip->scale})
        for (auto& k : *curve) seen(k.time);
    for (auto& k : clip->color) seen(k.time);

    if (auto it = j.find("events"); it != j.end()) {
        std::string p = at(path, "events");
        for (size_t i = 0; i < array(*it, p).size(); ++i) {
            std::string kp = at(p, i);
            const json& e = object((*it)[i], kp);
            AnimEvent ev{keyTime(e, kp), text(member(e, "function", kp), at(kp, "function")), {}};
            if (ev.function.empty()) throw BadKey{at(kp, "function"), "must not be empty"};
            // Counts the argument kinds given, since each one overwrites ev.arg. With none, the
            // argument keeps its empty default.
            int args = 0;
            if (auto a = e.find("string"); a != e.end()) {
                ev.arg = text(*a, at(kp, "string"));
                ++args;
            }
            if (auto a = e.find("int"); a != e.end()) {
                // A fraction such as 1.5 is refused rather than cut to an int.
                if (!a->is_number_integer()) throw BadKey{at(kp, "int"), "expected an integer"};
                ev.arg = static_cast<int>(a->get<long long>());
                ++args;
            }
            if (auto a = e.find("float"); a != e.end()) {
                ev.arg = number(*a, at(kp, "float"));
                ++args;
            }
            if (args > 1) throw BadKey{kp, "an event takes at most one of \"string\", \"int\", \"float\""};
            seen(ev.time);
            clip->events.push_back(std::move(ev));
        }
        // Animator::fireEvents stops at the first event past its span and so needs rising times.
        // Events at the same time go out in file order.
        std::stable_sort(clip->events.begin(), clip->events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    }

    // An explicit length wins, even over later keys. Otherwise the frame shorthand counts,
    // stretched to the last key: 4 frames at 10 per second with an event at 0.6 give 0.6, not 0.4.
    // Failing that, the last key decides. A clip whose keys all lie at 0 must state its length,
    // because playback divides by it and wraps on it.
    if (auto it = j.find("length"); it != j.end()) {
        clip->length = number(*it, at(path, "length"));
        if (clip->length <= 0) throw BadKey{at(path, "length"), "must be above 0"};
    } else if (shorthandLength > 0) {
        clip->length = std::max(shorthandLength, lastKey);
    } else if (hasKeys && lastKey > 0) {
        clip->length = lastKey;
    } else {
        throw BadKey{at(path, "length"), "missing (the clip's keys do not give a length above 0)"};
    }
    return clip;
}

// Mode names must match exactly, including case.
ConditionMode readMode(const json& v, const std::string& path) {
    static const std::map<std::string, ConditionMode> modes = {
        {"If", ConditionMode::If},     {"IfNot", ConditionMode::IfNot},   {"Greater", ConditionMode::Greater},
        {"Less", ConditionMode::Less}, {"Equals", ConditionMode::Equals}, {"NotEqual", ConditionMode::NotEqual}};
    auto it = modes.find(text(v, path));
    if (it == modes.end()) throw BadKey{path, "unknown mode \"" + v.get<std::string>() + "\""};
    return it->second;
}

// Turns names into indices, so playback does no string lookups. All parameters and state names
// must already be in c, or a valid name would be reported as unknown.
Transition readTransition(const json& j, const std::string& path, const AnimatorController& c) {
    object(j, path);
    Transition t;
    std::string to = text(member(j, "to", path), at(path, "to"));
    t.to = c.findState(to);
    if (t.to < 0) throw BadKey{at(path, "to"), "no state \"" + to + "\""};
    if (auto it = j.find("exitTime"); it != j.end()) {
        t.hasExitTime = true;
        t.exitTime = number(*it, at(path, "exitTime"));
        // There is no upper limit: on a looping clip, 2.5 means two and a half cycles.
        if (t.exitTime < 0) throw BadKey{at(path, "exitTime"), "must not be negative"};
    }
    if (auto it = j.find("conditions"); it != j.end()) {
        std::string p = at(path, "conditions");
        for (size_t i = 0; i < array(*it, p).size(); ++i) {
            std::string cp = at(p, i);
            const json& cj = object((*it)[i], cp);
            Condition cond;
            std::string name = text(member(cj, "parameter", cp), at(cp, "parameter"));
            cond.param = c.findParam(name);
            if (cond.param < 0) throw BadKey{at(cp, "parameter"), "no parameter \"" + name + "\""};
            cond.mode = readMode(member(cj, "mode", cp), at(cp, "mode"));
            ParamType type = c.params[static_cast<size_t>(cond.param)].type;
            bool flag = cond.mode == ConditionMode::If || cond.mode == ConditionMode::IfNot;
            bool equality = cond.mode == ConditionMode::Equals || cond.mode == ConditionMode::NotEqual;
            bool boolish = type == ParamType::Bool || type == ParamType::Trigger;
            // Animator::tryTransitions compares without looking at types, so misfits must be
            // stopped here. "If" on an int fails because flag and boolish differ, as does
            // "Greater" on a bool; "Equals" on a float passes that test and fails the second,
            // since equality is for ints only.
            if (flag != boolish || (equality && type != ParamType::Int))
                throw BadKey{at(cp, "mode"), "mode does not fit the parameter's type"};
            // Required for the comparing modes; If and IfNot do not read it.
            if (!flag) cond.threshold = number(member(cj, "threshold", cp), at(cp, "threshold"));
            t.conditions.push_back(cond);
        }
    }
    // With neither, the transition would hold on every check and the state would be left on its
    // first update.
    if (!t.hasExitTime && t.conditions.empty()) throw BadKey{path, "a transition needs an exit time or a condition"};
    return t;
}

// Reads in the order of dependence: parameters and shared clips, then state names, then state
// bodies, and last the any-state list and default state, which refer back to them.
std::shared_ptr<AnimatorController> readController(const json& doc) {
    object(doc, "(top)");
    auto c = std::make_shared<AnimatorController>();
    if (auto it = doc.find("parameters"); it != doc.end()) {
        for (size_t i = 0; i < array(*it, "parameters").size(); ++i) {
            std::string p = at("parameters", i);
            const json& pj = object((*it)[i], p);
            ParamDef d;
            d.name = text(member(pj, "name", p), at(p, "name"));
            // Duplicates are refused because findParam would never reach the second one.
            if (c->findParam(d.name) >= 0) throw BadKey{at(p, "name"), "parameter \"" + d.name + "\" given twice"};
            std::string type = text(member(pj, "type", p), at(p, "type"));
            if (type == "bool")
                d.type = ParamType::Bool;
            else if (type == "int")
                d.type = ParamType::Int;
            else if (type == "float")
                d.type = ParamType::Float;
            else if (type == "trigger")
                d.type = ParamType::Trigger;
            else
                throw BadKey{at(p, "type"), "unknown type \"" + type + "\""};
            // Without a default, the value ParamDef starts with is kept. Bools become 1 or 0,
            // matching how Animator stores them.
            if (auto dv = pj.find("default"); dv != pj.end()) {
                std::string dp = at(p, "default");
                if (d.type == ParamType::Bool)
                    d.defaultValue = boolean(*dv, dp) ? 1.0f : 0.0f;
                else if (d.type == ParamType::Int) {
                    if (!dv->is_number_integer()) throw BadKey{dp, "expected an integer"};
                    d.defaultValue = static_cast<float>(dv->get<long long>());
                } else if (d.type == ParamType::Float)
                    d.defaultValue = number(*dv, dp);
                else
                    throw BadKey{dp, "a trigger has no default"};
            }
            c->params.push_back(d);
        }
    }

    // Needed only while reading. States naming the same clip share one Clip object, together with
    // the sprites loaded into it; a clip that no state uses is still checked and then freed.
    std::map<std::string, std::shared_ptr<const Clip>> clips;
    if (auto it = doc.find("clips"); it != doc.end())
        for (auto& [name, cj] : object(*it, "clips").items()) clips[name] = readClip(cj, at("clips", name));

    const json& states = array(member(doc, "states", ""), "states");
    // At least one state is needed, because setController enters the default state without a
    // check.
    if (states.empty()) throw BadKey{"states", "no state"};
    // Names first, so that transitions may point forward.
    for (size_t i = 0; i < states.size(); ++i) {
        std::string p = at("states", i);
        StateDef s;
        s.name = text(member(object(states[i], p), "name", p), at(p, "name"));
        if (s.name.empty()) throw BadKey{at(p, "name"), "must not be empty"};
        if (c->findState(s.name) >= 0) throw BadKey{at(p, "name"), "state \"" + s.name + "\" given twice"};
        c->states.push_back(std::move(s));
    }
    // Second pass over the same array, so index i fits both lists. c->states no longer grows here,
    // which keeps the reference s valid while transitions are added.
    for (size_t i = 0; i < states.size(); ++i) {
        std::string p = at("states", i);
        const json& sj = states[i];
        StateDef& s = c->states[i];
        // Zero and negative speeds are accepted; Animator::update then holds the pose.
        if (auto it = sj.find("speed"); it != sj.end()) s.speed = number(*it, at(p, "speed"));
        if (auto it = sj.find("clip"); it != sj.end()) {
            // A string names a shared clip, while anything else is read as a clip of this state's
            // own.
            if (it->is_string()) {
                auto ci = clips.find(it->get<std::string>());
                if (ci == clips.end()) throw BadKey{at(p, "clip"), "no clip \"" + it->get<std::string>() + "\""};
                s.clip = ci->second;
            } else {
                s.clip = readClip(*it, at(p, "clip"));
            }
        }
        if (auto it = sj.find("transitions"); it != sj.end()) {
            std::string tp = at(p, "transitions");
            for (size_t k = 0; k < array(*it, tp).size(); ++k)
                s.transitions.push_back(readTransition((*it)[k], at(tp, k), *c));
        }
    }
    if (auto it = doc.find("anyState"); it != doc.end())
        for (size_t k = 0; k < array(*it, "anyState").size(); ++k)
            c->anyState.push_back(readTransition((*it)[k], at("anyState", k), *c));
    // When the key is absent, defaultState keeps its initial value.
    if (auto it = doc.find("defaultState"); it != doc.end()) {
        std::string name = text(*it, "defaultState");
        c->defaultState = c->findState(name);
        if (c->defaultState < 0) throw BadKey{"defaultState", "no state \"" + name + "\""};
    }
    return c;
}

// Keyed by resource name, not by file path. The map's own reference keeps a controller loaded
// after its last animator is gone, until unloadUnused runs.
std::map<std::string, std::shared_ptr<const AnimatorController>>& cache() {
    static std::map<std::string, std::shared_ptr<const AnimatorController>> c;
    return c;
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorControllers::parse(const std::string& textIn,
                                                                     const std::string& source) {
    // The last argument turns parse exceptions off, so bad JSON comes back as a discarded value
    // and BadKey is the one exception handled below.
    json doc = json::parse(textIn, nullptr, false);
    if (doc.is_discarded()) {
        Log::error(source + ": not valid JSON");
        return nullptr;
    }
    try {
        auto c = readController(doc);
        // Set after a good read; Animator puts it in its own messages to name the file.
        c->source = source;
        return c;
    } catch (const BadKey& e) {
        Log::error(source + ": " + e.key + ": " + e.why);
        return nullptr;
    }
}

// Only good controllers are stored, so a name that failed is looked up and read again on the next
// call. Callers with the same name get the same object.
std::shared_ptr<const AnimatorController> AnimatorControllers::load(const std::string& name) {
    if (auto it = cache().find(name); it != cache().end()) return it->second;
    auto file = Resources::findResource(name, {".json"});
    if (!file) return nullptr;
    auto body = Files::readText(*file);
    if (!body) {
        Log::error(file->string() + ": cannot be read");
        return nullptr;
    }
    auto c = parse(*body, file->string());
    if (c) cache()[name] = c;
    return c;
}

void AnimatorControllers::unloadUnused() {
    for (auto it = cache().begin(); it != cache().end();) {
        // A count of 1 means the map holds the last reference. Erasing then frees the controller,
        // and the next load of that name reads the file again.
        if (it->second.use_count() == 1)
            it = cache().erase(it);
        else
            ++it;
    }
}

}  // namespace dt
