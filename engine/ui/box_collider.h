// A 3D-style box collider for hit finding with rays (the event camera tests touches against the
// boxes of widgets). Not part of the 2D physics world: it only answers ray queries.
//
// The box is `size` large around `center`, both in the object's local space; it follows the
// object's world pose and scale. A scale of 0 on an axis flattens the box on that axis (a
// squashed button stays hittable face-on); no query divides by a scale.
#pragma once

#include <limits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/render/camera.h"

namespace dt {

class BoxCollider;

struct RaycastHit {
    BoxCollider* collider = nullptr;  // valid within the calling code's current call only
    float distance = 0;               // world units along the ray
    Vec3 point;
};

class BoxCollider : public Component {
    DT_COMPONENT(BoxCollider, Component)
public:
    static void describe(TypeBuilder<BoxCollider>& b);

    Vec3 center;
    Vec3 size{1, 1, 1};
    bool isTrigger = false;

    // The nearest entry point of the ray into the box, at a distance in [0, maxDistance]; a ray
    // starting inside hits at distance 0. False when it misses, or when the collider is disabled
    // or its object inactive.
    bool raycast(const Ray& ray, float& distance, float maxDistance = std::numeric_limits<float>::infinity()) const;

    // World centre, unit axes and half extents of the box.
    struct WorldBox {
        Vec3 center;
        Vec3 axis[3];
        float half[3];
    };
    WorldBox worldBox() const;

    // Every enabled collider on an active object of the loaded scenes, whose object's layer is
    // in layerMask, hit by the ray within maxDistance; nearest first.
    static std::vector<RaycastHit> raycastAll(const Ray& ray,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              uint32_t layerMask = 0xFFFFFFFFu);
    // The same into out (cleared first): a caller keeping out allocates nothing once it has grown.
    static void raycastAll(const Ray& ray, float maxDistance, uint32_t layerMask, std::vector<RaycastHit>& out);
    // The nearest of those; false when none.
    static bool raycastFirst(const Ray& ray, RaycastHit& hit,
                             float maxDistance = std::numeric_limits<float>::infinity(),
                             uint32_t layerMask = 0xFFFFFFFFu);
};

}  // namespace dt
