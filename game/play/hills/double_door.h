// Two hinged doors that swing open while the Dino pushes through slowly (x speed below 3) and
// close 2 s after the last physics step in which it did. The leaves open ahead of the Dino: the
// left hinge to 90 degrees and the right one to -90 as it walks right, the other way round as it
// walks back. While the doors are open the Dino's gravity scale is 3, so it stays on its feet
// between them. The leaves never collide with each other, nor with the objects of `_Ignores`.
// A hinge may sit on the leaf or on a fixed post holding the leaf. The close is a delayed call
// bound to this component. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {
class Collider2D;
class HingeJoint2D;
}  // namespace dt

class DoubleDoor : public dt::Component {
    DT_COMPONENT(DoubleDoor, dt::Component)
public:
    static constexpr float kSlowSpeed = 3.0f;
    static constexpr float kCloseDelay = 2.0f;
    static constexpr float kOpenAngle = 90.0f;
    static constexpr float kOpenGravity = 3.0f;

    static void describe(dt::TypeBuilder<DoubleDoor>& b);

    // Editor fields.
    dt::Weak<dt::HingeJoint2D> _LeftHinge, _RightHinge;
    std::vector<dt::Weak<dt::GameObject>> _Ignores;

    void OnDoorStay(dt::GameObject* self, dt::Collider2D* other);
    // Closes the doors.
    void Reset();
    bool Open() const { return open_; }

protected:
    void start() override;

private:
    bool open_ = false;
    uint64_t openings_ = 0;  // the close scheduled by the latest opening step is the one that runs
};
