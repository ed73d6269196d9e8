/*
 * Handles the back key and the exit confirmation. Each press first closes the newest live view on
 * the stack; with none left, and no scene change under way, it quits, asks for confirmation, or
 * runs the event or scene load. The confirmation is itself pushed on the stack, so a second press
 * closes it and means staying. It stops game time while open, so each way of closing it has to
 * restore the time scale.
 */
#include "game/core/quit_app.h"

#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/find.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/input/input.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/widgets.h"
#include "game/core/app.h"
#include "game/core/managers.h"
#include "game/core/ui_roots.h"

DT_DEFINE_COMPONENT(QuitApp)
DT_DEFINE_COMPONENT(ConfirmView)

namespace {
// The views of the layers above (the ads' more-apps view, the menus' parents' page) are known
// here only by their component type's name.
bool hasComponentNamed(const dt::GameObject* go, std::string_view type) {
    for (auto& c : go->components())
        if (c->componentType().name() == type) return true;
    return false;
}
}  // namespace

void QuitApp::describe(dt::TypeBuilder<QuitApp>& b) {
    b.field("_BackType", &QuitApp::_BackType)
        .field("_LoadType", &QuitApp::_LoadType)
        .field("LevelName", &QuitApp::LevelName)
        .field("_ViewLists", &QuitApp::_ViewLists)
        .message("AddView", &QuitApp::AddView);
}

QuitApp* QuitApp::Find() { return dt::findObjectOfType<QuitApp>(); }

// Null is ignored. Entries are weak, so a view that closes itself need not be taken off the stack.
void QuitApp::AddView(dt::GameObject* view) {
    if (view) _ViewLists.emplace_back(view);
}

void QuitApp::PurgeDeadViews() {
    std::erase_if(_ViewLists, [](const dt::Weak<dt::GameObject>& v) { return !v.alive(); });
}

void QuitApp::update() {
    if (dt::Input::backKeyDown()) OnBack();
}

void QuitApp::OnBack() {
    dt::Log::info("back");
    // Must come first: otherwise a press could be spent on a view that is already gone, and the
    // view taken below, which is used without a null test, could be null.
    PurgeDeadViews();
    if (!_ViewLists.empty()) {
        dt::GameObject* view = _ViewLists.back().get();
        // Taken off before the steps below, so the view is not handled a second time.
        _ViewLists.pop_back();
        // This path destroys the confirmation without going through Cancel, so the time scale is
        // restored here; otherwise the game would stay frozen.
        if (view->getComponent<ConfirmView>()) dt::Time::setTimeScale(1);
        // The more-apps view answers "Close" with its own closing step.
        if (hasComponentNamed(view, "AdView")) view->sendMessage("Close");
        // The parents' page switches the touch gestures off while it is open; closing it by the
        // back key switches them on again, as its close button does.
        if (hasComponentNamed(view, "ParentInterface"))
            if (MgrTool* tool = App::GetMgrTool()) tool->EnableGestures(true);
        // Comes after the "Close" message and the gesture switch, which need the view and its
        // components.
        dt::destroy(view);
        return;
    }
    // A scene already on its way out (the home button or Play was taken) has no back action: a
    // confirmation now would offer to stay where staying is no longer possible.
    if (MgrLevel* level = App::GetMgrLevel(); level && level->Leaving()) return;
    switch (_BackType) {
        case BackType::Quit: dt::Engine::current().requestQuit(); break;
        case BackType::EXP: openConfirm(); break;
        case BackType::Defult:
        case BackType::Title:
        default:
            // An event set by code replaces the load entirely; LevelName and _LoadType are then
            // not used.
            if (_Event)
                _Event();
            else if (MgrLevel* level = App::GetMgrLevel())
                level->LoadLevel(LevelName, 0, _LoadType, 0, true, true);
            break;
    }
}

