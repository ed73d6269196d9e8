/*
 * Runs the sum gate as a small state machine kept in phase_, which both press handlers check
 * before acting. Start() draws the first sum and hooks up the buttons. A right release goes
 * through rightReleased() to askNext() or passNow(), while a wrong press or the close button ends
 * in CloseAndNotify(). The delayed steps after a right answer check phase_ again when they fire,
 * so a close pressed during the flight wins over the pending pass.
 */
#include "game/menus/num_lock_view.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/core/type_builder.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/tweens.h"
#include "game/core/app.h"
#include "game/core/managers.h"

DT_DEFINE_COMPONENT(NumLockView)

void NumLockView::describe(dt::TypeBuilder<NumLockView>& b) {
    b.field("_Close", &NumLockView::_Close)
        .field("_AddNum1", &NumLockView::_AddNum1)
        .field("_AddNum2", &NumLockView::_AddNum2)
        .field("_QuePos", &NumLockView::_QuePos)
        .field("_Anses", &NumLockView::_Anses)
        .field("_AnsNums", &NumLockView::_AnsNums)
        .message("SetLockActions", &NumLockView::SetLockActions);
}

void NumLockView::SetCallbacks(Action pass, Action close) {
    pass_ = std::move(pass);
    close_ = std::move(close);
}

void NumLockView::Start() {
    MakeQuestion();
    phase_ = Phase::Asking;
    ApplyLanguage();
    animator_ = getComponent<dt::Animator>();
    homes_.clear();
    // An empty entry still gets a zero vector, so homes_[i] keeps matching _Anses[i] in askNext().
    // The places must be read before an answer can fly.
    for (auto& a : _Anses) homes_.push_back(a ? a->transform().localPosition() : dt::Vec3{});
    if (auto* l = dt::UIEventListener::Get(_Close.get()))
        l->setPress(this, [this](dt::GameObject* b, bool down) { OnClosePress(b, down); });
    for (auto& a : _Anses)
        if (auto* l = dt::UIEventListener::Get(a.get()))
            l->setPress(this, [this](dt::GameObject* b, bool down) { OnAnswerPress(b, down); });
}

// The upper bound of range() is exclusive, so the sum lies in 2..9 and the wrong numbers in 1..9;
// the loops redraw until all three differ. The slots are 0, 1 and 2, which add up to 3, so the
// last one is what remains. Example: 3 + 4 with right_ = 2 and q = 0 puts 7 in slot 2, c in slot 0
// and d in slot 3 - 2 - 0 = 1.
void NumLockView::MakeQuestion() {
    a_ = dt::Random::range(1, 6);
    b_ = dt::Random::range(1, 5);
    const int s = a_ + b_;
    int c, d;
    do c = dt::Random::range(1, 10);
    while (c == s);
    do d = dt::Random::range(1, 10);
    while (d == s || d == c);
    right_ = dt::Random::range(0, 3);
    int q;
    do q = dt::Random::range(0, 3);
    while (q == right_);
    const int third = 3 - right_ - q;
    rightPressed_.reset();
    ++questions_;
    auto show = [](const dt::Weak<dt::UILabel>& l, int v) {
        if (auto* label = l.get()) label->setText(std::to_string(v));
    };
    show(_AddNum1, a_);
    show(_AddNum2, b_);
    if (_AnsNums.size() == 3) {
        show(_AnsNums[right_], s);
        show(_AnsNums[q], c);
        show(_AnsNums[third], d);
    }
}

int NumLockView::indexOf(const dt::GameObject* button) const {
    // The null test matters: an answer whose object is gone also yields null, and a null button
    // would otherwise match it.
    for (size_t i = 0; i < _Anses.size(); ++i)
        if (button && _Anses[i].get() == button) return static_cast<int>(i);
    return -1;
}

void NumLockView::OnAnswerPress(dt::GameObject* button, bool pressed) {
    // Anything but an answer button pressed while a sum is open is dropped, so a second answer
    // can't count while the first one flies.
    if (phase_ != Phase::Asking || indexOf(button) < 0) return;
    const bool right = indexOf(button) == right_;
    if (pressed) {
        PressPulse(button, true, 0.2f, 1.2f);
        if (right)
            rightPressed_ = button;
        else
            shakeAndClose();
        return;
    }
    if (right && rightPressed_.get() == button) rightReleased(button);
}

void NumLockView::shakeAndClose() {
    phase_ = Phase::Closing;
    // With the handlers gone and phase_ at Closing, neither another answer nor the close button
    // can start a second close during the shake.
    removeHandlers();
    if (auto* anim = animator_.get()) {
        anim->updateMode = dt::AnimatorUpdateMode::UnscaledTime;
        anim->play("Shake", 0);
    }
    dt::Weak<NumLockView> self(this);
    DelayCall(
        [self] {
            if (auto* v = self.get()) v->CloseAndNotify();
        },
        kWrongCloseDelay);
}

