// DragObject: the base of the level items a finger can pick up (food, tree ornaments).
//
// While the finger that pressed the item drags it, the item follows the finger on a plane
// facing the camera through the point where it was touched, leaves the physics (kinematic, not
// simulated, collider off) and is drawn on top (sorting order 90). Let go, it is physical again
// and returns to its base order; the subclass's drag-end handler decides when its collider
// comes back. Brought within 0.5 units of the Dino's hand-off point while the Dino is not
// eating, the item is handed off: it gets "EatAtMouth" and this component switches itself off,
// and from then on it ignores presses, releases and drags.
//
// Reads the event camera's context (currentTouchID, currentCamera, currentTouch,
// lastWorldPosition), valid only while the event camera delivers a message. Main thread only.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/render/renderers.h"
#include "engine/ui/ui_camera.h"

namespace dt {
class Collider2D;
class Rigidbody2D;
}  // namespace dt
class Dino;

class DragObject : public dt::Component {
    DT_COMPONENT(DragObject, dt::Component)
public:
    static void describe(dt::TypeBuilder<DragObject>& b);

    // Editor fields.
    dt::Vec2 _DragScale{1, 1};  // factors on the drag movement along the item's own x and y
    dt::Vec3 _CurrentPos;       // the last plane point under the finger (written while dragging)

    // Messages from the event camera.
    virtual void OnPress(bool pressed);
    virtual void OnDrag(dt::Vec2 delta);

    // The base order the item returns to when let go, and its renderer's order now.
    void SetSortingOrder(int order);
    int BaseOrder() const { return m_BaseOrder; }
    bool Pressed() const { return m_Pressed; }
    // True once the item was given to the Dino to eat (at the mouth or by a tap).
    bool HandedOff() const { return m_HandedOff; }

protected:
    void onEnable() override;
    void onDisable() override;

    dt::Rigidbody2D* body() const;
    dt::Collider2D* collider() const;
    dt::SpriteRenderer* renderer() const { return m_Renderer.get(); }
    void setSortingOrderNow(int order);
    // Marks the item as being eaten: later presses, releases and drags change nothing.
    void markHandedOff() {
        m_HandedOff = true;
        m_Pressed = false;
    }

    dt::UICamera::Plane m_DragPlane;
    bool m_Pressed = false;
    bool m_Dragged = false;
    bool m_HandedOff = false;
    int m_TouchId = 0;
    dt::Vec3 m_LastPos;
    dt::Weak<dt::SpriteRenderer> m_Renderer;
    int m_BaseOrder = 0;
};
