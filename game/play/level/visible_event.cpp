/*
 * Binds the two visibility messages to the forwarding methods. Get adds the relay on the first
 * request, and later callers share it.
 */
#include "game/play/level/visible_event.h"

#include "engine/core/type_builder.h"

DT_DEFINE_COMPONENT(VisibleEvent)

void VisibleEvent::describe(dt::TypeBuilder<VisibleEvent>& b) {
    b.message("OnBecameVisible", &VisibleEvent::OnBecameVisible)
        .message("OnBecameInvisible", &VisibleEvent::OnBecameInvisible);
}

VisibleEvent* VisibleEvent::Get(dt::GameObject* go) {
    if (!go) return nullptr;
    if (auto* v = go->getComponent<VisibleEvent>()) return v;
    return go->addComponent<VisibleEvent>();
}
