/*
 * Turns touches, and mouse button 0 when no touch is down, into finger and drag events for
 * subscribers. Once a frame, update matches the input against the fingers it tracks, follow
 * decides which events a tracked finger causes, and deliver calls the handlers. The subscription
 * lists are shared by all controllers and outlive them. A handler may destroy or switch off the
 * controller that calls it, so a false result is passed up and ends the update at once.
 */
#include "engine/gestures/gesture_controller.h"

#include <algorithm>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/input/input.h"

namespace dt {
namespace {

// Held by shared_ptr so that the snapshot in deliver keeps a handler alive after prune has dropped
// it from the list. Clearing active reaches that snapshot too, so an unsubscribed handler is
// skipped even in the middle of a delivery.
struct Subscription {
    uint64_t id = 0;
    Weak<Object> owner;
    Gestures::Handler fn;
    bool active = true;
};

constexpr int kEvents = 5;
std::vector<std::shared_ptr<Subscription>>& subs(GestureEvent e) {
    static std::vector<std::shared_ptr<Subscription>> lists[kEvents];
    return lists[static_cast<int>(e)];
}
uint64_t g_nextId = 1;
// With more than one controller switched on, only the first to run in a frame delivers.
uint64_t g_lastFrame = 0;
Weak<GestureController> g_lastController;

void prune(GestureEvent e) {
    std::erase_if(subs(e), [](const std::shared_ptr<Subscription>& s) {
        return !s->active || destroyPendingInHierarchy(s->owner.get());
    });
}

}  // namespace

uint64_t Gestures::subscribe(GestureEvent event, Object* owner, Handler fn) {
    auto s = std::make_shared<Subscription>();
    s->id = g_nextId++;
    s->owner = owner;
    s->fn = std::move(fn);
    subs(event).push_back(s);
    return s->id;
}

void Gestures::unsubscribe(uint64_t id) {
    for (int e = 0; e < kEvents; ++e)
        for (auto& s : subs(static_cast<GestureEvent>(e)))
            if (s->id == id) s->active = false;
    for (int e = 0; e < kEvents; ++e) prune(static_cast<GestureEvent>(e));
}

void Gestures::unsubscribeAll(Object* owner) {
    for (int e = 0; e < kEvents; ++e)
        for (auto& s : subs(static_cast<GestureEvent>(e)))
            if (s->owner == owner) s->active = false;
    for (int e = 0; e < kEvents; ++e) prune(static_cast<GestureEvent>(e));
}

int Gestures::count(GestureEvent event) {
    prune(event);
    return static_cast<int>(subs(event).size());
}

DT_DEFINE_COMPONENT(GestureController)

void GestureController::describe(TypeBuilder<GestureController>& b) {
    b.field("dragThreshold", &GestureController::dragThreshold)
        .field("useMouse", &GestureController::useMouse)
        .field("surviveSceneChange", &GestureController::surviveSceneChange);
}

void GestureController::start() {
    // Not in awake: that runs while the scene's roots are being placed.
    if (surviveSceneChange && !gameObject()->parent()) gameObject()->markSurviveSceneChange();
}

// Returns false once a handler has destroyed or switched off this controller; callers must then
// return without touching its members. Subscribers after that handler miss the event. A handler
// added during the walk is not in the snapshot and starts with the next event.
bool GestureController::deliver(GestureEvent event, const Finger& f) {
    Weak<GestureController> self(this);
    // A snapshot: handlers may subscribe and unsubscribe while it is walked.
    auto list = subs(event);
    for (auto& s : list) {
        if (!s->active) continue;
        if (destroyPendingInHierarchy(s->owner.get())) {
            s->active = false;
            continue;
        }
        s->fn(f);
        if (destroyPendingInHierarchy(self.get()) || !isActiveAndEnabled()) return false;
    }
    prune(event);
    return true;
}

// Moves one finger on by a frame, sending whichever of DragStart, Drag, DragEnd and FingerUp
// apply, in that order. The last position is updated even before a drag begins, so delta covers
// the latest step only: with a threshold of 10, a finger going from 0 to 6 to 12 sends nothing at
// 6, then DragStart with zero delta and Drag with delta 6, not 12. A canceled touch can't start a
// drag, but one under way still gets its DragEnd.
bool GestureController::follow(Tracked& t, Vec2 pos, bool released, bool canceled) {
    Finger f;
    f.index = t.index;
    f.isMouse = t.isMouse;
    f.screenPosition = pos;
    f.startScreenPosition = t.start;
    if (!t.dragging && !canceled && Vec2::distance(pos, t.start) >= dragThreshold) {
        t.dragging = true;
        if (!deliver(GestureEvent::DragStart, f)) return false;
    }
    if (t.dragging && pos != t.last) {
        f.delta = pos - t.last;
        t.last = pos;
        if (!deliver(GestureEvent::Drag, f)) return false;
        f.delta = {};
    }
    t.last = pos;
    if (!released) return true;
    if (t.dragging && !deliver(GestureEvent::DragEnd, f)) return false;
    f.canceled = canceled;
    return deliver(GestureEvent::FingerUp, f);
}

void GestureController::update() {
    uint64_t frame = Time::frameCount();
    // If the controller that ran this frame has since been destroyed, its weak handle is empty and
    // another may take over in the same frame.
    if (g_lastFrame == frame && g_lastController.get() && g_lastController.get() != this) return;
    g_lastFrame = frame;
    g_lastController = this;

    // The mouse is tracked with index 0, which a touch may also have, so both index and kind must
    // match.
    auto tracked = [&](int index, bool mouse) -> Tracked* {
        for (auto& t : fingers_)
            if (t.index == index && t.isMouse == mouse) return &t;
        return nullptr;
    };
    // Releases and moves of fingers already down first, then new fingers.
    // A copy of this frame's touches (subscribers may destroy this controller), kept from frame
    // to frame so that it allocates nothing once grown; only the engine's update pass runs this.
    const int n = Input::touchCount();
    static std::vector<Touch> touches;
    touches.clear();
    for (int i = 0; i < n; ++i) touches.push_back(Input::touch(i));
    for (const Touch& touch : touches) {
        if (touch.phase == TouchPhase::Began) continue;
        Tracked* t = tracked(touch.fingerId, false);
        if (!t) continue;  // went down while switched off
        bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        // A lifted finger leaves the tracked list before its handlers run and is followed through
        // the copy. Its id is then free for a touch that begins in the same frame.
        Tracked copy = *t;
        if (released) std::erase_if(fingers_, [&](const Tracked& x) { return x.index == copy.index && !x.isMouse; });
        Tracked* live = released ? &copy : t;
        if (!follow(*live, touch.position, released, touch.phase == TouchPhase::Canceled)) return;
    }
    for (const Touch& touch : touches) {
        if (touch.phase != TouchPhase::Began) continue;
        fingers_.push_back({touch.fingerId, false, touch.position, touch.position, false});
        Finger f;
        f.index = touch.fingerId;
        f.screenPosition = f.startScreenPosition = touch.position;
        if (!deliver(GestureEvent::FingerDown, f)) return;
    }

    // The mouse as finger 0, while no touch is down.
    if (Tracked* m = tracked(0, true)) {
        // A button that is no longer held counts as released even when no up event is seen, so the
        // finger can't stay down.
        bool released = !Input::mouseButton(0) || Input::mouseButtonUp(0);
        Tracked copy = *m;
        if (released) std::erase_if(fingers_, [](const Tracked& x) { return x.isMouse; });
        if (!follow(released ? copy : *m, Input::mousePosition(), released, false)) return;
    } else if (useMouse && n == 0 && Input::mouseButtonDown(0)) {
        Vec2 p = Input::mousePosition();
        fingers_.push_back({0, true, p, p, false});
        Finger f;
        f.isMouse = true;
        f.screenPosition = f.startScreenPosition = p;
        if (!deliver(GestureEvent::FingerDown, f)) return;
    }
}

void GestureController::onDisable() {
    // Fingers down now never get their up from this controller; the next touches start fresh.
    fingers_.clear();
}

void registerGestureComponents() { ComponentRegistry::add(GestureController::staticType()); }

}  // namespace dt
