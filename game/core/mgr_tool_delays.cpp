// MgrTool: delayed and end-of-frame calls, and the random repeaters.
#include "game/core/mgr_tool.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

// Runs actions after a wait, at the end of the frame, or repeatedly at random intervals. The owner
// travels as a weak pointer plus a flag saying whether one was given, and both are checked after
// the wait, just before the action runs. Repeaters use no routine: they are entries in
// _RepeatLists, which TickRandomRepeats advances by unscaled time on each call.
dt::Routine MgrTool::delayRoutine(dt::Weak<dt::Object> owner, bool bound, float seconds, Action action, bool realTime) {
    if (realTime)
        co_await dt::WaitRealSeconds{seconds};
    else
        co_await dt::WaitSeconds{seconds};
    if (bound && !owner.get()) co_return;
    if (action) action();
}

dt::Routine MgrTool::endOfFrameRoutine(dt::Weak<dt::Object> owner, bool bound, Action action) {
    co_await dt::EndOfFrame{};
    if (bound && !owner.get()) co_return;
    if (action) action();
}

dt::Routine MgrTool::DelayRoutine(const dt::Object* owner, float seconds, Action action, bool realTime) {
    // The flag is needed because a weak pointer looks the same for "no owner" and "owner
    // destroyed". With a null owner the action runs regardless; with an owner that died during the
    // wait it is dropped.
    return delayRoutine(dt::Weak<dt::Object>(const_cast<dt::Object*>(owner)), owner != nullptr, seconds,
                        std::move(action), realTime);
}

void MgrTool::DelayCall(const dt::Object* owner, float seconds, Action action, bool realTime) {
    startRoutine(DelayRoutine(owner, seconds, std::move(action), realTime));
}

dt::Routine MgrTool::EndOfFrameRoutine(const dt::Object* owner, Action action) {
    return endOfFrameRoutine(dt::Weak<dt::Object>(const_cast<dt::Object*>(owner)), owner != nullptr, std::move(action));
}

void MgrTool::CallAtEndOfFrame(const dt::Object* owner, Action action) {
    startRoutine(EndOfFrameRoutine(owner, std::move(action)));
}

namespace {
MgrTool::RandomRepeat repeatOf(dt::GameObject* owner, float minimum, float maximum) {
    MgrTool::RandomRepeat r;
    r.owner = owner;
    r.minimum = minimum;
    r.maximum = maximum;
    // The first interval is drawn here, so a new entry waits before its first firing.
    r.interval = dt::Random::range(minimum, maximum);
    return r;
}
}  // namespace

void MgrTool::AddRandomRepeat(dt::GameObject* owner, Action action, float minimum, float maximum) {
    RandomRepeat r = repeatOf(owner, minimum, maximum);
    r.action = std::move(action);
    _RepeatLists.push_back(std::move(r));
}

void MgrTool::AddRandomRepeat(dt::GameObject* owner, TimedAction action, float minimum, float maximum) {
    RandomRepeat r = repeatOf(owner, minimum, maximum);
    r.timedAction = std::move(action);
    _RepeatLists.push_back(std::move(r));
}

void MgrTool::TickRandomRepeats() {
    const float dt = dt::Time::unscaledDeltaTime();
    const uint64_t resetsBefore = resets_;
    std::vector<size_t> gone;
    // Index walk: actions may append entries (visited in this pass) or reset the list.
    for (size_t i = 0; i < _RepeatLists.size(); ++i) {
        RandomRepeat& e = _RepeatLists[i];
        if (!e.owner.get()) {
            // Dead entries are only noted here, since erasing during the walk would shift the
            // indices. An entry added with a null owner also ends here and never fires.
            gone.push_back(i);
            continue;
        }
        // The firing tick adds no time. From 0, with an interval of 1.0 and ticks of 0.4, elapsed
        // reaches 1.2 on the third tick and the action runs on the fourth.
        if (e.elapsed > e.interval) {
            // The callbacks are copied because an action may append an entry, and the vector may
            // then reallocate and destroy the function while it runs.
            Action a = e.action;
            TimedAction ta = e.timedAction;
            float interval = e.interval;
            try {
                if (a) a();
                if (ta) ta(interval);
            } catch (const std::exception& ex) {
                dt::Log::error(std::string("MgrTool: a repeater's action failed: ") + ex.what());
            } catch (...) {
                dt::Log::error("MgrTool: a repeater's action failed");
            }
            if (resets_ != resetsBefore) return;  // the action reset everything
            // A failed action still gets a new interval, so it does not fire every frame.
            RandomRepeat& again = _RepeatLists[i];
            // The entry is fetched again by index because e may dangle after an append.
            again.interval = dt::Random::range(again.minimum, again.maximum);
            again.elapsed = 0;
        } else {
            e.elapsed += dt;
        }
    }
    // Erased from the back so that the remaining indices stay valid: for 1 and 3, entry 3 goes
    // first.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        _RepeatLists.erase(_RepeatLists.begin() + static_cast<long>(*it));
}
