// The touch-gesture controller: one component in the running game that turns the input
// module's touches into finger-down / finger-up and drag events for subscribers. Switching it
// off (setEnabled(false)) stops all gesture events; the event camera's own messages are
// unaffected.
//
// Subscriptions are class-wide (they outlive any one controller) and bound to an owner: once
// the owner is destroyed or marked for destruction its handlers are skipped and dropped.
// Subscribing or unsubscribing during a delivery is allowed: a new handler first hears the
// next event, a removed one hears nothing more. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace dt {

struct Finger {
    // The input's finger id: 0 is the first finger on the screen. The mouse, standing in for a
    // finger while no touch is down, is finger 0 too.
    int index = 0;
    Vec2 screenPosition;       // pixels, origin bottom-left
    Vec2 startScreenPosition;  // where it went down
    Vec2 delta;                // drag events: movement since the previous drag event, pixels
    bool canceled = false;     // finger up: the touch was cut off (focus lost), not lifted
    bool isMouse = false;
};

enum class GestureEvent { FingerDown, FingerUp, DragStart, Drag, DragEnd };

class Gestures {
public:
    using Handler = std::function<void(const Finger&)>;
    // Returns an id for unsubscribe (never 0).
    static uint64_t subscribe(GestureEvent event, Object* owner, Handler fn);
    static uint64_t onFingerDown(Object* owner, Handler fn) {
        return subscribe(GestureEvent::FingerDown, owner, std::move(fn));
    }
    static uint64_t onFingerUp(Object* owner, Handler fn) {
        return subscribe(GestureEvent::FingerUp, owner, std::move(fn));
    }
    static uint64_t onDragStart(Object* owner, Handler fn) {
        return subscribe(GestureEvent::DragStart, owner, std::move(fn));
    }
    static uint64_t onDrag(Object* owner, Handler fn) { return subscribe(GestureEvent::Drag, owner, std::move(fn)); }
    static uint64_t onDragEnd(Object* owner, Handler fn) {
        return subscribe(GestureEvent::DragEnd, owner, std::move(fn));
    }
    static void unsubscribe(uint64_t id);
    static void unsubscribeAll(Object* owner);
    // Live subscriptions of one event (for tests and leak checks).
    static int count(GestureEvent event);
};

class GestureController : public Component {
    DT_COMPONENT(GestureController, Component)
public:
    static void describe(TypeBuilder<GestureController>& b);

    // Movement in pixels after which a finger's move becomes a drag.
    float dragThreshold = 10;
    // The left mouse button acts as finger 0 while no touch is down (desktop play).
    bool useMouse = true;
    // A controller on a root object keeps it across scene changes from its first frame on, so
    // the one made at start-up serves every later scene.
    bool surviveSceneChange = true;

protected:
    void start() override;
    void update() override;
    void onDisable() override;

private:
    struct Tracked {
        int index = 0;
        bool isMouse = false;
        Vec2 start, last;
        bool dragging = false;
    };
    // Delivers to the event's subscribers; false when this controller stopped (switched off or
    // destroyed by a handler), in which case nothing of this controller may be touched.
    bool deliver(GestureEvent event, const Finger& f);
    // Movement, drag and release steps of one tracked finger; false as for deliver.
    bool follow(Tracked& t, Vec2 pos, bool released, bool canceled);
    std::vector<Tracked> fingers_;
};

void registerGestureComponents();

}  // namespace dt
