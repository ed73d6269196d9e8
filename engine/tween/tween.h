// Tweens: moves, rotations, scales and plain values that run over time, with eases, delays,
// speeds, named paths and callbacks.
//
//   dt::Tween::moveTo(obj, Vec3{3, 0, 0}, 0.5f).ease(dt::Ease::QuadOut).delay(0.2f)
//       .onComplete(owner, [] { ... });
//
// A tween exists from its factory call on; the builder calls that follow in the same statement
// set it up. It takes its start values when its delay ends (the first step after creation at
// the earliest: a tween never runs in the frame it was made), steps once per frame in the
// engine's module-update stage by the scaled frame time (unscaled() for real time), and lands
// exactly on its target in its last step, which also runs the completion callbacks.
//
// Lifetime: a tween of an object ends silently (no further callback) once the object is
// destroyed or marked for destruction; a callback bound to an owner is skipped once that owner
// is gone. A move, rotation or scale that begins on an object stops the one of the same kind
// (moves and path moves are one kind) already running there. Callbacks may start, stop and
// kill tweens, and destroy objects. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace dt {

enum class Ease { Linear, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut };
// The eased fraction for t in [0, 1]; 0 and 1 map to themselves exactly.
float applyEase(Ease e, float t);

// Refers to one tween; reads as inactive once it has finished, was stopped or killed.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(uint64_t id) : id_(id) {}
    bool active() const;
    bool paused() const;
    // Ends the tween where it is; no completion callback runs.
    void stop();
    void pause();
    void resume();
    uint64_t id() const { return id_; }

private:
    uint64_t id_ = 0;
};

class Tween {
public:
    // World position (local() for the position relative to the parent).
    static Tween moveTo(GameObject* obj, Vec3 target, float seconds);
    // By a world offset (local(): along the object's own axes, in its parent's units).
    static Tween moveBy(GameObject* obj, Vec3 delta, float seconds);
    // Euler angles in degrees, world (local() for the local rotation); each angle takes the
    // shorter way round.
    static Tween rotateTo(GameObject* obj, Vec3 euler, float seconds);
    static Tween rotateBy(GameObject* obj, Vec3 euler, float seconds);
    // The local scale.
    static Tween scaleTo(GameObject* obj, Vec3 scale, float seconds);
    static Tween scaleBy(GameObject* obj, Vec3 factor, float seconds);
    // A value from `from` to `to`, read through onUpdate / onUpdateMessage. Ends with its owner
    // (an object or a component); the owner's object is the one pause/stop-all act on.
    static Tween value(Object* owner, float from, float to, float seconds);
    // From the object's position through the points of the path named `pathName` (a TweenPath
    // in a loaded scene), at even speed along the line. An unknown name is logged when the
    // tween begins, and the tween ends without completing.
    static Tween movePath(GameObject* obj, std::string pathName, float seconds);
    static Tween movePath(GameObject* obj, std::vector<Vec3> points, float seconds);

    Tween& ease(Ease e);
    Tween& delay(float seconds);
    // Replaces the duration by distance / speed, measured when the tween begins: units per
    // second for moves, paths, scales and values, degrees per second for rotations.
    Tween& speed(float unitsPerSecond);
    Tween& local(bool on = true);
    Tween& unscaled(bool on = true);
    // Called after each step with the current value (value tweens) or the eased fraction.
    Tween& onUpdate(std::function<void(float)> fn);
    Tween& onUpdate(Object* owner, std::function<void(float)> fn);
    Tween& onComplete(std::function<void()> fn);
    Tween& onComplete(Object* owner, std::function<void()> fn);
    // Messages by method name to `receiver` (default: the tween's object, or the value tween
    // owner's object): the update message carries the float of onUpdate, the completion
    // message none.
    Tween& onUpdateMessage(std::string method, GameObject* receiver = nullptr);
    Tween& onCompleteMessage(std::string method, GameObject* receiver = nullptr);

    TweenHandle handle() const { return TweenHandle(id_); }
    operator TweenHandle() const { return handle(); }

    // All tweens of one object (object tweens, and value tweens whose owner is on it).
    static void stopAll(GameObject* obj);
    static void pauseAll(GameObject* obj);
    static void resumeAll(GameObject* obj);
    static int count(GameObject* obj);
    // Ends every tween at once, without completion callbacks.
    static void killAll();

private:
    explicit Tween(uint64_t id) : id_(id) {}
    uint64_t id_ = 0;
};

// Steps the tweens; one per engine. Tween factories log once and make nothing without it.
class TweenSystem : public EngineModule {
public:
    TweenSystem();
    ~TweenSystem() override;
    static TweenSystem* get();
    int activeCount() const;
    void update() override;

    struct Record;
    Record* find(uint64_t id) const;
    uint64_t add(std::unique_ptr<Record> r);
    void kill(Record& r);
    void killAll();
    std::vector<Record*> of(GameObject* obj) const;

private:
    void step(Record& r);
    bool begin(Record& r);
    void apply(Record& r, float t, bool last);
    void sweep();

    std::vector<std::unique_ptr<Record>> records_;
    std::unordered_map<uint64_t, Record*> byId_;
    uint64_t nextId_ = 1;
    bool stepping_ = false;
};

// A named list of points for path moves, set in scene files:
//   {"type": "TweenPath", "fields": {"pathName": "crab", "nodes": [[0, 0], [4, 1], [8, 0]]}}
// Points are world positions. Found by name while enabled in an active object.
class TweenPath : public Component {
    DT_COMPONENT(TweenPath, Component)
public:
    static void describe(TypeBuilder<TweenPath>& b);
    std::string pathName;
    std::vector<Vec3> nodes;

    // The first enabled path of that name, or nullptr.
    static TweenPath* find(const std::string& name);

protected:
    void onEnable() override;
    void onDisable() override;
};

void registerTweenComponents();

}  // namespace dt
