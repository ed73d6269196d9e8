/*
 * Registers ApplyCustomShader as a component type and adds no behaviour here.
 */
#include "game/play/apply_custom_shader.h"

DT_DEFINE_COMPONENT(ApplyCustomShader)
