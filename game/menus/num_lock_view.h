// The parents' gate: a pop-up that asks a small sum (a + b with a in 1..5, b in 1..4) and offers
// three numbered answers. Releasing the right answer runs the pass action once; pressing a
// wrong one shakes the view and asks a new question, so a child cannot get through by trying
// the three answers in turn; the close button dismisses it. Made from "Lock/NumLockView" by
// MgrPrefab.ShowNumLock, which hands it its actions (message "SetLockActions"). Every delay and
// tween runs in real time, so the lock works while the game's time scale is 0. Its delayed
// steps belong to the view: once it is gone (closed by the back key) none of them runs.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "game/core/mgr_prefab.h"
#include "game/core/view_base.h"

namespace dt {
class Animator;
}

class NumLockView : public ViewBase {
    DT_COMPONENT(NumLockView, ViewBase)
public:
    using Action = std::function<void()>;
    static void describe(dt::TypeBuilder<NumLockView>& b);

    dt::Weak<dt::GameObject> _Close;
    dt::Weak<dt::UILabel> _AddNum1, _AddNum2;
    dt::Weak<dt::GameObject> _QuePos;
    std::vector<dt::Weak<dt::GameObject>> _Anses;
    std::vector<dt::Weak<dt::UILabel>> _AnsNums;

    void SetCallbacks(Action pass, Action close);
    void SetLockActions(NumLockActions actions) { SetCallbacks(std::move(actions.pass), std::move(actions.close)); }

    void Start() override;
    // Draws a new question and writes it on the labels.
    void MakeQuestion();
    void OnAnswerPress(dt::GameObject* button, bool pressed);
    void OnClosePress(dt::GameObject* button, bool pressed);
    void Pass();
    void Dismiss();
    void CloseAndNotify();
    // Grows the button to its remembered scale x factor over duration, and back 0.1 s later.
    void PressPulse(dt::GameObject* button, bool realTime, float duration, float factor);
    // Calls action after `seconds` of real time, as a routine of this view.
    void DelayCall(Action action, float seconds);

    // The question on show (for tests and the developer console).
    int AddendA() const { return a_; }
    int AddendB() const { return b_; }
    int RightIndex() const { return right_; }
    bool Passing() const { return passing_; }
    // Questions asked so far.
    int Questions() const { return questions_; }

private:
    static dt::Routine delayRoutine(Action action, float seconds);
    int indexOf(const dt::GameObject* button) const;
    void removeHandlers();

    Action pass_, close_;
    int a_ = 0, b_ = 0, right_ = 0;
    dt::Weak<dt::Animator> animator_;
    dt::Vec3 buttonScale_{0, 0, 0};
    // The right answer's button was pressed under the question on show; only such a press may
    // pass on its release (a wrong press re-asks, and its release must not count for the new
    // question).
    dt::Weak<dt::GameObject> rightPressed_;
    bool passing_ = false;  // the right answer was released: nothing more is answered
    bool closing_ = false;
    int questions_ = 0;
};
