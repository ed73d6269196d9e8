/*
 * Shows the privacy text behind a menu button and, in one export type, asks for consent before the
 * ad caches start. The button's Open leads to OpenPage, which gives the new pop-up the build's
 * policy address; from then on the pop-up only closes itself or opens that link. PrivacyView works
 * on its own from start: it either skips the question or waits and checks the stored consent, and
 * an old and a fresh consent both end in StartAdCaches. While its dialog asks, game time stands
 * still until Close sets it running again.
 */
#include "game/menus/privacy.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/ui/event_listener.h"
#include "game/core/app.h"
#include "game/core/detection.h"
#include "game/core/managers.h"
#include "game/menus/parent_interface.h"
#include "game/menus/popups.h"

DT_DEFINE_COMPONENT(PrivacyButton)
DT_DEFINE_COMPONENT(PrivacyPolicy)
DT_DEFINE_COMPONENT(PrivacyView)

// ---- PrivacyButton ----

void PrivacyButton::start() {
    Detection::IfWideScreen([this] { PlaceForWideScreen(); });
    const bool cn = menus::IsChinese();
    dt::GameObject* on = cn ? _Chinese.get() : _English.get();
    // With no object set for the current language there is nothing to show or tap, so no click
    // handler is added. The other variant is not hidden here; it keeps the state it already has.
    if (!on) return;
    on->setActive(true);
    if (auto* l = dt::UIEventListener::Get(on)) l->addClick(this, [this](dt::GameObject* g) { OnButtonClick(g); });
}

dt::GameObject* PrivacyButton::OpenPage(const std::string& name) {
    dt::GameObject* page = menus::OpenPopup("PrivacyButton", name);
    // One policy per store channel: the text's "Full policy" opens the page the parents' page
    // and the consent open (the HuaWei builds have their own), whatever the template says.
    PrivacyPolicy* policy = page ? page->getComponent<PrivacyPolicy>() : nullptr;
    const std::string url = ParentInterface::PrivacyUrl();
    // An empty address leaves the template's own _Url in place. Setting it after the pop-up is
    // made is early enough, because _Url is read only when the link is pressed.
    if (policy && !url.empty()) policy->_Url = url;
    return page;
}

// ---- PrivacyPolicy ----

void PrivacyPolicy::describe(dt::TypeBuilder<PrivacyPolicy>& b) {
    b.field("_CloseButton", &PrivacyPolicy::_CloseButton)
        .field("_Mask", &PrivacyPolicy::_Mask)
        .field("_UrlButton", &PrivacyPolicy::_UrlButton)
        .field("_Url", &PrivacyPolicy::_Url);
}

void PrivacyPolicy::start() {
    if (auto* l = dt::UIEventListener::Get(_CloseButton.get()))
        l->addClick(this, [this](dt::GameObject* g) { OnCloseClick(g); });
    if (auto* l = dt::UIEventListener::Get(_Mask.get()))
        l->addClick(this, [this](dt::GameObject* g) { OnMaskClick(g); });
    if (auto* l = dt::UIEventListener::Get(_UrlButton.get()))
        l->setPress(this, [this](dt::GameObject* g, bool down) { OnUrlPress(g, down); });
}

void PrivacyPolicy::close() { App::GetMgrPrefab()->DestroyAndUnload(gameObject(), 0); }

void PrivacyPolicy::OnCloseClick(dt::GameObject*) { close(); }
void PrivacyPolicy::OnMaskClick(dt::GameObject*) { close(); }

void PrivacyPolicy::OnUrlPress(dt::GameObject*, bool pressed) {
    // The handler hears of the release as well as the press; without this test one touch would
    // open the link twice.
    if (pressed) menus::OpenLink(_Url);
}

// ---- PrivacyView ----

void PrivacyView::describe(dt::TypeBuilder<PrivacyView>& b) {
    b.field("_View", &PrivacyView::_View)
        .field("_Agree", &PrivacyView::_Agree)
        .field("_Refuse", &PrivacyView::_Refuse)
        .field("_Url", &PrivacyView::_Url)
        .field("_ChildUrl", &PrivacyView::_ChildUrl)
        .field("m_url", &PrivacyView::m_url)
        .field("m_ChildUrl", &PrivacyView::m_ChildUrl);
}

