// A scroll view: drags move its content object inside the clip rectangle of the panel on the
// same object, along the allowed axes, and the content is kept within bounds so that it never
// leaves a gap at an edge while it is larger than the panel (when smaller, it stays at its
// minimum edge).
//
// Content bounds are the union of the rectangles of the content's active widgets, in panel
// units. Drags arrive as the message "OnDrag" (Vec2, screen pixels since the previous drag
// message), converted to panel units through the camera that shows the panel.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {

enum class ScrollMovement { Horizontal, Vertical, Unrestricted };

class UIScrollView : public Component {
    DT_COMPONENT(UIScrollView, Component)
public:
    static void describe(TypeBuilder<UIScrollView>& b);

    Weak<GameObject> content;  // the object moved; its first child when empty
    ScrollMovement movement = ScrollMovement::Vertical;
    bool restrictWithinPanel = true;

    void OnDrag(Vec2 screenDelta);
    // Moves the content by a delta in panel units (then restricts it).
    void MoveRelative(Vec3 delta);
    // Puts the content back within bounds.
    void RestrictWithinBounds();
    // The content's bounds in panel units; empty size when it has no widget.
    Rect contentBounds() const;

private:
    GameObject* contentObject() const;
};

}  // namespace dt

DT_ENUM_NAMES(dt::ScrollMovement, {{"Horizontal", dt::ScrollMovement::Horizontal},
                                   {"Vertical", dt::ScrollMovement::Vertical},
                                   {"Unrestricted", dt::ScrollMovement::Unrestricted}})
