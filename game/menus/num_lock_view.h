// The parents' gate: a pop-up that asks a small sum (a + b with a in 1..5, b in 1..4) and offers
// three numbered answers. A parent answers kSums sums in a row: releasing the right answer flies
// it to the question mark, then the next sum is asked, and after the last one the pass action
// runs once. Pressing a wrong answer shakes the view and closes it once the shake is over, so
// random taps get through one opening in 3^kSums. The close button answers until the pass
// action runs. Made from "Lock/NumLockView" by MgrPrefab.ShowNumLock, which hands it its actions
// (message "SetLockActions"). Every delay and tween runs in real time, so the lock works while
// the game's time scale is 0. Its delayed steps belong to the view: once it is gone (closed by
// the back key) none of them runs.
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

    // Sums answered in a row before the pass action runs.
    static constexpr int kSums = 2;
    // Real seconds from the release of a right answer to the next sum, or to the pass action.
    static constexpr float kAnswerDelay = 0.5f;
    // Real seconds from the release of the last right answer to the view's destruction.
    static constexpr float kDismissDelay = 0.6f;
    // Real seconds from a wrong press to the close: its 0.4 s shake, then the view goes.
    static constexpr float kWrongCloseDelay = 0.5f;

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
    // Calls the pass action (when present).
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
    // The sum on show takes an answer (not between two sums, not passing or closing).
    bool Answering() const { return phase_ == Phase::Asking; }
    // The last right answer was released: the pass action is due.
    bool Passing() const { return phase_ == Phase::Passing; }
    // Questions asked so far, and how many of them were answered right.
    int Questions() const { return questions_; }
    int Solved() const { return solved_; }

private:
    // Opening: before the first frame, no sum yet. Asking: answers and close are taken.
    // NextSum: a right answer flies, the next sum follows. Passing: the pass action is due.
    // Passed: it ran; the view goes. Closing: close or a wrong answer was pressed; the view goes
    // without passing. Close answers until Passed.
    enum class Phase { Opening, Asking, NextSum, Passing, Passed, Closing };

    static dt::Routine delayRoutine(Action action, float seconds);
    int indexOf(const dt::GameObject* button) const;
    void removeHandlers();
    void rightReleased(dt::GameObject* button);
    void askNext();
    void passNow();
    // A wrong answer: shake in real time, then close.
    void shakeAndClose();

    Action pass_, close_;
    int a_ = 0, b_ = 0, right_ = 0;
    dt::Weak<dt::Animator> animator_;
    dt::Vec3 buttonScale_{0, 0, 0};
    // Where the answers stand while a sum is asked (a right answer flies away from there).
    std::vector<dt::Vec3> homes_;
    // The right answer's button was pressed under the question on show; only such a press
    // counts on its release (a press under the previous sum must not answer the next one).
    dt::Weak<dt::GameObject> rightPressed_;
    Phase phase_ = Phase::Opening;
    int questions_ = 0;
    int solved_ = 0;
};