bool PrivacyView::HasConsent() { return PrivacyConsent::Has(); }

void PrivacyView::SetConsent(bool agreed) { PrivacyConsent::Set(agreed); }

void PrivacyView::start() {
    // Hidden before the export type is looked at, so the dialog also stays out of sight in the
    // builds that do not ask.
    if (auto* v = _View.get()) v->setActive(false);
    if (App::GetInstance()->_ExportType != ExportType::HuaWeiFree) return;
    // A device that is not asked has nothing to wait for: its ad cache starts now, so that a
    // child who leaves the title at once still gets it.
    if (!PrivacyConsent::Required()) {
        SkipDialog();
        return;
    }
    dt::Weak<PrivacyView> me(this);
    // The game runs on during this wait; time is stopped only if ShowIfNeeded then finds no
    // consent.
    App::GetMgrTool()->DelayCall(this, kChineseWait, [me] {
        if (auto* p = me.get()) p->ShowIfNeeded();
    });
}

void PrivacyView::SkipDialog() {
    App::Log("其他语言");
    menus::StartAdCaches();
}

void PrivacyView::ShowIfNeeded() {
    const bool show = !HasConsent();
    if (auto* v = _View.get()) v->setActive(show);
    // Consent was stored earlier: the caches start and time was not stopped, so Close has nothing
    // to undo.
    if (!show) {
        menus::StartAdCaches();
        return;
    }
    // From here on a wait in game time no longer runs out, and Close has to put the scale back.
    dt::Time::setTimeScale(0);
    // The ids of the two answers are kept because OnAgreeClick takes these handlers off again. The
    // link handlers need none; they stay as long as the dialog.
    if (auto* l = dt::UIEventListener::Get(_Agree.get()))
        agreeClick_ = l->addClick(this, [this](dt::GameObject* g) { OnAgreeClick(g); });
    if (auto* l = dt::UIEventListener::Get(_Refuse.get()))
        refuseClick_ = l->addClick(this, [this](dt::GameObject* g) { OnRefuseClick(g); });
    if (auto* l = dt::UIEventListener::Get(_Url.get())) l->addClick(this, [this](dt::GameObject* g) { OnUrlClick(g); });
    for (auto& c : _ChildUrl)
        if (auto* l = dt::UIEventListener::Get(c.get()))
            l->addClick(this, [this](dt::GameObject* g) { OnChildUrlClick(g); });
}

void PrivacyView::OnAgreeClick(dt::GameObject*) {
    App::Log("同意");
    // Both answers are taken off before the one-second wait. Otherwise a tap on refuse during it
    // would quit after consent was given, and a second tap on agree would queue another Close.
    if (auto* g = _Refuse.get())
        if (auto* l = g->getComponent<dt::UIEventListener>()) l->removeClick(refuseClick_);
    if (auto* g = _Agree.get())
        if (auto* l = g->getComponent<dt::UIEventListener>()) l->removeClick(agreeClick_);
    // Stored before the wait, so the answer is kept even if the view is gone before Close is due.
    SetConsent(true);
    MgrTool* tool = App::GetMgrTool();
    tool->Bounce(_Agree.get(), 0, true);
    dt::Weak<PrivacyView> me(this);
    // The final argument selects real time: with the time scale at 0, a game-time wait would leave
    // the dialog up for good.
    tool->DelayCall(
        this, 1.0f,
        [me] {
            if (auto* p = me.get()) p->Close();
        },
        true);
}

// The time scale is global and outlives this object, so destroying the dialog alone would leave
// the game frozen.
void PrivacyView::Close() {
    dt::Time::setTimeScale(1);
    menus::StartAdCaches();
    dt::destroy(gameObject());
}

// Nothing is stored, so HasConsent stays false and the next run asks again.
void PrivacyView::OnRefuseClick(dt::GameObject*) {
    App::Log("拒绝");
    dt::Engine::current().requestQuit();
}

// The policy pages are outside links like every other: behind the number lock when the kid lock
// is on. The dialog stays under the lock.
void PrivacyView::OnUrlClick(dt::GameObject*) {
    App::Log("跳转");
    menus::OpenLink(m_url);
}

void PrivacyView::OnChildUrlClick(dt::GameObject*) { menus::OpenLink(m_ChildUrl); }
