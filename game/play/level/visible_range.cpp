/*
 * Switches a target on and off with the visibility messages of a marker. start moves the marker
 * under a shared root, then applies the first state itself; after that the two message handlers
 * keep the target and the marker's name in step.
 */
#include "game/play/level/visible_range.h"

#include "engine/core/engine.h"
#include "engine/core/type_builder.h"
#include "engine/render/renderers.h"

DT_DEFINE_COMPONENT(VisibleRange)

dt::Weak<dt::GameObject> VisibleRange::VisibleRoot;

void VisibleRange::describe(dt::TypeBuilder<VisibleRange>& b) {
    b.field("_Target", &VisibleRange::_Target)
        .message("OnBecameVisible", &VisibleRange::OnBecameVisible)
        .message("OnBecameInvisible", &VisibleRange::OnBecameInvisible);
}

bool VisibleRange::rendererVisible() const {
    auto* r = getComponent<dt::Renderer>();
    return r && r->isVisible();
}

// Built from the saved name, so prefixes do not pile up.
void VisibleRange::rename(bool visible) { gameObject()->setName((visible ? "( 0 0 )   " : "( -  - )   ") + _BaseName); }

void VisibleRange::start() {
    dt::GameObject* self = gameObject();
    _BaseName = self->name();
    dt::GameObject* root = VisibleRoot.get();
    // A root that is already marked for destruction would take the marker with it, so a new one is
    // made.
    if (!root || root->destroyPending()) {
        root = dt::GameObject::create("Visible Root");
        VisibleRoot = root;
    }
    // The parent must be read before the move; afterwards it would be the shared root, and hiding
    // that would switch off the other markers too.
    if (!_Target) _Target = self->parent();
    self->setParent(root, true);
    const bool visible = rendererVisible();
    if (!visible)
        if (auto* t = _Target.get()) t->setActive(false);
    rename(visible);
}

void VisibleRange::OnBecameVisible() {
    if (auto* t = _Target.get()) t->setActive(true);
    rename(true);
}

void VisibleRange::OnBecameInvisible() {
    if (auto* t = _Target.get()) t->setActive(false);
    rename(false);
}
