/*
 * Each update moves a factor between 0 and 1 by the frame's share of the duration, lets the style
 * decide what happens at the ends, and passes the curve's value to the typed tween's onApply,
 * which blends from and to. Reaching the end of a Once run disables the component first and then
 * runs the finished callbacks. The typed tweens add only how their property is read and written.
 */
#include "engine/ui/tweens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/find.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/render/renderers.h"
#include "engine/ui/widgets.h"

namespace dt {

DT_DEFINE_COMPONENT(UITween)
DT_DEFINE_COMPONENT(UITweenScale)
DT_DEFINE_COMPONENT(UITweenPosition)
DT_DEFINE_COMPONENT(UITweenRotation)
DT_DEFINE_COMPONENT(UITweenAlpha)

void UITween::describe(TypeBuilder<UITween>& b) {
    b.field("duration", &UITween::duration)
        .field("delay", &UITween::delay)
        .field("style", &UITween::style)
        .field("animationCurve", &UITween::animationCurve)
        .field("ignoreTimeScale", &UITween::ignoreTimeScale)
        .message("PlayForward", &UITween::playForward)
        .message("PlayReverse", &UITween::playReverse);
}

// Keeps the factor and the armed delay, so a reversal midway runs back from the value reached.
void UITween::play(bool forward) {
    direction_ = forward ? 1 : -1;
    finished_ = false;
    setEnabled(true);
}

void UITween::resetToBeginning() {
    started_ = false;
    finished_ = false;
    factor_ = direction_ > 0 ? 0.0f : 1.0f;
    sample(factor_);
}

void UITween::sample(float factor) {
    factor_ = mathf::clamp01(factor);
    onApply(animationCurve.evaluate(factor_));
}

// Replaces the delay, style and curve the tween had, but keeps its finished callbacks. The typed
// tween's from and to must be set before this call, because a duration of zero or less applies the
// end value and runs the callbacks right here.
void UITween::restart(float seconds) {
    duration = seconds;
    delay = 0;
    style = TweenStyle::Once;
    animationCurve = UICurve();
    direction_ = 1;
    started_ = false;
    finished_ = false;
    factor_ = 0;
    if (seconds <= 0) {
        sample(1);
        finish();
        return;
    }
    setEnabled(true);
}

void UITween::update() {
    const float now = ignoreTimeScale ? Time::unscaledTime() : Time::time();
    const float dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
    // The delay is armed at the first update rather than when the tween is enabled: a delay of 0.5
    // first seen at clock 10 holds the movement until 10.5.
    if (!started_) {
        started_ = true;
        startAt_ = now + delay;
    }
    if (now < startAt_) return;

    // A duration of zero or less completes in one step.
    const float step = duration > 0 ? dt / duration : 1.0f;
    // Accumulated frame steps land a hair short of whole numbers; treat that as arrived.
    constexpr float kSnap = 1e-4f;
    factor_ += step * static_cast<float>(direction_);

    switch (style) {
        case TweenStyle::Loop:
            // Subtracting the floor wraps in both directions: 1.2 becomes 0.2 and -0.1 becomes
            // 0.9.
            factor_ -= std::floor(factor_);
            if (factor_ > 1 - kSnap) factor_ = 0;
            onApply(animationCurve.evaluate(factor_));
            return;
        case TweenStyle::PingPong:
            // A long frame can cross several ends, so the reflection repeats: 2.3 becomes -0.3,
            // then 0.3 with the direction forward again.
            while (factor_ > 1 || factor_ < 0) {
                if (factor_ > 1) {
                    factor_ = 2 - factor_;
                    direction_ = -1;
                } else {
                    factor_ = -factor_;
                    direction_ = 1;
                }
            }
            if (factor_ > 1 - kSnap) factor_ = 1;
            if (factor_ < kSnap) factor_ = 0;
            onApply(animationCurve.evaluate(factor_));
            return;
        case TweenStyle::Once:
            // The direction is part of the test because a forward run begins at the very value
            // where a backward run ends.
            if ((direction_ > 0 && factor_ >= 1 - kSnap) || (direction_ < 0 && factor_ <= kSnap)) {
                sample(direction_ > 0 ? 1.0f : 0.0f);
                finish();
            } else {
                onApply(animationCurve.evaluate(factor_));
            }
            return;
    }
}

void UITween::finish() {
    // The state is settled before the callbacks run, so a callback that starts this tween again
    // leaves it playing.
    finished_ = true;
    setEnabled(false);
    // Snapshot the ids: callbacks may add, remove or destroy this tween's object.
    std::vector<int> ids;
    for (auto& c : onFinished_) ids.push_back(c.id);
    Weak<UITween> self(this);
    for (int id : ids) {
        UITween* t = self.get();
        if (!t) return;
        // Looked up afresh for each id, since the previous callback may have changed the list and
        // moved its entries.
        auto it =
            std::find_if(t->onFinished_.begin(), t->onFinished_.end(), [id](const Callback& c) { return c.id == id; });
        if (it == t->onFinished_.end()) continue;
        if (it->bound && !it->owner.get()) {
            t->onFinished_.erase(it);
            continue;
        }
        // Runs a copy: a callback that removes itself would otherwise destroy the function while
        // it is executing.
        auto fn = it->fn;
        if (fn) fn();
    }
}

int UITween::addOnFinished(const Object* owner, std::function<void()> fn) {
    int id = nextId_++;
    // The flag records that an owner was given, which tells an entry without an owner from one
    // whose owner is gone; the weak handle is empty in both cases.
    onFinished_.push_back({id, Weak<Object>(const_cast<Object*>(owner)), owner != nullptr, std::move(fn)});
    return id;
}

void UITween::removeOnFinished(int id) {
    std::erase_if(onFinished_, [id](const Callback& c) { return c.id == id; });
}

void UITween::clearOnFinished() { onFinished_.clear(); }

void UITween::stopAll() {
    for (UITween* t : findObjectsOfType<UITween>(true)) t->setEnabled(false);
}

// --- typed tweens

void UITweenScale::describe(TypeBuilder<UITweenScale>& b) {
    b.field("from", &UITweenScale::from).field("to", &UITweenScale::to);
}
Vec3 UITweenScale::current() const { return transform().localScale(); }
void UITweenScale::onApply(float t) { transform().setLocalScale(from + (to - from) * t); }

void UITweenPosition::describe(TypeBuilder<UITweenPosition>& b) {
    b.field("from", &UITweenPosition::from)
        .field("to", &UITweenPosition::to)
        .field("worldSpace", &UITweenPosition::worldSpace);
}
Vec3 UITweenPosition::current() const { return worldSpace ? transform().position() : transform().localPosition(); }
void UITweenPosition::onApply(float t) {
    Vec3 p = from + (to - from) * t;
    if (worldSpace)
        transform().setPosition(p);
    else
        transform().setLocalPosition(p);
}

void UITweenRotation::describe(TypeBuilder<UITweenRotation>& b) {
    b.field("from", &UITweenRotation::from).field("to", &UITweenRotation::to);
}
Vec3 UITweenRotation::current() const { return transform().localEulerAngles(); }
void UITweenRotation::onApply(float t) { transform().setLocalEulerAngles(from + (to - from) * t); }

void UITweenAlpha::describe(TypeBuilder<UITweenAlpha>& b) {
    b.field("from", &UITweenAlpha::from).field("to", &UITweenAlpha::to);
}
// Must look for the components in the same order as onApply, or a Begin would read its start value
// from one and write to another.
float UITweenAlpha::current() const {
    if (auto* w = getComponent<UIWidget>()) return w->color.a;
    if (auto* p = getComponent<UIPanel>()) return p->alpha;
    if (auto* s = getComponent<SpriteRenderer>()) return s->color.a;
    return 1;
}
void UITweenAlpha::onApply(float t) {
    float a = from + (to - from) * t;
    if (auto* w = getComponent<UIWidget>())
        w->color.a = a;
    else if (auto* p = getComponent<UIPanel>())
        p->alpha = a;
    else if (auto* s = getComponent<SpriteRenderer>())
        s->color.a = a;
}

}  // namespace dt
