/*
 * Registers the settings of a floating box and converts its centre to world space, from which
 * Water::ApplyBuoyancy finds the height of the box's bottom.
 */
#include "game/play/water/floating_object.h"

#include "engine/core/game_object.h"

using namespace dt;

DT_DEFINE_COMPONENT(FloatingObject)

void FloatingObject::describe(TypeBuilder<FloatingObject>& b) {
    b.field("m_Center", &FloatingObject::m_Center)
        .field("m_Size", &FloatingObject::m_Size)
        .field("m_Density", &FloatingObject::m_Density)
        .field("m_SinikDepth", &FloatingObject::m_SinikDepth)
        .field("m_FixRotation", &FloatingObject::m_FixRotation);
}

Vec2 FloatingObject::WorldCenter() const { return transform().transformPoint(Vec3(m_Center)).xy(); }