void QuitApp::openConfirm() {
    // At most one confirmation at a time. One that is already marked for destruction does not
    // count, so a new one can open while the old one is going away.
    for (ConfirmView* v : dt::findObjectsOfType<ConfirmView>(true))
        if (!v->gameObject()->destroyPending()) return;
    dt::GameObject* root = SceneUIRoot();
    if (!root) {
        dt::Log::warning("QuitApp: the scene has no \"UI Root\" for the exit confirmation");
        return;
    }
    MgrResource* res = App::GetMgrResource();
    auto t = res ? res->Load<const dt::Template>(kConfirmView, ResourceRoot::Root) : nullptr;
    if (!t) {
        dt::Log::warning(std::string("QuitApp: no template \"") + kConfirmView + "\"");
        return;
    }
    dt::GameObject* view = dt::addChild(root, *t);
    if (!view) return;
    // Hands over this scene's target level; without this the view would load its own default,
    // "title".
    if (auto* c = view->getComponent<ConfirmView>()) c->_BackLevelName = LevelName;
    _ViewLists.emplace_back(view);
}

void ConfirmView::describe(dt::TypeBuilder<ConfirmView>& b) {
    b.field("closeButton", &ConfirmView::closeButton)
        .field("trueButton", &ConfirmView::trueButton)
        .field("_BackLevelName", &ConfirmView::_BackLevelName);
}

// Stops game time and hooks up both buttons. The ids returned by addClick are kept because
// removeHandlers needs them.
void ConfirmView::Start() {
    ViewBase::Start();
    dt::Time::setTimeScale(0);
    if (auto* l = dt::UIEventListener::Get(closeButton.get()))
        closeClick_ = l->addClick(this, [this](dt::GameObject* b) { OnCancelClick(b); });
    if (auto* l = dt::UIEventListener::Get(trueButton.get()))
        trueClick_ = l->addClick(this, [this](dt::GameObject* b) { OnConfirmClick(b); });
}

// Each button may have been destroyed by now, so both it and its listener are looked up again and
// tested.
void ConfirmView::removeHandlers() {
    if (auto* b = closeButton.get())
        if (auto* l = b->getComponent<dt::UIEventListener>()) l->removeClick(closeClick_);
    if (auto* b = trueButton.get())
        if (auto* l = b->getComponent<dt::UIEventListener>()) l->removeClick(trueClick_);
}

// The button pops for 0.2 s, and the view closes 0.4 s after the click, so the effect can finish
// first.
void ConfirmView::OnCancelClick(dt::GameObject*) {
    if (MgrAudio* a = App::GetMgrAudio()) a->MultPlayAudio("button_press", 1, 1, false);
    MgrTool* tool = App::GetMgrTool();
    if (tool) {
        tool->Pop(closeButton.get(), 0, true);
        // Bound to this view: when the back key closed it meanwhile, nothing happens.
        dt::Weak<ConfirmView> self(this);
        // Real time is needed here and for the pop, because Start has set the time scale to 0.
        tool->DelayCall(
            this, 0.4f,
            [self] {
                if (auto* v = self.get()) v->Cancel();
            },
            true);
    }
    // Both buttons are unhooked, so during the wait a second click cannot queue another action,
    // nor can a stay be followed by a leave.
    removeHandlers();
}

void ConfirmView::OnConfirmClick(dt::GameObject*) {
    if (MgrAudio* a = App::GetMgrAudio()) a->MultPlayAudio("button_press", 1, 1, false);
    MgrTool* tool = App::GetMgrTool();
    if (tool) {
        tool->Pop(trueButton.get(), 0, true);
        dt::Weak<ConfirmView> self(this);
        tool->DelayCall(
            this, 0.4f,
            [self] {
                if (auto* v = self.get()) v->Confirm();
            },
            true);
    }
    removeHandlers();
}

void ConfirmView::Cancel() {
    dt::Time::setTimeScale(1);
    dt::destroy(gameObject());
}

void ConfirmView::Confirm() {
    // Restored before the load is requested, so the pause does not carry over into the scene
    // change.
    dt::Time::setTimeScale(1);
    if (MgrLevel* level = App::GetMgrLevel())
        level->LoadLevel(_BackLevelName, 0, LoadType::LoadingCacheStreamFadeAsync, 0, true, true);
    dt::destroy(gameObject());
}
