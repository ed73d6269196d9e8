/*
 * Turns a path of points into level ground: a mesh for the body, a mesh for the strip along the
 * path, and a chain collider. rebuild() filters the path first and hands the same filtered points
 * to both mesh builders and to the chain, so what is drawn and what is solid agree. The results go
 * into named child objects that are found again on later calls, so repeated rebuilds update them
 * instead of adding more. awake() makes the first build; fields changed after that need another
 * rebuild().
 */
#include "engine/terrain/terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"

namespace dt {

DT_DEFINE_COMPONENT(Terrain2D)

void Terrain2D::describe(TypeBuilder<Terrain2D>& b) {
    b.field("points", &Terrain2D::points)
        .field("depth", &Terrain2D::depth)
        .field("fillTexture", &Terrain2D::fillTexture)
        .field("fillColor", &Terrain2D::fillColor)
        .field("edgeTexture", &Terrain2D::edgeTexture)
        .field("edgeColor", &Terrain2D::edgeColor)
        .field("edgeWidth", &Terrain2D::edgeWidth)
        .field("sortingLayer", &Terrain2D::sortingLayer)
        .field("orderInLayer", &Terrain2D::orderInLayer)
        .field("collider", &Terrain2D::collider)
        .field("colliderTag", &Terrain2D::colliderTag)
        .field("colliderLayer", &Terrain2D::colliderLayer);
    b.field("friction", &Terrain2D::friction);
}

void Terrain2D::awake() { rebuild(); }

namespace {
// Looks the child up by name before creating one, which keeps rebuild() repeatable. A child of
// that name already placed under the terrain is taken over.
GameObject* child(GameObject& parent, const char* name) {
    if (Transform* t = parent.transform().find(name)) return &t->gameObject();
    return GameObject::create(name, &parent);
}

template <class T> T* need(GameObject& g) {
    if (T* t = g.getComponent<T>()) return t;
    return g.addComponent<T>();
}

// p must not be empty, since front() is read at once; rebuild() guarantees at least two points.
std::shared_ptr<Mesh> fillMeshOf(const std::vector<Vec2>& p, float floorY) {
    auto m = std::make_shared<Mesh>();
    m->name = "terrain fill";
    float minX = p.front().x, maxX = p.front().x, maxY = p.front().y;
    for (Vec2 v : p) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    // The lower bound keeps the uv divisions finite for a vertical path (no width) or a flat one
    // with zero depth (no height).
    float w = std::max(maxX - minX, 1e-4f), h = std::max(maxY - floorY, 1e-4f);
    // A column per point: the path point above, the floor below; a quad between columns.
    for (Vec2 v : p) {
        m->positions.push_back({v.x, v.y, 0});
        // With x from 0 to 10, the highest point at 2 and the floor at -3, the point (5, 1) gets u
        // = 5 / 10 = 0.5 and v = 4 / 5 = 0.8.
        m->uvs.push_back({(v.x - minX) / w, (v.y - floorY) / h});
        m->positions.push_back({v.x, floorY, 0});
        m->uvs.push_back({(v.x - minX) / w, 0});
    }
    for (int i = 0; i + 1 < static_cast<int>(p.size()); ++i) {
        // Relies on the push order above: point i owns vertex 2i (top) and 2i + 1 (floor).
        int t0 = 2 * i, b0 = 2 * i + 1, t1 = 2 * i + 2, b1 = 2 * i + 3;
        m->indices.insert(m->indices.end(), {t0, b0, t1, t1, b0, b1});
    }
    return m;
}

std::shared_ptr<Mesh> edgeMeshOf(const std::vector<Vec2>& p, float width) {
    auto m = std::make_shared<Mesh>();
    m->name = "terrain edge";
    size_t n = p.size();
    std::vector<Vec2> normal(n);  // per point, mitred so that the strip keeps its width
    for (size_t i = 0; i < n; ++i) {
        Vec2 sum;
        if (i > 0) {
            Vec2 d = (p[i] - p[i - 1]).normalized();
            sum += Vec2{-d.y, d.x};
        }
        if (i + 1 < n) {
            Vec2 d = (p[i + 1] - p[i]).normalized();
            sum += Vec2{-d.y, d.x};
        }
        Vec2 nrm = sum.normalized();
        Vec2 seg = i + 1 < n ? (p[i + 1] - p[i]).normalized() : (p[i] - p[i - 1]).normalized();
        float c = Vec2::dot(nrm, Vec2{-seg.y, seg.x});
        // nrm halves the turn between the two segments, so it must grow by 1 / cos(half the turn)
        // to keep the strip's width. A 90 degree turn gives c = 0.707 and a factor of 1.41. The
        // 0.5 floor caps the factor at 2, so turns sharper than 120 degrees do not shoot out a
        // spike.
        normal[i] = nrm * (1.0f / std::max(c, 0.5f));
    }
    float hw = width * 0.5f;
    for (size_t i = 0; i + 1 < n; ++i) {
        int base = static_cast<int>(m->positions.size());
        Vec2 a = p[i], b = p[i + 1];
        // Segments do not share vertices, because a joint needs u = 1 for the segment ending there
        // and u = 0 for the one starting. Both use the same normal[i], so the strip has no gap.
        for (auto [pt, nr, u] : {std::tuple{a, normal[i], 0.0f}, std::tuple{b, normal[i + 1], 1.0f}}) {
            Vec2 top = pt + nr * hw, bottom = pt - nr * hw;
            m->positions.push_back({top.x, top.y, 0});
            m->uvs.push_back({u, 1});
            m->positions.push_back({bottom.x, bottom.y, 0});
            m->uvs.push_back({u, 0});
        }
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    return m;
}
}  // namespace

// The path checks come before the first change, so a failed call leaves the meshes and children of
// an earlier build as they were.
bool Terrain2D::rebuild() {
    GameObject& self = *gameObject();
    std::vector<Vec2> path;
    for (Vec2 v : points) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
            Log::error("terrain \"" + self.name() + "\": a point of the path is not a number; nothing built");
            return false;
        }
        // A point within 1e-4 of the last kept one is dropped: a segment without length has no
        // direction to take a normal from.
        if (path.empty() || Vec2::distance(path.back(), v) > 1e-4f) path.push_back(v);
    }
    if (path.size() < 2) {
        Log::error("terrain \"" + self.name() + "\": the path needs at least two distinct points; nothing built");
        return false;
    }
    float lowest = path.front().y;
    for (Vec2 v : path) lowest = std::min(lowest, v.y);

