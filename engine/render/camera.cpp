/*
 * Tracks the enabled cameras and converts points between world space, viewport space (0 to 1
 * across the view) and screen pixels for an orthographic view. Enabling and disabling maintain one
 * shared list, which main() and collect() filter again for cameras that are still alive and
 * active. Conversions between world and screen pass through viewport space. They rest on
 * pixelRect(), so results follow the current screen size.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"
#include "engine/render/render.h"

namespace dt {

DT_DEFINE_COMPONENT(Camera)

namespace {
// Enabled cameras in enable order. Handles, since a camera may die without its onDisable
// running (an object destroyed before it ever woke).
std::vector<Weak<Camera>>& enabledCameras() {
    static std::vector<Weak<Camera>> v;
    return v;
}
uint64_t g_enableCounter = 0;
}  // namespace

void Camera::describe(TypeBuilder<Camera>& b) {
    b.field("orthographicSize", &Camera::orthographicSize)
        .field("depth", &Camera::depth)
        .field("cullingMask", &Camera::cullingMask)
        .field("rect", &Camera::rect)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip);
}

void Camera::onEnable() {
    // Each enable takes a new number, so a camera switched off and on again sorts behind others of
    // equal depth.
    enableOrder_ = ++g_enableCounter;
    auto& v = enabledCameras();
    std::erase_if(v, [](const Weak<Camera>& w) { return !w; });
    v.emplace_back(this);
}

void Camera::onDisable() {
    std::erase_if(enabledCameras(), [this](const Weak<Camera>& w) { return !w || w.get() == this; });
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (auto& w : enabledCameras()) {
        Camera* c = w.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        // A tagged camera wins wherever it stands in the list; otherwise the earliest enabled one
        // is returned, or null when none is active.
        if (c->gameObject()->compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

std::vector<Camera*> Camera::all() {
    std::vector<Camera*> out;
    collect(out);
    return out;
}

void Camera::collect(std::vector<Camera*>& out) {
    out.clear();
    for (auto& w : enabledCameras())
        if (Camera* c = w.get(); c && c->isActiveAndEnabled()) out.push_back(c);
    // Enable orders are unique, so this order is total.
    std::sort(out.begin(), out.end(), [](Camera* a, Camera* b) {
        // Lower depth comes first: depths 1, 0, 0 enabled in that order come out as second, third,
        // first.
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->enableOrder_ < b->enableOrder_;
    });
}

Rect Camera::pixelRect() const {
    float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    // The normalised rect is clipped to the screen, as a viewport cannot reach outside it.
    float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    // Clamping edges rather than the size cuts off the outside part: x -0.25 with w 0.5 leaves 0
    // to 0.25, or 200 pixels of 800.
    float x1 = std::clamp(rect.x + rect.w, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.h, 0.0f, 1.0f);
    return {x0 * sw, y0 * sh, std::max(0.0f, x1 - x0) * sw, std::max(0.0f, y1 - y0) * sh};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.h > 0 ? r.w / r.h : 1.0f;
}

Vec3 Camera::forward() const { return transform().transformDirection({0, 0, 1}); }

Vec3 Camera::worldToViewport(Vec3 world) const {
    Vec3 local = transform().rotation().inverse().rotate(world - transform().position());
    float h = 2 * orthographicSize, w = h * aspect();
    // An empty view would divide by zero, so the point maps to the centre. With orthographicSize 5
    // and aspect 2 the view is 20 by 10, and local (5, -2.5) gives (0.75, 0.25).
    if (h == 0 || w == 0) return {0.5f, 0.5f, local.z};
    return {local.x / w + 0.5f, local.y / h + 0.5f, local.z};
}

Vec3 Camera::viewportToWorld(Vec3 viewport) const {
    float h = 2 * orthographicSize, w = h * aspect();
    // viewport.z is the distance along the camera's forward axis, not a world z.
    Vec3 local{(viewport.x - 0.5f) * w, (viewport.y - 0.5f) * h, viewport.z};
    return transform().position() + transform().rotation().rotate(local);
}

Vec3 Camera::viewportToScreen(Vec3 v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.w, r.y + v.y * r.h, v.z};
}

Vec3 Camera::screenToViewport(Vec3 s) const {
    Rect r = pixelRect();
    return {r.w > 0 ? (s.x - r.x) / r.w : 0.5f, r.h > 0 ? (s.y - r.y) / r.h : 0.5f, s.z};
}

Vec3 Camera::worldToScreen(Vec3 world) const { return viewportToScreen(worldToViewport(world)); }
Vec3 Camera::screenToWorld(Vec3 screen) const { return viewportToWorld(screenToViewport(screen)); }

Ray Camera::viewportPointToRay(Vec3 viewport) const {
    Ray r;
    // The view has no perspective, so rays differ only in origin, which lies at nearClip.
    r.origin = viewportToWorld({viewport.x, viewport.y, nearClip});
    r.direction = forward();
    return r;
}

Ray Camera::screenPointToRay(Vec3 screen) const { return viewportPointToRay(screenToViewport(screen)); }

Rect Camera::worldViewRect() const {
    // Inverted limits let the first corner replace them. The result is axis-aligned and encloses a
    // turned view: 20 by 10 rolled 90 degrees gives 10 by 20.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (float vx : {0.0f, 1.0f})
        for (float vy : {0.0f, 1.0f}) {
            Vec3 p = viewportToWorld({vx, vy, 0});
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace dt
