/*
 * Handles the click shared by the page-opening buttons, while subclasses supply the page name, the
 * opening and the wide-screen place through virtual methods.
 */
#include "game/menus/page_button.h"

#include "engine/core/type_builder.h"
#include "game/core/app.h"
#include "game/core/managers.h"
#include "game/menus/popups.h"

DT_DEFINE_COMPONENT(PageButton)

void PageButton::describe(dt::TypeBuilder<PageButton>& b) {
    b.field("_OK", &PageButton::_OK)
        .field("_Center", &PageButton::_Center)
        .field("_Chinese", &PageButton::_Chinese)
        .field("_English", &PageButton::_English);
}

void PageButton::PlaceForWideScreen() {
    if (auto* ok = _OK.get()) ok->transform().setLocalPosition(WideScreenPlace());
}

void PageButton::OnButtonClick(dt::GameObject*) {
    if (!ready_) return;
    // Cleared before the page opens, so a second click in the same moment is refused.
    ready_ = false;
    MgrTool* tool = App::GetMgrTool();
    tool->Bounce(_Center.get(), 0, false);
    menus::PlayClick();
    dt::Weak<PageButton> me(this);
    tool->DelayCall(this, kRearmSeconds, [me] {
        if (auto* b = me.get()) b->SetReady();
    });
    // The language is read per click, so a change since the last one takes effect.
    Open(PageName(menus::IsChinese()));
}
