// Loads and caches asset bundles.
// A component of the application object (or a child of it), reached through App.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"

class MgrBundle : public dt::Component {
    DT_COMPONENT(MgrBundle, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrBundle>&) {}
};
