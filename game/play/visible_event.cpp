/*
 * Keeps callbacks with an optional owner and runs them in the order added, dropping those whose
 * owner has died. Get attaches the component on first use.
 */
#include "game/play/visible_event.h"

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

void VisibleEvent::Handlers::add(const dt::Object* owner, Action fn) {
    // The bound flag keeps an entry added without an owner, which never expires, apart from one
    // whose owner is gone.
    list_.push_back({dt::Weak<dt::Object>(const_cast<dt::Object*>(owner)), owner != nullptr, std::move(fn)});
}

void VisibleEvent::Handlers::invoke() {
    // Index walk over the entries present at the start: a handler may add handlers.
    const size_t n = list_.size();
    for (size_t i = 0; i < n && i < list_.size(); ++i) {
        if (list_[i].bound && !list_[i].owner.get()) continue;
        // The copy keeps the callable alive if a handler's add reallocates list_ during the call.
        Action fn = list_[i].fn;
        if (fn) fn();
    }
    std::erase_if(list_, [](const Entry& e) { return e.bound && !e.owner.get(); });
}
