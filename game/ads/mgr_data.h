// Local paths and the cross-promotion ad cache.
// A component of the application object (or a child of it), reached through App.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"

class MgrData : public dt::Component {
    DT_COMPONENT(MgrData, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrData>&) {}

    // Start the refresh of the cached ad configurations and pictures.
    void StartCacheAd();
    void StartCacheAiAd();
};
