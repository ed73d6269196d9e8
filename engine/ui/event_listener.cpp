/*
 * Runs the handlers registered for clicks, presses and drags, and shows a button's state by
 * tinting and scaling its target. Handlers may carry an owner and are dropped, not called, when a
 * message finds that owner gone. Both click dispatchers walk a list of ids taken beforehand, so
 * handlers can change the list or destroy the component. Button looks all pass through apply(),
 * which works from a colour and scale captured once.
 */
#include "engine/ui/event_listener.h"

#include <algorithm>

#include "engine/core/type_builder.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"

namespace dt {

DT_DEFINE_COMPONENT(UIEventListener)
DT_DEFINE_COMPONENT(UIButton)

void UIEventListener::describe(TypeBuilder<UIEventListener>& b) {
    b.message("OnClick", &UIEventListener::OnClick)
        .message("OnPress", &UIEventListener::OnPress)
        .message("OnDrag", &UIEventListener::OnDrag);
}

// Adds a listener when the object has none, so a mere lookup can change the object.
UIEventListener* UIEventListener::Get(GameObject* go) {
    if (!go) return nullptr;
    if (auto* l = go->getComponent<UIEventListener>()) return l;
    return go->addComponent<UIEventListener>();
}

int UIEventListener::addClick(const Object* owner, ClickFn fn) {
    Click c;
    c.owner = const_cast<Object*>(owner);
    c.bound = owner != nullptr;
    // Ids only count up, so a stale id cannot remove a later handler.
    c.id = nextId_++;
    c.fn = std::move(fn);
    clicks_.push_back(std::move(c));
    return clicks_.back().id;
}

bool UIEventListener::removeClick(int id) {
    return std::erase_if(clicks_, [id](const Click& c) { return c.id == id; }) > 0;
}

void UIEventListener::clearClick() { clicks_.clear(); }

// Entries whose owner is gone stay in the list until a click reaches them, so this can be less
// than clicks_.size().
size_t UIEventListener::clickCount() const {
    return static_cast<size_t>(std::count_if(clicks_.begin(), clicks_.end(), [](const Click& c) { return c.alive(); }));
}

// Holds one handler: a second call replaces the first, and an empty fn turns it off.
void UIEventListener::setPress(const Object* owner, PressFn fn) {
    press_.owner = const_cast<Object*>(owner);
    press_.bound = owner != nullptr;
    press_.fn = std::move(fn);
}

void UIEventListener::setDrag(const Object* owner, DragFn fn) {
    drag_.owner = const_cast<Object*>(owner);
    drag_.bound = owner != nullptr;
    drag_.fn = std::move(fn);
}

void UIEventListener::OnClick() {
    // Handlers are looked up by id one at a time, so removals and additions made by a handler
    // take effect at once; the ids of this click are fixed before the first call.
    std::vector<int> ids;
    ids.reserve(clicks_.size());
    for (auto& c : clicks_) ids.push_back(c.id);
    Weak<UIEventListener> self(this);
    for (int id : ids) {
        UIEventListener* l = self.get();
        if (!l) return;
        // With ids 1, 2, 3, if handler 1 removes 2 and adds 4, then 2 is not found, 3 runs and 4
        // waits for the next click.
        auto it = std::find_if(l->clicks_.begin(), l->clicks_.end(), [id](const Click& c) { return c.id == id; });
        if (it == l->clicks_.end()) continue;
        if (!it->alive()) {
            l->clicks_.erase(it);
            continue;
        }
        ClickFn fn = it->fn;  // a copy: the handler may remove itself
        if (fn) fn(l->gameObject());
    }
}

void UIEventListener::OnPress(bool pressed) {
    if (!press_.fn) return;
    if (!press_.alive()) {
        press_ = {};
        return;
    }
    // Copied because the handler may call setPress(), which would replace the function while it
    // runs.
    PressFn fn = press_.fn;
    fn(gameObject(), pressed);
}

void UIEventListener::OnDrag(Vec2 delta) {
    if (!drag_.fn) return;
    if (!drag_.alive()) {
        drag_ = {};
        return;
    }
    DragFn fn = drag_.fn;
    fn(gameObject(), delta);
}

// --- button

void UIButton::describe(TypeBuilder<UIButton>& b) {
    b.field("tweenTarget", &UIButton::tweenTarget)
        .field("hover", &UIButton::hover)
        .field("pressed", &UIButton::pressed)
        .field("disabledColor", &UIButton::disabledColor)
        .field("hoverScale", &UIButton::hoverScale)
        .field("pressedScale", &UIButton::pressedScale)
        .field("duration", &UIButton::duration)
        .message("OnHover", &UIButton::OnHover)
        .message("OnPress", &UIButton::OnPress)
        .message("OnClick", &UIButton::OnClick);
}

GameObject* UIButton::target() const {
    GameObject* t = tweenTarget.get();
    return t ? t : gameObject();
}

// Captures the resting look that apply() multiplies. It must run before the first tint, or the
// tinted colour would become the base.
void UIButton::awake() {
    GameObject* t = target();
    if (auto* w = t->getComponent<UIWidget>()) baseColor_ = w->color;
    baseScale_ = t->transform().localScale();
    captured_ = true;
}

void UIButton::apply(Color c, Vec3 factor) {
    GameObject* t = target();
    if (!captured_) awake();
    // Multiplying the base, not the current colour, keeps repeats from adding up: a base red of
    // 0.8 pressed at 0.5 gives 0.4 each time. Alpha stays as the widget has it, so the alpha of c
    // has no effect.
    if (auto* w = t->getComponent<UIWidget>())
        w->color = {c.r * baseColor_.r, c.g * baseColor_.g, c.b * baseColor_.b, w->color.a};
    UITweenScale::Begin(t, duration, Vec3::scale(baseScale_, factor));
}

void UIButton::setIsEnabled(bool on) {
    enabledState_ = on;
    apply(on ? Color::white() : disabledColor, Vec3::one());
}

void UIButton::OnHover(bool over) {
    // Recorded even while disabled, so a later release knows whether the pointer is over the
    // button.
    hovered_ = over;
    if (!enabledState_) return;
    apply(over ? hover : Color::white(), over ? hoverScale : Vec3::one());
}

void UIButton::OnPress(bool down) {
    if (!enabledState_) return;
    if (down)
        apply(pressed, pressedScale);
    else
        apply(hovered_ ? hover : Color::white(), hovered_ ? hoverScale : Vec3::one());
}

int UIButton::addClick(const Object* owner, std::function<void()> fn) {
    int id = nextId_++;
    clicks_.push_back({id, Weak<Object>(const_cast<Object*>(owner)), owner != nullptr, std::move(fn)});
    return id;
}

bool UIButton::removeClick(int id) {
    return std::erase_if(clicks_, [id](const Click& c) { return c.id == id; }) > 0;
}

void UIButton::OnClick() {
    // Stops only this button's own handlers; UIEventListener::OnClick() does not check this state.
    if (!enabledState_) return;
    std::vector<int> ids;
    for (auto& c : clicks_) ids.push_back(c.id);
    Weak<UIButton> self(this);
    for (int id : ids) {
        UIButton* b = self.get();
        if (!b) return;
        auto it = std::find_if(b->clicks_.begin(), b->clicks_.end(), [id](const Click& c) { return c.id == id; });
        if (it == b->clicks_.end()) continue;
        // The owner is also empty for handlers added without one; bound tells those from handlers
        // whose owner has gone.
        if (it->bound && !it->owner.get()) {
            b->clicks_.erase(it);
            continue;
        }
        auto fn = it->fn;
        if (fn) fn();
    }
}

}  // namespace dt
