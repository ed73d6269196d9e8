// UI tweens: components that move one property of their object from `from` to `to` over
// `duration` seconds, after `delay` seconds, shaped by an easing curve.
//
//   UITweenScale     local scale            UITweenPosition  local (or world) position
//   UITweenRotation  local Euler angles     UITweenAlpha     alpha of the object's widget,
//                                                           panel or sprite renderer
//
// Timing: a tween advances in its own update(), by the unscaled frame time when
// ignoreTimeScale is set (the default, so the interface animates while the game is paused) and
// by the scaled frame time otherwise. Its progress is the factor 0..1; the curve maps the factor
// to the blend between from and to (the default curve is linear, see curve.h).
//
// Styles: Once stops at the end (the component disables itself and its finished callbacks run);
// Loop starts over; PingPong turns around at each end and never finishes.
//
// Playing: an enabled tween plays from where its factor stands; resetToBeginning() puts the
// factor back to the start of the current direction and re-arms the delay. playForward() and
// playReverse() set the direction and enable the component. A tween placed in a scene file and
// enabled plays from its first frame.
//
// Begin<T>(object, duration, value) is the way code starts a tween: it takes the object's tween
// of that kind (adding one when there is none), sets from = the current value and to = value,
// and plays it from the start — so a new Begin on an object that is already tweening restarts
// from the value reached. A duration of 0 or less jumps to the value at once.
//
// Lifetime: a tween dies with its object. Finished callbacks are bound to an owner (a weak
// handle) and are skipped once the owner is gone; a callback may destroy the tween's object.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/ui/curve.h"

namespace dt {

enum class TweenStyle { Once, Loop, PingPong };

class UITween : public Component {
    DT_COMPONENT(UITween, Component)
public:
    static void describe(TypeBuilder<UITween>& b);

    float duration = 1;  // seconds
    float delay = 0;     // seconds before the first movement after a (re)start
    TweenStyle style = TweenStyle::Once;
    UICurve animationCurve;
    bool ignoreTimeScale = true;

    // Progress 0..1 of the current cycle (before the curve).
    float tweenFactor() const { return factor_; }
    // +1 forward, -1 backward.
    int direction() const { return direction_; }
    // True while enabled and not yet at the end of a Once run.
    bool isPlaying() const { return enabled() && !finished_; }

    void play(bool forward);
    void playForward() { play(true); }
    void playReverse() { play(false); }
    // Reverses the direction and plays.
    void toggle() { play(direction_ < 0); }
    // Back to the start of the current direction (factor 0 forward, 1 backward); the delay
    // counts again from the next update.
    void resetToBeginning();
    // Applies the value of this factor at once (0..1, before the curve).
    void sample(float factor);

    // Finished callbacks run when a Once run ends, in the order added, each once per ending.
    // Safe to add or remove callbacks from inside one.
    int addOnFinished(const Object* owner, std::function<void()> fn);
    void removeOnFinished(int id);
    void clearOnFinished();

    // Disables every tween of the loaded scenes where it stands (no callbacks run).
    static void stopAll();

protected:
    void update() override;
    // Applies the blend t (the curve's value: 0 = from, 1 = to; may overshoot).
    virtual void onApply(float t) = 0;
    // Sets up a Begin: from = current value, to = target; implemented by the typed tweens.
    void restart(float seconds);

private:
    struct Callback {
        int id;
        Weak<Object> owner;
        bool bound;
        std::function<void()> fn;
    };
    void finish();
    float factor_ = 0;
    int direction_ = 1;
    bool started_ = false;  // the delay has been armed
    float startAt_ = 0;     // clock value at which movement begins
    bool finished_ = false;
    int nextId_ = 1;
    std::vector<Callback> onFinished_;
};

// Gets the object's tween of type T (adds one when there is none) and starts it towards value.
template <class T> T* BeginTween(GameObject* go, float duration, typename T::Value value) {
    if (!go) return nullptr;
    T* t = go->getComponent<T>();
    if (!t) t = go->addComponent<T>();
    t->from = t->current();
    t->to = value;
    t->begin(duration);
    return t;
}

class UITweenScale : public UITween {
    DT_COMPONENT(UITweenScale, UITween)
public:
    using Value = Vec3;
    static void describe(TypeBuilder<UITweenScale>& b);
    static UITweenScale* Begin(GameObject* go, float duration, Vec3 scale) {
        return BeginTween<UITweenScale>(go, duration, scale);
    }
    Vec3 from{1, 1, 1}, to{1, 1, 1};
    Vec3 current() const;
    void begin(float seconds) { restart(seconds); }

protected:
    void onApply(float t) override;
};

class UITweenPosition : public UITween {
    DT_COMPONENT(UITweenPosition, UITween)
public:
    using Value = Vec3;
    static void describe(TypeBuilder<UITweenPosition>& b);
    // Target in local coordinates (world coordinates when worldSpace is set on the tween).
    static UITweenPosition* Begin(GameObject* go, float duration, Vec3 position) {
        return BeginTween<UITweenPosition>(go, duration, position);
    }
    Vec3 from, to;
    bool worldSpace = false;
    Vec3 current() const;
    void begin(float seconds) { restart(seconds); }

protected:
    void onApply(float t) override;
};

// Euler angles in degrees, blended component by component (so 0 -> 350 turns the long way).
class UITweenRotation : public UITween {
    DT_COMPONENT(UITweenRotation, UITween)
public:
    using Value = Vec3;
    static void describe(TypeBuilder<UITweenRotation>& b);
    static UITweenRotation* Begin(GameObject* go, float duration, Vec3 euler) {
        return BeginTween<UITweenRotation>(go, duration, euler);
    }
    Vec3 from, to;
    Vec3 current() const;
    void begin(float seconds) { restart(seconds); }

protected:
    void onApply(float t) override;
};

// The alpha of the first of: a UIWidget, a UIPanel, a SpriteRenderer on the object.
class UITweenAlpha : public UITween {
    DT_COMPONENT(UITweenAlpha, UITween)
public:
    using Value = float;
    static void describe(TypeBuilder<UITweenAlpha>& b);
    static UITweenAlpha* Begin(GameObject* go, float duration, float alpha) {
        return BeginTween<UITweenAlpha>(go, duration, alpha);
    }
    float from = 1, to = 1;
    float current() const;
    void begin(float seconds) { restart(seconds); }

protected:
    void onApply(float t) override;
};

}  // namespace dt

DT_ENUM_NAMES(dt::TweenStyle,
              {{"Once", dt::TweenStyle::Once}, {"Loop", dt::TweenStyle::Loop}, {"PingPong", dt::TweenStyle::PingPong}})
