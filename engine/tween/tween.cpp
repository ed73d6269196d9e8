/*
 * Runs timed changes of position, rotation, scale or a plain number, with callbacks and messages
 * on the way and at the end. The builder functions put a Record into the one TweenSystem and
 * return a handle that holds just its id, so handles outlive their tween harmlessly: a lookup that
 * fails makes the call do nothing. update() steps the records once a frame; a record first waits
 * out its delay, then begin() reads the object's state, apply() writes the new one, and step()
 * ends it. Records are marked dead first and freed by sweep() outside the pass, because callbacks
 * may stop or create tweens while one is being stepped.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"

namespace dt {
namespace {
TweenSystem* g_tweens = nullptr;
// Time left below this counts as none (frame times do not add up exactly in floating point).
constexpr double kTimeEpsilon = 1e-5;

}  // namespace

// t is clamped first, so the result stays within 0 to 1. The InOut curves join two mirrored halves
// at 0.5: QuadInOut gives 0.125 at t = 0.25 and 1 - 2 * 0.0625 = 0.875 at t = 0.75.
float applyEase(Ease e, float t) {
    t = mathf::clamp01(t);
    switch (e) {
        case Ease::Linear: return t;
        case Ease::QuadIn: return t * t;
        case Ease::QuadOut: return t * (2 - t);
        case Ease::QuadInOut: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::CubicIn: return t * t * t;
        case Ease::CubicOut: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::CubicInOut: {
            if (t < 0.5f) return 4 * t * t * t;
            float u = 1 - t;
            return 1 - 4 * u * u * u;
        }
    }
    return t;
}

enum class TweenKind { MoveTo, MoveBy, RotateTo, RotateBy, ScaleTo, ScaleBy, Value, Path };

// The state of one tween. It holds its objects weakly, so a tween never keeps an object alive;
// objectAlive() is checked before each step instead.
struct TweenSystem::Record {
    uint64_t id = 0;
    TweenKind kind = TweenKind::Value;
    Weak<GameObject> target;  // the tweened object; for value tweens the owner's object
    Weak<Object> owner;       // value tweens: what the tween lives with
    Vec3 arg;                 // target, offset or factor
    float from = 0, to = 0;
    std::string pathName;
    std::vector<Vec3> points;

    double duration = 0, delayLeft = 0, elapsed = 0;
    float speed = 0;
    Ease ease = Ease::Linear;
    bool local = false, unscaled = false, paused = false, started = false, dead = false;
    uint64_t createdFrame = 0;

    // Filled by begin(), not when the tween is made, so a delayed tween sets out from wherever the
    // object is once the delay is over.
    Vec3 start, end;
    std::vector<float> cumulative;  // path: length up to each point

    struct UpdateCb {
        Weak<Object> owner;
        // Tells a callback that never had an owner (call it) from one whose owner has gone (skip
        // it); the weak pointer is null in both cases.
        bool bound = false;
        std::function<void(float)> fn;
    };
    struct CompleteCb {
        Weak<Object> owner;
        bool bound = false;
        std::function<void()> fn;
    };
    std::vector<UpdateCb> updates;
    std::vector<CompleteCb> completes;
    std::vector<std::pair<std::string, Weak<GameObject>>> updateMessages, completeMessages;

    // A value tween is judged by its owner, since its target is null when the owner is neither a
    // game object nor a component.
    bool objectAlive() const {
        return !destroyPendingInHierarchy(kind == TweenKind::Value ? owner.get() : target.get());
    }
    // Tweens with the same channel write the same part of the transform and displace each other in
    // begin(). Paths count as moves. Value tweens get -1, which begin() leaves out, so many can
    // run side by side.
    int channel() const {
        switch (kind) {
            case TweenKind::MoveTo:
            case TweenKind::MoveBy:
            case TweenKind::Path: return 0;
            case TweenKind::RotateTo:
            case TweenKind::RotateBy: return 1;
            case TweenKind::ScaleTo:
            case TweenKind::ScaleBy: return 2;
            case TweenKind::Value: return -1;
        }
        return -1;
    }
};

// ---- module ----

TweenSystem::TweenSystem() { g_tweens = this; }
TweenSystem::~TweenSystem() {
    // The check keeps the destruction of an older system from unhooking a newer one that has taken
    // its place.
    if (g_tweens == this) g_tweens = nullptr;
}
TweenSystem* TweenSystem::get() { return g_tweens; }

int TweenSystem::activeCount() const {
    return static_cast<int>(std::count_if(records_.begin(), records_.end(), [](auto& r) { return !r->dead; }));
}

// Dead records stay in the map until the sweep, so they are filtered here; a tween stopped during
// a pass reads as gone at once.
TweenSystem::Record* TweenSystem::find(uint64_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() || it->second->dead ? nullptr : it->second;
}

uint64_t TweenSystem::add(std::unique_ptr<Record> r) {
    r->id = nextId_++;
    r->createdFrame = Engine::exists() ? Time::frameCount() : 0;
    // The map keeps a raw pointer. It stays valid while records_ grows, because the vector moves
    // the unique_ptrs and not the records.
    byId_[r->id] = r.get();
    records_.push_back(std::move(r));
    return records_.back()->id;
}

void TweenSystem::kill(Record& r) {
    r.dead = true;
    // During a pass the record may be the one step() is working on further up the call stack, so
    // freeing it waits for the end of update().
    if (!stepping_) sweep();
}

void TweenSystem::killAll() {
    for (auto& r : records_) r->dead = true;
    if (!stepping_) sweep();
}

// Returns a separate list, so a caller may kill entries while looping over it. Value tweens are
// found through the object of their owner; paused and delayed tweens are included.
std::vector<TweenSystem::Record*> TweenSystem::of(GameObject* obj) const {
    std::vector<Record*> v;
    if (!obj) return v;
    for (auto& r : records_)
        if (!r->dead && r->target.get() == obj) v.push_back(r.get());
    return v;
}

void TweenSystem::sweep() {
    std::erase_if(records_, [this](const std::unique_ptr<Record>& r) {
        if (!r->dead) return false;
        // The id must leave the map together with its record, or find() would follow a dangling
        // pointer.
        byId_.erase(r->id);
        return true;
    });
}

void TweenSystem::update() {
    const uint64_t frame = Time::frameCount();
    stepping_ = true;
    // Tweens made during this pass (by callbacks) join the next frame: index, not iterators.
    for (size_t i = 0; i < records_.size(); ++i) {
        Record* r = records_[i].get();
        // The frame check holds back any tween made earlier in this same frame, not just those
        // made by callbacks. It also gives the builder calls chained after creation time to set
        // delay, space and path before the first step.
        if (r->dead || r->paused || r->createdFrame == frame) continue;
        step(*r);
    }
    stepping_ = false;
    sweep();
}

// Fixes the start, the end and the duration when the delay is over. Except for value tweens the
// target must be alive, which step() has checked. On false, step() drops the tween without
// completion callbacks.
bool TweenSystem::begin(Record& r) {
    GameObject* g = r.target.get();
    Transform* tr = g ? &g->transform() : nullptr;
    double distance = 0;
    switch (r.kind) {
        case TweenKind::MoveTo:
        case TweenKind::MoveBy:
            r.start = r.local ? tr->localPosition() : tr->position();
            // A local MoveBy offset is turned by the object's rotation as it is now, so it runs
            // along the object's own axes. Turning the object later does not bend the course.
            if (r.kind == TweenKind::MoveTo)
                r.end = r.arg;
            else
                r.end = r.start + (r.local ? tr->localRotation().rotate(r.arg) : r.arg);
            distance = (r.end - r.start).length();
            break;
        case TweenKind::RotateTo:
        case TweenKind::RotateBy:
            r.start = r.local ? tr->localEulerAngles() : tr->eulerAngles();
            // RotateTo goes the short way round on each axis: from 350 to 10 the difference is 20,
            // so the end is 370. RotateBy keeps the full amount, so 720 makes two turns.
            if (r.kind == TweenKind::RotateTo)
                r.end = r.start + Vec3{mathf::deltaAngle(r.start.x, r.arg.x), mathf::deltaAngle(r.start.y, r.arg.y),
                                       mathf::deltaAngle(r.start.z, r.arg.z)};
            else
                r.end = r.start + r.arg;
            distance = (r.end - r.start).length();
            break;
        case TweenKind::ScaleTo:
        case TweenKind::ScaleBy:
            r.start = tr->localScale();
            r.end = r.kind == TweenKind::ScaleTo ? r.arg : Vec3::scale(r.start, r.arg);
            distance = (r.end - r.start).length();
            break;
        case TweenKind::Value: distance = std::fabs(r.to - r.from); break;
        case TweenKind::Path: {
            if (!r.pathName.empty()) {
                TweenPath* p = TweenPath::find(r.pathName);
                if (!p) {
                    Log::error("tween: no path named \"" + r.pathName + "\" for " + g->name());
                    return false;
                }
                // The nodes are copied, so changing or disabling the path component later does not
                // affect a tween under way.
                r.points = p->nodes;
            }
            Vec3 here = r.local ? tr->localPosition() : tr->position();
            // The object's own position becomes the first point, so it travels to the first node
            // instead of jumping there. From (0, 0, 0) with nodes (3, 0, 0) and (3, 4, 0),
            // cumulative becomes 0, 3, 7.
            r.points.insert(r.points.begin(), here);
            r.cumulative.assign(1, 0.0f);
            for (size_t i = 1; i < r.points.size(); ++i)
                r.cumulative.push_back(r.cumulative.back() + (r.points[i] - r.points[i - 1]).length());
            distance = r.cumulative.back();
            break;
        }
    }
    // A speed replaces the seconds given: a distance of 6 at speed 2 lasts 3 seconds. For
    // rotations the distance is in degrees, for value tweens it is the difference of the numbers.
    // No distance gives duration 0, which ends on this step.
    if (r.speed > 0) r.duration = distance / r.speed;
    // The same kind of change already running on this object gives way to this one.
    if (int ch = r.channel(); ch >= 0) {
        // Just started tweens give way; one still in its delay is left alone and takes over in its
        // turn when it begins. The displaced tween gets no completion callbacks. Marking it dead
        // is enough, as the sweep follows the pass.
        for (auto& o : records_)
            if (o.get() != &r && !o->dead && o->started && o->channel() == ch && o->target == r.target) o->dead = true;
    }
    r.started = true;
    return true;
}

// On the last step the end values are written directly instead of being interpolated, so no
// rounding error is left behind.
void TweenSystem::apply(Record& r, float t, bool last) {
    float e = last ? 1.0f : applyEase(r.ease, t);
    GameObject* g = r.target.get();
    // What callbacks and messages receive: the eased progress from 0 to 1, or for value tweens the
    // current number.
    float reported = e;
    auto lerp3 = [&](Vec3 a, Vec3 b) { return last ? b : a + (b - a) * e; };
    switch (r.kind) {
        case TweenKind::MoveTo:
        case TweenKind::MoveBy: {
            Vec3 p = lerp3(r.start, r.end);
            r.local ? g->transform().setLocalPosition(p) : g->transform().setPosition(p);
            break;
        }
        case TweenKind::RotateTo:
        case TweenKind::RotateBy: {
            // Landing on a RotateTo sets the asked angles themselves, not start + turn.
            Vec3 a = last && r.kind == TweenKind::RotateTo ? r.arg : lerp3(r.start, r.end);
            r.local ? g->transform().setLocalEulerAngles(a) : g->transform().setEulerAngles(a);
            break;
        }
        case TweenKind::ScaleTo:
        case TweenKind::ScaleBy: g->transform().setLocalScale(lerp3(r.start, r.end)); break;
        case TweenKind::Value: reported = last ? r.to : r.from + (r.to - r.from) * e; break;
        case TweenKind::Path: {
            Vec3 p = r.points.back();
            float total = r.cumulative.back();
            if (!last && total > 0) {
                // Finds the segment by distance, so speed does not depend on how the nodes are
                // spaced. With cumulative 0, 3, 7 and e = 0.5, at is 3.5, i stops at 2 and f = 0.5
                // / 4 = 0.125. A segment of zero length takes f = 1 to avoid dividing by zero.
                float at = total * e;
                size_t i = 1;
                while (i + 1 < r.points.size() && r.cumulative[i] < at) ++i;
                float seg = r.cumulative[i] - r.cumulative[i - 1];
                float f = seg > 0 ? (at - r.cumulative[i - 1]) / seg : 1.0f;
                p = Vec3::lerp(r.points[i - 1], r.points[i], f);
            }
            r.local ? g->transform().setLocalPosition(p) : g->transform().setPosition(p);
            break;
        }
    }
    const uint64_t id = r.id;
    // Indexing allows a callback to add further callbacks to this tween, which may reallocate the
    // vector.
    for (size_t i = 0; i < r.updates.size(); ++i) {
        auto cb = r.updates[i];  // a copy: the callback may stop this tween
        if (cb.bound && destroyPendingInHierarchy(cb.owner.get())) continue;
        cb.fn(reported);
        // Once a callback has stopped the tween or destroyed its object, the remaining callbacks
        // and messages are skipped.
        if (!find(id) || !r.objectAlive()) return;
    }
    for (size_t i = 0; i < r.updateMessages.size(); ++i) {
        auto m = r.updateMessages[i];
        if (GameObject* to = m.second.get()) to->sendMessage(m.first, reported);
        if (!find(id) || !r.objectAlive()) return;
    }
}

void TweenSystem::step(Record& r) {
    if (!r.objectAlive()) {
        r.dead = true;  // its object is gone: ends silently
        return;
    }
    double dt = r.unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (!r.started) {
        r.delayLeft -= dt;
        if (r.delayLeft > kTimeEpsilon) return;
        // With a delay of 0.05 and frames of 0.02, delayLeft goes 0.03, 0.01, -0.01, so the tween
        // starts in the third frame with 0.01 already elapsed. The max covers a leftover below
        // kTimeEpsilon.
        dt = std::max(0.0, -r.delayLeft);  // the rest of the frame counts toward the tween
        if (!begin(r)) {
            r.dead = true;
            return;
        }
    }
    r.elapsed += dt;
    // A duration of about zero ends at once, which also keeps the division below from dividing by
    // zero.
    bool last = r.duration <= kTimeEpsilon || r.elapsed >= r.duration - kTimeEpsilon;
    float t = last ? 1.0f : static_cast<float>(r.elapsed / r.duration);
    const uint64_t id = r.id;
    apply(r, t, last);
    // A callback run by apply() may have stopped the tween; then it counts as stopped, not
    // completed.
    if (!last || !find(id)) return;
    // Completion: the tween is over before its callbacks run, so they may start a new one of
    // the same kind on the object.
    r.dead = true;
    if (!r.objectAlive()) return;
    auto completes = r.completes;
    auto messages = r.completeMessages;
    for (auto& cb : completes) {
        if (cb.bound && destroyPendingInHierarchy(cb.owner.get())) continue;
        cb.fn();
    }
    for (auto& m : messages)
        if (GameObject* to = m.second.get()) to->sendMessage(m.first);
}

// ---- builder ----

namespace {
// Used by the functions that create tweens, to report a missing module once per process. Other
// calls ask TweenSystem::get() and stay silent.
TweenSystem* system() {
    TweenSystem* s = TweenSystem::get();
    if (!s) {
        static bool told = false;
        if (!told) Log::error("tween: no tween module is installed; tweens do nothing");
        told = true;
    }
    return s;
}

GameObject* objectOf(Object* o) {
    if (auto* g = dynamic_cast<GameObject*>(o)) return g;
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    return nullptr;
}
}  // namespace

// Returns id 0 without a system or an object; a handle with id 0 ignores later calls, so chains
// need no null checks. Negative seconds count as 0. Nothing is read from the transform yet.
static uint64_t makeTween(TweenKind kind, GameObject* obj, Vec3 arg, float seconds) {
    TweenSystem* s = system();
    if (!s || !obj) return 0;
    auto r = std::make_unique<TweenSystem::Record>();
    r->kind = kind;
    r->target = obj;
    r->arg = arg;
    r->duration = std::max(0.0f, seconds);
    return s->add(std::move(r));
}

Tween Tween::moveTo(GameObject* obj, Vec3 target, float seconds) {
    return Tween(makeTween(TweenKind::MoveTo, obj, target, seconds));
}
Tween Tween::moveBy(GameObject* obj, Vec3 delta, float seconds) {
    return Tween(makeTween(TweenKind::MoveBy, obj, delta, seconds));
}
Tween Tween::rotateTo(GameObject* obj, Vec3 euler, float seconds) {
    return Tween(makeTween(TweenKind::RotateTo, obj, euler, seconds));
}
Tween Tween::rotateBy(GameObject* obj, Vec3 euler, float seconds) {
    return Tween(makeTween(TweenKind::RotateBy, obj, euler, seconds));
}
Tween Tween::scaleTo(GameObject* obj, Vec3 scale, float seconds) {
    return Tween(makeTween(TweenKind::ScaleTo, obj, scale, seconds));
}
Tween Tween::scaleBy(GameObject* obj, Vec3 factor, float seconds) {
    return Tween(makeTween(TweenKind::ScaleBy, obj, factor, seconds));
}

Tween Tween::value(Object* owner, float from, float to, float seconds) {
    TweenSystem* s = system();
    if (!s || !owner) return Tween(0);
    auto r = std::make_unique<TweenSystem::Record>();
    r->kind = TweenKind::Value;
    r->owner = owner;
    // Lets stopAll(), pauseAll() and count() find the tween by object, although its life depends
    // on the owner.
    r->target = objectOf(owner);
    r->from = from;
    r->to = to;
    r->duration = std::max(0.0f, seconds);
    return Tween(s->add(std::move(r)));
}

Tween Tween::movePath(GameObject* obj, std::string pathName, float seconds) {
    Tween t(makeTween(TweenKind::Path, obj, {}, seconds));
    // Stored just after the record is added, which is early enough because stepping starts in a
    // later frame. The name is looked up by begin(), so the path may be enabled after this call.
    if (auto* r = t.id_ ? TweenSystem::get()->find(t.id_) : nullptr) r->pathName = std::move(pathName);
    return t;
}

Tween Tween::movePath(GameObject* obj, std::vector<Vec3> points, float seconds) {
    Tween t(makeTween(TweenKind::Path, obj, {}, seconds));
    if (auto* r = t.id_ ? TweenSystem::get()->find(t.id_) : nullptr) r->points = std::move(points);
    return t;
}

// Returns from the calling setter when the tween is over or was never made, so setters on a
// finished tween change nothing.
#define DT_TWEEN_RECORD(r)                                                  \
    TweenSystem::Record* r = nullptr;                                       \
    if (TweenSystem* s_ = TweenSystem::get(); s_ && id_) r = s_->find(id_); \
    if (!r) return *this

Tween& Tween::ease(Ease e) {
    DT_TWEEN_RECORD(r);
    r->ease = e;
    return *this;
}
Tween& Tween::delay(float seconds) {
    DT_TWEEN_RECORD(r);
    // Sets the whole delay and does not add to an earlier one; once the tween has started there is
    // no delay left to change.
    if (!r->started) r->delayLeft = std::max(0.0f, seconds);
    return *this;
}
Tween& Tween::speed(float unitsPerSecond) {
    DT_TWEEN_RECORD(r);
    if (unitsPerSecond > 0) r->speed = unitsPerSecond;
    return *this;
}
Tween& Tween::local(bool on) {
    DT_TWEEN_RECORD(r);
    // Fixed once started, because start and end were measured in the chosen space.
    if (!r->started) r->local = on;
    return *this;
}
Tween& Tween::unscaled(bool on) {
    DT_TWEEN_RECORD(r);
    r->unscaled = on;
    return *this;
}
Tween& Tween::onUpdate(std::function<void(float)> fn) {
    DT_TWEEN_RECORD(r);
    r->updates.push_back({{}, false, std::move(fn)});
    return *this;
}
// If the owner goes away, this callback is skipped while the tween itself carries on.
Tween& Tween::onUpdate(Object* owner, std::function<void(float)> fn) {
    DT_TWEEN_RECORD(r);
    r->updates.push_back({owner, true, std::move(fn)});
    return *this;
}
Tween& Tween::onComplete(std::function<void()> fn) {
    DT_TWEEN_RECORD(r);
    r->completes.push_back({{}, false, std::move(fn)});
    return *this;
}
Tween& Tween::onComplete(Object* owner, std::function<void()> fn) {
    DT_TWEEN_RECORD(r);
    r->completes.push_back({owner, true, std::move(fn)});
    return *this;
}
Tween& Tween::onUpdateMessage(std::string method, GameObject* receiver) {
    DT_TWEEN_RECORD(r);
    // Without a receiver the message goes to the tween's own object, for a value tween the object
    // of its owner.
    r->updateMessages.emplace_back(std::move(method), receiver ? Weak<GameObject>(receiver) : r->target);
    return *this;
}
Tween& Tween::onCompleteMessage(std::string method, GameObject* receiver) {
    DT_TWEEN_RECORD(r);
    r->completeMessages.emplace_back(std::move(method), receiver ? Weak<GameObject>(receiver) : r->target);
    return *this;
}
#undef DT_TWEEN_RECORD

// Stopped tweens leave the object where it is and run no completion callbacks.
void Tween::stopAll(GameObject* obj) {
    if (TweenSystem* s = TweenSystem::get())
        for (auto* r : s->of(obj)) s->kill(*r);
}
void Tween::pauseAll(GameObject* obj) {
    if (TweenSystem* s = TweenSystem::get())
        for (auto* r : s->of(obj)) r->paused = true;
}
void Tween::resumeAll(GameObject* obj) {
    if (TweenSystem* s = TweenSystem::get())
        for (auto* r : s->of(obj)) r->paused = false;
}
int Tween::count(GameObject* obj) {
    TweenSystem* s = TweenSystem::get();
    return s ? static_cast<int>(s->of(obj).size()) : 0;
}
void Tween::killAll() {
    if (TweenSystem* s = TweenSystem::get()) s->killAll();
}

// ---- handles ----

bool TweenHandle::active() const {
    // Paused and delayed tweens still count as active.
    TweenSystem* s = TweenSystem::get();
    return s && id_ && s->find(id_);
}
bool TweenHandle::paused() const {
    TweenSystem* s = TweenSystem::get();
    auto* r = s && id_ ? s->find(id_) : nullptr;
    return r && r->paused;
}
void TweenHandle::stop() {
    TweenSystem* s = TweenSystem::get();
    if (auto* r = s && id_ ? s->find(id_) : nullptr) s->kill(*r);
}
void TweenHandle::pause() {
    TweenSystem* s = TweenSystem::get();
    // A paused record is not stepped at all, so its delay stands still too.
    if (auto* r = s && id_ ? s->find(id_) : nullptr) r->paused = true;
}
void TweenHandle::resume() {
    TweenSystem* s = TweenSystem::get();
    if (auto* r = s && id_ ? s->find(id_) : nullptr) r->paused = false;
}

// ---- paths ----

namespace {
// Enabled paths in the order they were enabled, which settles which one wins when names repeat.
std::vector<Weak<TweenPath>>& paths() {
    static std::vector<Weak<TweenPath>> v;
    return v;
}
}  // namespace

DT_DEFINE_COMPONENT(TweenPath)

void TweenPath::describe(TypeBuilder<TweenPath>& b) {
    b.field("pathName", &TweenPath::pathName).field("nodes", &TweenPath::nodes);
}

void TweenPath::onEnable() {
    auto& v = paths();
    // Must come before the loop below, which follows each weak pointer without checking it.
    std::erase_if(v, [](const Weak<TweenPath>& w) { return !w.get(); });
    for (auto& w : v)
        if (w.get() != this && w->pathName == pathName && !pathName.empty())
            Log::warning("tween: two paths are named \"" + pathName + "\"; the first one is used");
    // A path with a repeated name is registered all the same: find() falls back to it once the
    // first one is disabled.
    v.emplace_back(this);
}

void TweenPath::onDisable() {
    std::erase_if(paths(), [this](const Weak<TweenPath>& w) { return !w.get() || w.get() == this; });
}

TweenPath* TweenPath::find(const std::string& name) {
    for (auto& w : paths())
        if (TweenPath* p = w.get(); p && p->pathName == name && p->isActiveAndEnabled()) return p;
    return nullptr;
}

void registerTweenComponents() { ComponentRegistry::add(TweenPath::staticType()); }

}  // namespace dt
