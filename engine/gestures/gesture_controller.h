// The touch-gesture controller: one component in the running game that turns touches into
// finger-down / finger-up / drag events for subscribers. Switching it off (setEnabled(false))
// stops all gesture events; the event camera's own messages are unaffected.
#pragma once

#include "engine/core/component.h"

namespace dt {

class GestureController : public Component {
    DT_COMPONENT(GestureController, Component)
public:
    static void describe(TypeBuilder<GestureController>&) {}
};

void registerGestureComponents();

}  // namespace dt
