// What the physics layer draws its debug outlines with.
//
// Physics2D::drawShapes hands every outline segment of every collider to a PhysicsDebugDraw;
// whoever shows them implements it (the render module's DebugDrawLines queues them on its debug
// lines), so the physics layer knows nothing of rendering. Points are in world space (metres).
// Main thread only.
#pragma once

#include "engine/core/math.h"

namespace dt {

class PhysicsDebugDraw {
public:
    virtual ~PhysicsDebugDraw() = default;
    virtual void segment(Vec2 a, Vec2 b, Color c) = 0;
};

}  // namespace dt
