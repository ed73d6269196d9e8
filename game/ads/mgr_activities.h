// The seasonal activity list.
// A component of the application object (or a child of it), reached through App.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"

class MgrActivities : public dt::Component {
    DT_COMPONENT(MgrActivities, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrActivities>&) {}
};
