// PointerDrag: moves its object with the pointer while it is enabled.
//
// Answers "OnDrag" (Vec2: the pointer's movement in screen pixels since the previous drag
// message) from the event camera and moves the object by the same distance in the world, read
// through the camera that delivers the drag (else the main camera), so the object stays under
// the finger. Disabled, it ignores drags; the Dino switches it off to keep itself from being
// pushed into the ground. Main thread only.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

class PointerDrag : public dt::Component {
    DT_COMPONENT(PointerDrag, dt::Component)
public:
    static void describe(dt::TypeBuilder<PointerDrag>& b);
    void OnDrag(dt::Vec2 delta);
};
