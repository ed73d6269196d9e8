/*
 * Lays out a corner button once at start and then gates its clicks with one busy flag. The flag
 * starts set, a delayed call from start clears it, and an accepted click sets it again and books
 * its own release.
 */
#include "game/menus/corner_button.h"

#include "engine/core/type_builder.h"
#include "engine/ui/box_collider.h"
#include "game/core/app.h"
#include "game/core/detection.h"
#include "game/core/managers.h"

DT_DEFINE_COMPONENT(CornerButton)

void CornerButton::describe(dt::TypeBuilder<CornerButton>& b) {
    b.field("_Side", &CornerButton::_Side)
        .field("back", &CornerButton::back)
        .message("OnClick", &CornerButton::OnClick);
}

void CornerButton::start() {
    auto* col = getComponent<dt::BoxCollider>();
    collider_ = col;
    dt::GameObject* self = gameObject();
    if (_Side == Side::TopRight) {
        if (col) col->center = {-57, -57, col->center.z};
        self->transform().setLocalPosition({0, 0, 0});
        if (auto* b = back.get()) b->transform().setLocalPosition({-57, -57, 0});
        Detection::IfWideScreen([this] { PlaceForWideScreen(); });
    } else {
        if (col) col->center = {57, -57, col->center.z};
        Detection::AdjustForWideScreen(self, Detection::WideScreenKind::Home);
        if (auto* b = back.get()) b->transform().setLocalPosition({57, -57, 0});
    }
    dt::Weak<CornerButton> me(this);
    // No click is accepted before this call has run, so it cannot cut short the wait after a
    // click.
    App::GetMgrTool()->DelayCall(this, 1.0f, [me] {
        if (auto* p = me.get()) p->busy_ = false;
    });
}

// An absolute place, not a shift, so a second call moves nothing further.
void CornerButton::PlaceForWideScreen() { gameObject()->transform().setLocalPosition({-50, 0, 0}); }

void CornerButton::OnClick() {
    if (busy_) return;
    // Set before Bounce and Clicked, so a click raised while they run is dropped.
    busy_ = true;
    MgrTool* tool = App::GetMgrTool();
    dt::Weak<CornerButton> me(this);
    tool->DelayCall(this, 0.5f, [me] {
        if (auto* p = me.get()) p->busy_ = false;
    });
    tool->Bounce(back.get(), 0, true);
    Clicked();
}
