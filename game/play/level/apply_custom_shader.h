// Re-binds the shaders of its renderer's materials by name when the object starts. This
// engine's renderers draw without shader programs or materials, so there is nothing to re-bind:
// the component exists so that level objects carrying it load, and does nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"

class ApplyCustomShader : public dt::Component {
    DT_COMPONENT(ApplyCustomShader, dt::Component)
public:
    static void describe(dt::TypeBuilder<ApplyCustomShader>&) {}
};
