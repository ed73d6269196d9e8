/*
 * Converts two screen points to world space for each drag message and moves the object by their
 * difference.
 */
#include "game/play/dino/pointer_drag.h"

#include "engine/render/camera.h"
#include "engine/ui/ui_camera.h"

using namespace dt;

DT_DEFINE_COMPONENT(PointerDrag)

void PointerDrag::describe(TypeBuilder<PointerDrag>& b) { b.message("OnDrag", &PointerDrag::OnDrag); }

void PointerDrag::OnDrag(Vec2 delta) {
    if (!enabled()) return;
    UICameraSystem* events = UICameraSystem::get();
    Camera* cam = events ? events->currentCamera.get() : nullptr;
    if (!cam) cam = Camera::main();
    if (!cam) return;
    Vec3 a = cam->screenToWorld({0, 0, 10});
    // Sharing depth 10 with the first point cancels the camera's own position out of the
    // difference.
    Vec3 b = cam->screenToWorld({delta.x, delta.y, 10});
    transform().translate({b.x - a.x, b.y - a.y, 0});
}
