// Plays sounds by clip name on its channels.
// A component of the application object (or a child of it), reached through App.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"

class MgrAudio : public dt::Component {
    DT_COMPONENT(MgrAudio, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrAudio>&) {}
};
