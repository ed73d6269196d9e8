#include "game/core/mgr_tool.h"

#include <exception>

#include "engine/core/find.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/gestures/gesture_controller.h"

DT_DEFINE_COMPONENT(MgrTool)

dt::Routine MgrTool::delayRoutine(dt::Weak<dt::Object> owner, bool bound, float seconds, Action action, bool realTime) {
    if (realTime) co_await dt::WaitRealSeconds{seconds};
    else co_await dt::WaitSeconds{seconds};
    if (bound && !owner.get()) co_return;
    if (action) action();
}

dt::Routine MgrTool::endOfFrameRoutine(dt::Weak<dt::Object> owner, bool bound, Action action) {
    co_await dt::EndOfFrame{};
    if (bound && !owner.get()) co_return;
    if (action) action();
}

dt::Routine MgrTool::DelayRoutine(const dt::Object* owner, float seconds, Action action, bool realTime) {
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

void MgrTool::AddRandomRepeat(dt::GameObject* owner, Action action, float minimum, float maximum) {
    RandomRepeat r;
    r.owner = owner;
    r.action = std::move(action);
    r.minimum = minimum;
    r.maximum = maximum;
    r.interval = dt::Random::range(minimum, maximum);
    _RepeatLists.push_back(std::move(r));
}

void MgrTool::AddRandomRepeat(dt::GameObject* owner, TimedAction action, float minimum, float maximum) {
    RandomRepeat r;
    r.owner = owner;
    r.timedAction = std::move(action);
    r.minimum = minimum;
    r.maximum = maximum;
    r.interval = dt::Random::range(minimum, maximum);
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
            gone.push_back(i);
            continue;
        }
        if (e.elapsed > e.interval) {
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
            again.interval = dt::Random::range(again.minimum, again.maximum);
            again.elapsed = 0;
        } else {
            e.elapsed += dt;
        }
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) _RepeatLists.erase(_RepeatLists.begin() + static_cast<long>(*it));
}

void MgrTool::ResetAll() {
    ++resets_;
    _ShakeLists.clear();
    _RepeatLists.clear();
    stopAllRoutines();
}

void MgrTool::DisableGestures(bool apply) {
    auto* g = dt::findObjectOfType<dt::GestureController>();
    if (g && apply && g->enabled()) g->setEnabled(false);
}

void MgrTool::EnableGestures(bool apply) {
    auto* g = dt::findObjectOfType<dt::GestureController>();
    if (g && apply && !g->enabled()) g->setEnabled(true);
}

int MgrTool::RandomExcept(int minimum, int maximum, int excluded) {
    bool other = maximum - minimum >= 2 || (maximum - minimum == 1 && minimum != excluded);
    if (!other) {
        dt::Log::error("MgrTool.RandomExcept: the range [" + std::to_string(minimum) + ", " + std::to_string(maximum) +
                       ") holds no value other than " + std::to_string(excluded));
        return minimum;
    }
    int v;
    do {
        v = dt::Random::range(minimum, maximum);
    } while (v == excluded);
    return v;
}
