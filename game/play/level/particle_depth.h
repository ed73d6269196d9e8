// Makes a particle effect draw in the sorting layer and order of the sprite on its object.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"

class ParticleDepth : public dt::Component {
    DT_COMPONENT(ParticleDepth, dt::Component)
public:
    static void describe(dt::TypeBuilder<ParticleDepth>&) {}

protected:
    void start() override;
};
