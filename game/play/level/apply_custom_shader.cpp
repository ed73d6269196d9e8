/*
 * Registers the component type; it has no behaviour to implement here.
 */
#include "game/play/level/apply_custom_shader.h"

DT_DEFINE_COMPONENT(ApplyCustomShader)
