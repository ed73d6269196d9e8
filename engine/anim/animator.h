// Animator controllers and the Animator component: state machines of animation clips.
//
// A controller is a JSON file under Resources/, named by its resource path without extension
// ("Animations/Dino" is Resources/Animations/Dino.json). It holds typed parameters, states that
// each play one clip, transitions between states with conditions on the parameters and exit
// times, any-state transitions and a default state:
//
//   { "parameters": [ { "name": "Walk", "type": "bool", "default": false },      // bool|int|float|trigger
//                     { "name": "Go", "type": "trigger" } ],
//     "defaultState": "Idle",                                                    // else the first state
//     "clips": { "walk": { ...clip... } },                                       // optional shared clips
//     "states": [ { "name": "Idle", "speed": 1, "clip": "walk" | { ...clip... },   // no clip: 1 s, poses nothing
//                   "transitions": [ { "to": "Walk", "exitTime": 0.9,           // optional, normalized
//                                      "conditions": [ { "parameter": "Walk", "mode": "If" },
//                                                      { "parameter": "WalkState", "mode": "Equals",
//                                                        "threshold": 1 } ] } ] } ],
//     "anyState": [ { "to": "Eat", "conditions": [ ... ] } ] }
//
// A clip:
//   { "length": 1.0, "loop": true,                     // length: else frames / frameRate, else the last key
//     "frames": ["Sprites/dino/walk_0", "dino:walk_1"], "frameRate": 10,   // shorthand for "sprites"
//     "sprites":  [ { "time": 0, "sprite": "Sprites/dino/walk_0" } ],      // held until the next key
//     "position": [ { "time": 0, "value": [x, y(, z)] } ],                // local, linear between keys
//     "rotation": [ { "time": 0, "value": z | [x, y, z] } ],              // local euler degrees
//     "scale":    [ { "time": 0, "value": s | [x, y(, z)] } ],
//     "color":    [ { "time": 0, "value": [r, g, b(, a)] | "#RRGGBB[AA]" } ],
//     "events":   [ { "time": 0.5, "function": "AE_Jump", "string": "a" | "int": 1 | "float": 0.5 } ] }
// Times are seconds from the clip's start. Sprite keys are those of engine/render/texture.h.
// Sprite frames and colours go to the SpriteRenderer of the animator's own object. Frames are
// cut with the pixels-per-unit, pivot and raster size of the sprite the renderer held when the
// animator first gave it a frame, so frames drawn at one scale keep the scene's size and anchor.
//
// Conditions: If / IfNot (bool or trigger), Greater / Less (int or float against "threshold"),
// Equals / NotEqual (int). All conditions of a transition must hold. A trigger stays set until
// a transition that tests it is taken (or resetTrigger), which consumes it.
//
// Exit times: a transition with "exitTime" e may be taken only once the state's normalized time
// n has reached e; on a looping clip with e < 1 this holds in every cycle from its fraction e to
// the cycle's end. Without an exit time only the conditions count (at least one is required).
//
// Each update the state's time advances by the frame time (game time, or real time in
// UnscaledTime mode) times the animator's and the state's speed; the pose of the new time is
// applied, the events passed since the last update are sent, then the any-state transitions and
// after them the state's own are checked in file order and the first that holds is taken (at
// most one per update; an any-state transition never re-enters the current state). A new state
// starts at time 0, its pose is applied at once and its events at time 0 go out on the next
// update.
//
// Events are messages by method name to the animator's own object (GameObject::sendMessage). A
// handler may change parameters, play another state or destroy the object: events of the old
// state that were still due are then dropped, and a destroyed animator stops at once.
//
// A bad controller file gives one log line with the file and the key, and the animator stays
// inert (it animates nothing, parameter calls are ignored). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace dt {

class AnimatorController;

enum class AnimatorUpdateMode { Normal, UnscaledTime };

// What the animator plays now. Lengths in seconds; the normalized time counts whole cycles
// (2.25 is a quarter into the third cycle of a looping clip, and keeps growing past 1 on a
// clip that does not loop).
struct AnimatorStateInfo {
    std::string name;
    float length = 0;
    float normalizedTime = 0;
    bool loop = false;
    bool isName(const std::string& n) const { return !name.empty() && name == n; }
};

class Animator : public Component {
    DT_COMPONENT(Animator, Component)
public:
    static void describe(TypeBuilder<Animator>& b);
    Animator();
    ~Animator() override;

    // Editor fields.
    std::string controller;  // resource path of the controller, e.g. "Animations/Dino"
    float speed = 1;         // playback speed factor; 0 holds the pose
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    // Loads a controller by name and enters its default state with fresh parameter values.
    // False (and inert) when the file is missing or bad; either is logged once.
    bool setController(const std::string& name);
    // True when a valid controller is loaded.
    bool hasController() const;

    // Enters a state from a normalized time (0: its start), also when it is the current one.
    // An unknown name is logged and changes nothing.
    void play(const std::string& state, float normalizedTime = 0);

    AnimatorStateInfo currentState() const;
    bool isName(const std::string& state) const { return currentState().isName(state); }

    // Parameters. Setting an unknown name or one of another type is logged and ignored;
    // getters then read false / 0.
    void setBool(const std::string& name, bool v);
    void setInteger(const std::string& name, int v);
    void setFloat(const std::string& name, float v);
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool getBool(const std::string& name) const;
    int getInteger(const std::string& name) const;
    float getFloat(const std::string& name) const;
    bool hasParameter(const std::string& name) const;

protected:
    void awake() override;
    void update() override;

private:
    struct ParamValue;
    ParamValue* param(const std::string& name, int type, const char* op);
    const ParamValue* findParam(const std::string& name) const;
    void enter(int state, float normalizedTime);
    void applyPose();
    // Sends the events between the last update and now; false when the animator was destroyed
    // or a handler moved it to another state.
    bool fireEvents(float from, float to, bool includeFrom);
    bool tryTransitions(float prevTime);

    std::shared_ptr<const AnimatorController> ctl_;
    std::vector<ParamValue> params_;
    int state_ = -1;
    float time_ = 0;          // seconds into the current state (unbounded)
    bool freshState_ = true;  // events at the state's start time still to send
    uint64_t entries_ = 0;    // bumped on every state entry, to see changes made by handlers
    int lastSprite_ = -1;     // sprite key index last given to the renderer
    // How sprite frames are cut: the options of the renderer's sprite when the first frame is
    // given to it.
    SpriteOptions frameOptions_;
    bool frameOptionsTaken_ = false;
};

// Shared, parsed controllers.
class AnimatorControllers {
public:
    // The controller at Resources/<name>.json, shared through a cache. Null when the file is
    // missing (silent: the caller names what it looked for) or bad (one log line with file and key).
    static std::shared_ptr<const AnimatorController> load(const std::string& name);
    // Parses a controller from text; null and one log line naming source and key when bad.
    static std::shared_ptr<const AnimatorController> parse(const std::string& text, const std::string& source);
    // Drops cached controllers that no animator holds.
    static void unloadUnused();
};

void registerAnimComponents();

}  // namespace dt

DT_ENUM_NAMES(dt::AnimatorUpdateMode,
              {{"Normal", dt::AnimatorUpdateMode::Normal}, {"UnscaledTime", dt::AnimatorUpdateMode::UnscaledTime}})
