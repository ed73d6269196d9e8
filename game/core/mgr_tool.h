// The shared timing utility of the game: delayed calls, end-of-frame calls, random repeaters,
// the touch-gesture switch and random draws. Everything it has pending belongs to the scene
// being played: ResetAll() (run before every scene change) drops it all.
//
// Every delayed call and repeater is bound to an owner (a component or an object): when the
// owner is destroyed the call or repeater ends without running. Actions must capture handles
// (dt::Weak), never raw pointers.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"

class MgrTool : public dt::Component {
    DT_COMPONENT(MgrTool, dt::Component)
public:
    using Action = std::function<void()>;
    using TimedAction = std::function<void(float)>;

    struct RandomRepeat {
        dt::Weak<dt::GameObject> owner;
        Action action;
        TimedAction timedAction;
        float elapsed = 0;   // seconds since the last firing (or registration)
        float interval = 0;  // current random interval, seconds
        float minimum = 0, maximum = 0;
    };

    static void describe(dt::TypeBuilder<MgrTool>&) {}

    std::vector<RandomRepeat> _RepeatLists;
    std::vector<dt::Weak<dt::GameObject>> _ShakeLists;
    dt::Weak<dt::GameObject> _LastShake;
    float _LastShakeTime = -1000.0f;

    // Runs action after `seconds` of game time (real time when realTime), on a later frame,
    // never inside this call. Dropped when owner is destroyed or at ResetAll. A null owner
    // binds the call to the tool manager alone.
    void DelayCall(const dt::Object* owner, float seconds, Action action, bool realTime = false);
    // The same as a routine that the caller starts on the tool manager.
    dt::Routine DelayRoutine(const dt::Object* owner, float seconds, Action action, bool realTime = false);
    // Runs action once the current frame is drawn.
    void CallAtEndOfFrame(const dt::Object* owner, Action action);
    dt::Routine EndOfFrameRoutine(const dt::Object* owner, Action action);

    // Repeaters fire at random intervals drawn from [minimum, maximum] seconds of real time, as
    // long as owner exists (an inactive owner keeps its repeater).
    void AddRandomRepeat(dt::GameObject* owner, Action action, float minimum, float maximum);
    void AddRandomRepeat(dt::GameObject* owner, TimedAction action, float minimum, float maximum);
    void TickRandomRepeats();

    void ResetAll();

    void DisableGestures(bool apply);
    void EnableGestures(bool apply);

    // A uniform integer of [minimum, maximum) other than excluded. A range with no other value
    // logs an error and returns minimum.
    static int RandomExcept(int minimum, int maximum, int excluded);

protected:
    void update() override { TickRandomRepeats(); }

private:
    static dt::Routine delayRoutine(dt::Weak<dt::Object> owner, bool bound, float seconds, Action action, bool realTime);
    static dt::Routine endOfFrameRoutine(dt::Weak<dt::Object> owner, bool bound, Action action);
    uint64_t resets_ = 0;
};
