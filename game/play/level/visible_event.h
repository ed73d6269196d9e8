// Relays the moments its object's renderer becomes visible or invisible to any number of
// handlers, so that level objects can stop their work while off screen. Handlers are bound to
// an owner and skipped once it is gone; they stay subscribed until the relay's object is
// destroyed. Nothing is relayed while a scene is torn down or the game shuts down (the
// renderers are silent then).
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/handler_list.h"

class VisibleEvent : public dt::Component {
    DT_COMPONENT(VisibleEvent, dt::Component)
public:
    using Action = std::function<void()>;
    static void describe(dt::TypeBuilder<VisibleEvent>& b);

    // A multicast list of actions without arguments, called in the order added.
    using Handlers = dt::HandlerList<Action>;

    Handlers Event_BecameVisible;
    Handlers Event_BecameInvisible;

    // The object's relay, added when it has none; null for a null object.
    static VisibleEvent* Get(dt::GameObject* go);

    void OnBecameVisible() { Event_BecameVisible.invoke(); }
    void OnBecameInvisible() { Event_BecameInvisible.invoke(); }
};
