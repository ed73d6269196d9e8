// Contact relay: passes the contact messages of its object's colliders on to handlers that other
// components subscribe, together with the object it sits on, so that one handler can serve
// several trigger zones and tell them apart.
//
// Handlers are bound to an owner (the subscribing component or object): once the owner is
// destroyed its handlers are dropped without running. Each list runs its handlers in
// subscription order over the handlers subscribed when the event began; a handler may add or
// remove handlers (the change applies from the next event). The relay lives as long as its
// object. Main thread only, called from the physics contact dispatch.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/handler_list.h"
#include "engine/physics/physics.h"

class Collider2DEvent : public dt::Component {
    DT_COMPONENT(Collider2DEvent, dt::Component)
public:
    using CollisionHandler = std::function<void(dt::GameObject* self, const dt::Collision2D& collision)>;
    using TriggerHandler = std::function<void(dt::GameObject* self, dt::Collider2D* other)>;

    // A multicast list of handlers; a null owner keeps the handler as long as the relay.
    template <class Fn> using Handlers = dt::HandlerList<Fn>;

    static void describe(dt::TypeBuilder<Collider2DEvent>& b);

    Handlers<CollisionHandler> Event_ColliderEnter2D, Event_ColliderStay2D, Event_ColliderExit2D;
    Handlers<TriggerHandler> Event_TriggerEnter2D, Event_TriggerStay2D, Event_TriggerExit2D;

    // The relay on go, added to it when it has none. Null for a null object.
    static Collider2DEvent* Get(dt::GameObject* go);

private:
    void OnCollisionEnter2D(const dt::Collision2D& c) { Event_ColliderEnter2D.invoke(gameObject(), c); }
    void OnCollisionStay2D(const dt::Collision2D& c) { Event_ColliderStay2D.invoke(gameObject(), c); }
    void OnCollisionExit2D(const dt::Collision2D& c) { Event_ColliderExit2D.invoke(gameObject(), c); }
    void OnTriggerEnter2D(dt::Collider2D* other) { Event_TriggerEnter2D.invoke(gameObject(), other); }
    void OnTriggerStay2D(dt::Collider2D* other) { Event_TriggerStay2D.invoke(gameObject(), other); }
    void OnTriggerExit2D(dt::Collider2D* other) { Event_TriggerExit2D.invoke(gameObject(), other); }
};
