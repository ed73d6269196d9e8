// MgrTool: the reset, the gesture switch and random draws. Its other pieces have files of their
// own: mgr_tool_delays.cpp, mgr_tool_tweens.cpp, mgr_tool_web.cpp and mgr_tool_files.cpp.
#include "game/core/mgr_tool.h"

#include "engine/core/find.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/type_builder.h"
#include "engine/gestures/gesture_controller.h"

DT_DEFINE_COMPONENT(MgrTool)

void MgrTool::ResetAll() {
    ++resets_;
    _ShakeLists.clear();
    _RepeatLists.clear();
    pulses_.clear();
    // Stopping the routines also cancels destructions that MgrPrefab has waiting on this
    // component. The lists are emptied along with them, since a leftover _ShakeLists entry would
    // keep refusing bounces for its object.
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
    // Guards the loop below, which would never end without another value. [3, 5) always has one;
    // [3, 4) holds only 3, so it passes unless 3 is excluded.
    bool other = maximum - minimum >= 2 || (maximum - minimum == 1 && minimum != excluded);
    if (!other) {
        dt::Log::error("MgrTool.RandomExcept: the range [" + std::to_string(minimum) + ", " + std::to_string(maximum) +
                       ") holds no value other than " + std::to_string(excluded));
        return minimum;
    }
    int v;
    do {
        // Drawing again keeps the remaining values equally likely.
        v = dt::Random::range(minimum, maximum);
    } while (v == excluded);
    return v;
}
