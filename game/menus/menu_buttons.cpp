/*
 * Implements an event whose listeners come from the scene or from code, and the menu buttons.
 * AppUIButton holds such an event; its accepted click arrives in Clicked through the base class
 * and either raises the event or loads a level. ContactUs wires its tap at start and opens its
 * page as a pop-up.
 */
#include "game/menus/menu_buttons.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/ui/event_listener.h"
#include "game/core/app.h"
#include "game/core/detection.h"
#include "game/core/managers.h"
#include "game/menus/popups.h"

DT_DEFINE_COMPONENT(ContactUs)
DT_DEFINE_COMPONENT(AppUIButton)
DT_DEFINE_COMPONENT(PlayView)

// ---- MenuEvent ----

void MenuEvent::invoke() const {
    // Copies: a listener may change the event's owner.
    std::vector<Call> c = calls;
    std::vector<std::function<void()>> a = actions;
    // Scene listeners run before those added in code. Each target is looked up just before its
    // message, so an object destroyed by an earlier listener is skipped.
    for (const Call& call : c)
        if (dt::GameObject* g = call.target.get()) g->sendMessage(call.method);
    for (const auto& fn : a)
        if (fn) fn();
}

bool dt::FieldCodec<MenuEvent>::read(const json& j, MenuEvent& v, LoadContext& ctx, std::string& err) {
    if (!j.is_array()) {
        err = "expected an array of {\"target\", \"method\"}";
        return false;
    }
    // Replaces the scene listeners only; those added in code stay. After a failed read the entries
    // before the bad one are already filled in.
    v.calls.clear();
    v.calls.resize(j.size());  // sized first: the reference fix-ups keep the element addresses
    for (size_t i = 0; i < j.size(); ++i) {
        const json& e = j[i];
        const std::string at = "[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("method") || !e["method"].is_string() ||
            e["method"].get<std::string>().empty()) {
            err = at + ": expected a non-empty \"method\"";
            return false;
        }
        v.calls[i].method = e["method"].get<std::string>();
        std::string base = ctx.keyPath;
        // For the second element this adds "[1].target". The old path is put back before the
        // result is tested, so a failure does not leave it changed.
        ctx.keyPath += at + ".target";
        bool ok = FieldCodec<Weak<GameObject>>::read(e.value("target", json()), v.calls[i].target, ctx, err);
        ctx.keyPath = base;
        if (!ok) {
            err = at + ".target: " + err;
            return false;
        }
    }
    return true;
}

// Listeners added in code have no written form and are left out.
void dt::FieldCodec<MenuEvent>::write(const MenuEvent& v, json& out) {
    out = json::array();
    for (const auto& c : v.calls) {
        json t;
        FieldCodec<Weak<GameObject>>::write(c.target, t);
        out.push_back(json{{"target", t}, {"method", c.method}});
    }
}

// ---- ContactUs ----

void ContactUs::describe(dt::TypeBuilder<ContactUs>& b) { b.field("_Button", &ContactUs::_Button); }

void ContactUs::start() {
    Detection::IfWideScreen([this] { PlaceForWideScreen(); });
    // Chosen once here, so a later change of language does not swap the two variants.
    const bool cn = menus::IsChinese();
    if (auto* g = _Chinese.get()) g->setActive(cn);
    if (auto* g = _English.get()) g->setActive(!cn);
    if (auto* l = dt::UIEventListener::Get(_Button.get()))
        l->addClick(this, [this](dt::GameObject* g) { OnButtonClick(g); });
}

dt::GameObject* ContactUs::OpenPage(const std::string& name) { return menus::OpenPopup("ContactUs", name); }

// ---- AppUIButton ----

void AppUIButton::describe(dt::TypeBuilder<AppUIButton>& b) {
    b.field("_LoadType", &AppUIButton::_LoadType)
        .field("_NextLevel", &AppUIButton::_NextLevel)
        .field("_Event", &AppUIButton::_Event);
}

void AppUIButton::Clicked() {
    App::GetMgrAudio()->PlayAudio("button_press", false, 1.0f, 1.0f, nullptr, false);
    // Both kinds of listener count: none from the scene and one from code gives 0 + 1, so the
    // event replaces the level load.
    if (_Event.listenerCount() > 0) {
        _Event.invoke();
        return;
    }
    App::GetMgrLevel()->LoadLevel(_NextLevel, 0.5f, _LoadType, 0, true, true);
}
