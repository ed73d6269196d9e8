// Loads scenes with fades and the loading interstitial.
// A component of the application object (or a child of it), reached through App.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"

class MgrLevel : public dt::Component {
    DT_COMPONENT(MgrLevel, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrLevel>&) {}
};
