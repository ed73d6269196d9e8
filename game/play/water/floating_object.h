// The part of a level object that displaces water: an axis-aligned box in the object's own
// space (its centre turns and moves with the object, its size is used unscaled). It must sit
// on the same object as the collider that enters the water and the Rigidbody2D the water
// pushes; see Water::ApplyBuoyancy for the forces.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

class FloatingObject : public dt::Component {
    DT_COMPONENT(FloatingObject, dt::Component)
public:
    static void describe(dt::TypeBuilder<FloatingObject>& b);

    // Editor fields.
    dt::Vec2 m_Center;           // box centre, object space
    dt::Vec2 m_Size;             // (width, height H); only H enters the buoyancy
    float m_Density = 1;         // relative to water: < 1 floats, > 1 sinks
    float m_SinikDepth = 0;      // extra depth the box settles lower by, world units
    bool m_FixRotation = false;  // turn back upright while in water

    // World position of m_Center.
    dt::Vec2 WorldCenter() const;
};
