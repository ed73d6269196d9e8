#include "engine/ui/box_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"

namespace dt {

DT_DEFINE_COMPONENT(BoxCollider)

void BoxCollider::describe(TypeBuilder<BoxCollider>& b) {
    b.field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size)
        .field("isTrigger", &BoxCollider::isTrigger);
}

BoxCollider::WorldBox BoxCollider::worldBox() const {
    const Transform& t = transform();
    WorldBox w;
    w.center = t.transformPoint(center);
    Quat q = t.rotation();
    Vec3 s = t.lossyScale();
    const Vec3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float sz[3] = {size.x * s.x, size.y * s.y, size.z * s.z};
    for (int i = 0; i < 3; ++i) {
        w.axis[i] = q.rotate(units[i]);
        w.half[i] = std::fabs(sz[i]) * 0.5f;
    }
    return w;
}

bool BoxCollider::raycast(const Ray& ray, float& distance, float maxDistance) const {
    if (!isActiveAndEnabled()) return false;
    // Slab test in the box's own axes. The axes are unit vectors and the half extents are
    // already scaled, so nothing divides by a scale: a flat box (scale 0 on an axis) is a
    // rectangle that a ray crossing it still hits.
    const WorldBox b = worldBox();
    const Vec3 toCenter = b.center - ray.origin;
    float tmin = 0, tmax = maxDistance;
    constexpr float kParallel = 1e-8f;
    for (int i = 0; i < 3; ++i) {
        const float e = Vec3::dot(b.axis[i], ray.direction);
        const float f = Vec3::dot(b.axis[i], toCenter);
        const float tol = 1e-5f * std::max(1.0f, b.half[i]);
        if (std::fabs(e) > kParallel) {
            float t1 = (f - b.half[i]) / e, t2 = (f + b.half[i]) / e;
            if (t1 > t2) std::swap(t1, t2);
            tmin = std::max(tmin, t1);
            tmax = std::min(tmax, t2);
            if (tmin > tmax + tol) return false;
        } else if (std::fabs(f) > b.half[i] + tol) {
            return false;
        }
    }
    if (!std::isfinite(tmin)) return false;
    distance = tmin;
    return true;
}

void BoxCollider::raycastAll(const Ray& ray, float maxDistance, uint32_t layerMask, std::vector<RaycastHit>& hits) {
    hits.clear();
    for (Scene* s : Engine::current().scenes().scenes())
        for (auto& r : s->roots())
            r->visit(false, [&](const GameObject& g) {
                int layer = g.layer();
                if (layer < 0 || layer >= 32 || !((layerMask >> layer) & 1u)) return true;
                for (auto& comp : g.components())
                    if (auto* c = dynamic_cast<BoxCollider*>(comp.get())) {
                        float d;
                        if (c->raycast(ray, d, maxDistance)) hits.push_back({c, d, ray.at(d)});
                    }
                return true;
            });
    // Nearest first, ties in scene order (insertion sort: few hits, and stable without a buffer).
    for (size_t i = 1; i < hits.size(); ++i)
        for (size_t k = i; k > 0 && hits[k].distance < hits[k - 1].distance; --k) std::swap(hits[k], hits[k - 1]);
}

std::vector<RaycastHit> BoxCollider::raycastAll(const Ray& ray, float maxDistance, uint32_t layerMask) {
    std::vector<RaycastHit> hits;
    raycastAll(ray, maxDistance, layerMask, hits);
    return hits;
}

bool BoxCollider::raycastFirst(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask) {
    static std::vector<RaycastHit> hits;  // kept: hit finding runs every frame
    raycastAll(ray, maxDistance, layerMask, hits);
    if (hits.empty()) return false;
    hit = hits.front();
    hits.clear();
    return true;
}

}  // namespace dt
