// Orthographic cameras.
//
// A camera looks along its object's local +z axis (so, unrotated, larger z lies further away)
// and shows a box 2 * orthographicSize world units high and aspect() times that wide, centred
// on its position. It draws into the part of the screen given by `rect` (normalised, origin
// bottom-left) and only the renderers whose object layer is in `cullingMask`. Cameras draw in
// ascending `depth` (higher depth on top); equal depths in the order they were enabled.
//
// Coordinate spaces (all conversions take and return Vec3; z is kept as a distance):
//   world    - world units;
//   viewport - (0, 0) bottom-left to (1, 1) top-right of the camera's rect; z = distance
//              along the view direction from the camera's position;
//   screen   - pixels, origin bottom-left, y up (see render.h); z as for viewport.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace dt {

// A half line: origin and unit direction.
struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};
    Vec3 at(float distance) const { return origin + direction * distance; }
};

enum class CameraClear { SolidColor, Nothing };

class Camera : public Component {
    DT_COMPONENT(Camera, Component)
public:
    static void describe(TypeBuilder<Camera>& b);

    float orthographicSize = 5;          // half the view height, world units
    float depth = 0;                     // draw order among cameras
    uint32_t cullingMask = 0xFFFFFFFFu;  // one bit per object layer 0..31
    Rect rect{0, 0, 1, 1};               // normalised part of the screen
    CameraClear clearFlags = CameraClear::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    float nearClip = 0.3f;  // world units along the view direction
    float farClip = 1000;

    // The first enabled camera tagged "MainCamera", else the first enabled camera; nullptr
    // when none is enabled.
    static Camera* main();
    // Every enabled camera, in draw order (depth ascending, then enable order).
    static std::vector<Camera*> all();
    // The same into a buffer the caller keeps (cleared first), for use every frame.
    static void collect(std::vector<Camera*>& out);

    // The camera's part of the screen in pixels (origin bottom-left).
    Rect pixelRect() const;
    // Width / height of pixelRect().
    float aspect() const;
    // The world rectangle the camera sees (for a camera rotated about z: its bounding box).
    Rect worldViewRect() const;
    bool seesLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }

    Vec3 worldToViewport(Vec3 world) const;
    Vec3 viewportToWorld(Vec3 viewport) const;
    Vec3 worldToScreen(Vec3 world) const;
    Vec3 screenToWorld(Vec3 screen) const;
    Vec3 screenToViewport(Vec3 screen) const;
    Vec3 viewportToScreen(Vec3 viewport) const;
    // The ray through a screen point: it starts on the near plane and runs along the view
    // direction (orthographic: parallel for every point).
    Ray screenPointToRay(Vec3 screen) const;
    Ray viewportPointToRay(Vec3 viewport) const;
    // The view direction (the object's local +z in world space).
    Vec3 forward() const;

    uint64_t enableOrder() const { return enableOrder_; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    uint64_t enableOrder_ = 0;
};

}  // namespace dt

DT_ENUM_NAMES(dt::CameraClear, {{"SolidColor", dt::CameraClear::SolidColor}, {"Nothing", dt::CameraClear::Nothing}})