    fill_ = fillMeshOf(path, lowest - std::max(depth, 0.0f));
    edge_ = edgeMeshOf(path, std::max(edgeWidth, 0.0f));

    // The fill, and the edge drawn over it.
    auto drawn = [&](const char* name, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Texture>& texture,
                     Color color, int order) {
        GameObject* obj = child(self, name);
        auto* r = need<MeshRenderer>(*obj);
        r->mesh = mesh;
        r->texture = texture;
        r->color = color;
        r->sortingLayer = sortingLayer;
        r->orderInLayer = order;
        return obj;
    };
    drawn("Fill", fill_, fillTexture, fillColor, orderInLayer);
    // A width of 0 still builds the mesh but hides the object; a later rebuild with a positive
    // width shows it again.
    drawn("Edge", edge_, edgeTexture, edgeColor, orderInLayer + 1)->setActive(edgeWidth > 0);

    GameObject* colObj = child(self, "Collider");
    colObj->setTag(colliderTag);
    int layer = colliderLayer.empty() ? self.layer() : Layers::index(colliderLayer);
    if (layer < 0) {
        Log::warning("terrain \"" + self.name() + "\": no layer named \"" + colliderLayer +
                     "\"; the terrain's own layer is used");
        layer = self.layer();
    }
    colObj->setLayer(layer);
    auto* chain = need<ChainCollider2D>(*colObj);
    chain->setFriction(friction);
    // Solid from above only, and smooth along its joints: walkers do not catch on them, and
    // things pushed up from inside the ground come out on top.
    chain->setOneSided(true);
    // Last point first: the order of the points decides which side of a one-sided chain is solid,
    // so it must stay reversed for a path that runs left to right.
    chain->setPoints(std::vector<Vec2>(path.rbegin(), path.rend()));
    colObj->setActive(collider);
    return true;
}

void registerTerrainComponents() { ComponentRegistry::add(Terrain2D::staticType()); }

}  // namespace dt