// With kSums = 2 the first right answer makes solved_ 1 and leads to NextSum; the second makes it
// 2 and leads to Passing. phase_ changes before the flight starts, which blocks further answers at
// once.
void NumLockView::rightReleased(dt::GameObject* button) {
    ++solved_;
    phase_ = solved_ < kSums ? Phase::NextSum : Phase::Passing;
    // This is a local position, so the flight ends on the question mark only if the button and
    // _QuePos share the same parent space. Without a _QuePos the button stays where it is.
    dt::Vec3 target = _QuePos ? _QuePos->transform().localPosition() : button->transform().localPosition();
    if (auto* t = dt::UITweenPosition::Begin(button, 0.3f, target)) t->ignoreTimeScale = true;
    dt::Weak<NumLockView> self(this);
    if (phase_ == Phase::NextSum) {
        DelayCall(
            [self] {
                if (auto* v = self.get(); v && v->phase_ == Phase::NextSum) v->askNext();
            },
            kAnswerDelay);
        return;
    }
    DelayCall(
        [self] {
            if (auto* v = self.get(); v && v->phase_ == Phase::Passing) v->passNow();
        },
        kAnswerDelay);
    // Both timers start now: the pass comes at 0.5 s and the removal at 0.6 s. The removal needs
    // Passed, so it does nothing if close was pressed before the pass.
    DelayCall(
        [self] {
            if (auto* v = self.get(); v && v->phase_ == Phase::Passed) v->Dismiss();
        },
        kDismissDelay);
}

void NumLockView::askNext() {
    // The flown answer comes home with the others; the labels show the next sum.
    for (size_t i = 0; i < _Anses.size() && i < homes_.size(); ++i)
        if (dt::GameObject* a = _Anses[i].get()) {
            // The tween is switched off first so that it can't move the button again after it was
            // put back.
            if (auto* t = a->getComponent<dt::UITweenPosition>()) t->setEnabled(false);
            a->transform().setLocalPosition(homes_[i]);
        }
    MakeQuestion();
    phase_ = Phase::Asking;
}

void NumLockView::passNow() {
    phase_ = Phase::Passed;
    // Handlers and phase_ are settled before Pass(), because the action may destroy this view and
    // no member should be touched after it.
    removeHandlers();
    Pass();
}

void NumLockView::OnClosePress(dt::GameObject*, bool pressed) {
    if (!pressed) return;
    // Close is still taken in NextSum and Passing; moving to Closing there makes the waiting
    // askNext() or passNow() skip its work.
    if (phase_ == Phase::Passed || phase_ == Phase::Closing) return;
    phase_ = Phase::Closing;
    MgrTool* tool = App::GetMgrTool();
    if (tool) tool->Pop(_Close.get(), 0, true);
    if (MgrAudio* a = App::GetMgrAudio()) a->MultPlayAudio("button_press", 1, 1, true);
    if (tool) {
        dt::Weak<NumLockView> self(this);
        tool->startRoutine(tool->DelayRoutine(
            this, 0.4f,
            [self] {
                if (auto* v = self.get()) v->CloseAndNotify();
            },
            true));
    }
    removeHandlers();
}

void NumLockView::removeHandlers() {
    if (auto* c = _Close.get())
        if (auto* l = c->getComponent<dt::UIEventListener>()) l->clearPress();
    for (auto& a : _Anses)
        if (auto* go = a.get())
            if (auto* l = go->getComponent<dt::UIEventListener>()) l->clearPress();
}

void NumLockView::Pass() {
    if (pass_) {
        // Calling the copy keeps the running function alive even if pass_ is destroyed with the
        // view.
        Action a = pass_;  // the action may close views, this one included
        a();
    }
}

void NumLockView::Dismiss() { dt::destroy(gameObject()); }

void NumLockView::CloseAndNotify() {
    if (close_) {
        Action a = close_;
        a();
    }
    dt::destroy(gameObject());
}

void NumLockView::PressPulse(dt::GameObject* button, bool realTime, float duration, float factor) {
    if (!button) return;
    // The scale is taken once, from the first button pressed, and then serves every answer; all
    // zeros means not taken yet. A press during a running pulse therefore grows to 1.2 times the
    // resting size again, not 1.2 x 1.2 = 1.44.
    if (buttonScale_.x == 0 && buttonScale_.y == 0 && buttonScale_.z == 0)
        buttonScale_ = button->transform().localScale();
    const dt::Vec3 base = buttonScale_;
    if (auto* t = dt::UITweenScale::Begin(button, duration, base * factor)) t->ignoreTimeScale = realTime;
    dt::Weak<dt::GameObject> target(button);
    DelayCall(
        [target, base, duration, realTime] {
            if (auto* t = dt::UITweenScale::Begin(target.get(), duration, base)) t->ignoreTimeScale = realTime;
        },
        0.1f);
}

// The parameters are taken by value because the coroutine outlives the call that started it and
// must own what it uses after the wait.
dt::Routine NumLockView::delayRoutine(Action action, float seconds) {
    co_await dt::WaitRealSeconds{seconds};
    if (action) action();
}

void NumLockView::DelayCall(Action action, float seconds) { startRoutine(delayRoutine(std::move(action), seconds)); }
