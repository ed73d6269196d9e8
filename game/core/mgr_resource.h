// Loads assets by name from the resource folders.
// A component of the application object (or a child of it), reached through App.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"

class MgrResource : public dt::Component {
    DT_COMPONENT(MgrResource, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrResource>&) {}
};
