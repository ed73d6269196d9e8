// Builds objects from templates by name, destroys with clean-up, opens the number lock.
// A component of the application object (or a child of it), reached through App.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"

class MgrPrefab : public dt::Component {
    DT_COMPONENT(MgrPrefab, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrPrefab>&) {}
};
