/*
 * Binds the six contact messages to the forwarding methods and hands out the relay of an object.
 * Get reuses a relay that is already there, so several subscribers to one object share its handler
 * lists.
 */
#include "game/play/level/collider2d_event.h"

DT_DEFINE_COMPONENT(Collider2DEvent)

void Collider2DEvent::describe(dt::TypeBuilder<Collider2DEvent>& b) {
    b.message("OnCollisionEnter2D", &Collider2DEvent::OnCollisionEnter2D)
        .message("OnCollisionStay2D", &Collider2DEvent::OnCollisionStay2D)
        .message("OnCollisionExit2D", &Collider2DEvent::OnCollisionExit2D)
        .message("OnTriggerEnter2D", &Collider2DEvent::OnTriggerEnter2D)
        .message("OnTriggerStay2D", &Collider2DEvent::OnTriggerStay2D)
        .message("OnTriggerExit2D", &Collider2DEvent::OnTriggerExit2D);
}

Collider2DEvent* Collider2DEvent::Get(dt::GameObject* go) {
    if (!go) return nullptr;
    if (auto* relay = go->getComponent<Collider2DEvent>()) return relay;
    return go->addComponent<Collider2DEvent>();
}
