/*
 * Turns a drag into a move of the content object: OnDrag converts the screen movement to panel
 * units, MoveRelative drops the locked axis and moves the content, and RestrictWithinBounds
 * measures the result and pushes it back against the clip rectangle. The arithmetic is done in the
 * scroll view's own local space, so the content may hang at any depth or scale.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>

#include "engine/core/type_builder.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/ui/widgets.h"

namespace dt {

DT_DEFINE_COMPONENT(UIScrollView)

void UIScrollView::describe(TypeBuilder<UIScrollView>& b) {
    b.field("content", &UIScrollView::content)
        .field("movement", &UIScrollView::movement)
        .field("restrictWithinPanel", &UIScrollView::restrictWithinPanel)
        .message("OnDrag", &UIScrollView::OnDrag);
}

GameObject* UIScrollView::contentObject() const {
    if (GameObject* c = content.get()) return c;
    const auto& kids = gameObject()->children();
    return kids.empty() ? nullptr : kids.front().get();
}

Rect UIScrollView::contentBounds() const {
    GameObject* c = contentObject();
    if (!c) return {};
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (UIWidget* w : c->getComponentsInChildren<UIWidget>()) {
        for (Vec3 p : w->worldCorners()) {
            Vec3 l = transform().inverseTransformPoint(p);
            // The first corner seeds all four limits; growing them from the initial zeros would
            // pull the origin into the union.
            if (!any) {
                x0 = x1 = l.x;
                y0 = y1 = l.y;
                any = true;
            }
            x0 = std::min(x0, l.x);
            x1 = std::max(x1, l.x);
            y0 = std::min(y0, l.y);
            y1 = std::max(y1, l.y);
        }
    }
    return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

void UIScrollView::MoveRelative(Vec3 delta) {
    GameObject* c = contentObject();
    if (!c) return;
    if (movement == ScrollMovement::Horizontal) delta.y = 0;
    if (movement == ScrollMovement::Vertical) delta.x = 0;
    delta.z = 0;
    // The position makes a round trip through the scroll view's space, because delta counts in
    // panel units and not in those of the content's parent.
    Vec3 local = transform().inverseTransformPoint(c->transform().position());
    c->transform().setPosition(transform().transformPoint(local + delta));
    if (restrictWithinPanel) RestrictWithinBounds();
}

void UIScrollView::RestrictWithinBounds() {
    GameObject* c = contentObject();
    auto* panel = getComponent<UIPanel>();
    if (!c || !panel || panel->clipping == UIClipping::None) return;
    Rect b = contentBounds();
    if (b.w <= 0 && b.h <= 0) return;
    const Rect clip = panel->clipRect;
    Vec3 shift;
    if (movement != ScrollMovement::Vertical) {
        // Larger content is moved only when an edge has come inside the view. With a clip from 0
        // to 100, content 150 wide at x -70 ends at 80, so it shifts right by 20.
        if (b.w <= clip.w)
            shift.x = clip.x - b.x;  // smaller than the view: at its left edge
        else if (b.x > clip.x)
            shift.x = clip.x - b.x;
        else if (b.x + b.w < clip.x + clip.w)
            shift.x = clip.x + clip.w - (b.x + b.w);
    }
    if (movement != ScrollMovement::Horizontal) {
        const float top = clip.y + clip.h, btop = b.y + b.h;
        if (b.h <= clip.h)
            shift.y = top - btop;  // smaller than the view: at its top edge
        else if (btop < top)
            shift.y = top - btop;
        else if (b.y > clip.y)
            shift.y = clip.y - b.y;
    }
    if (shift == Vec3{}) return;
    Vec3 local = transform().inverseTransformPoint(c->transform().position());
    c->transform().setPosition(transform().transformPoint(local + shift));
}

void UIScrollView::OnDrag(Vec2 screenDelta) {
    Camera* cam = nullptr;
    // A root without a camera does not end the walk; the next root further up is asked.
    for (const GameObject* g = gameObject(); g && !cam; g = g->parent())
        if (auto* r = g->getComponent<UIRoot>()) cam = r->uiCamera();
    if (!cam) cam = Camera::main();
    if (!cam) return;
    // Screen pixels to world through the camera, then to panel units through the inverse
    // transform (which maps a zero-scale axis to 0 rather than dividing by it).
    Vec3 a = cam->screenToWorld({0, 0, 0});
    // Two points are converted and subtracted so that the camera's position cancels out and the
    // movement alone is left.
    Vec3 b = cam->screenToWorld({screenDelta.x, screenDelta.y, 0});
    Vec3 la = transform().inverseTransformPoint(a), lb = transform().inverseTransformPoint(b);
    MoveRelative(lb - la);
}

}  // namespace dt
