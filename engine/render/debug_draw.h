// Debug drawing in world space (physics shapes, paths), over the main camera's picture.
//
// Off by default. While enabled, every render first calls the registered sources (for example
// the physics module, drawing its bodies), then draws everything queued since the last render
// and clears the queue. Calls while disabled queue nothing. Main thread only.
#pragma once

#include <functional>

#include "engine/core/math.h"
#include "engine/physics/debug_draw.h"

namespace dt {

class DebugDraw {
public:
    static void setEnabled(bool on);
    static bool enabled();

    // World-space primitives for the next render.
    static void line(Vec2 a, Vec2 b, Color c);
    // A box of full size `size` centred on `center`, turned by `degrees` about z.
    static void box(Vec2 center, Vec2 size, float degrees, Color c);
    static void circle(Vec2 center, float radius, Color c);

    // A callback run at each render while enabled; returns an id for removeSource. The caller
    // removes it before whatever it captures is gone.
    static int addSource(std::function<void()> fn);
    static void removeSource(int id);

    // Renderer side: runs the sources, hands every queued line to `drawLine` (world points)
    // and clears the queue.
    static void flush(const std::function<void(Vec2, Vec2, Color)>& drawLine);
    // Lines queued now (for tests).
    static size_t queued();
};

// The physics layer's outlines as debug lines of the next render.
class DebugDrawLines final : public PhysicsDebugDraw {
public:
    void segment(Vec2 a, Vec2 b, Color c) override { DebugDraw::line(a, b, c); }
};

}  // namespace dt
