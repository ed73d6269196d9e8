// Level ground from a path of points: a filled, textured body under the path, a grass strip
// along it and a solid line collider on it.
//
// Terrain2D builds, when it wakes (or on rebuild()), three child objects:
//   "Fill"      a MeshRenderer: the area between the path and a floor `depth` metres under the
//               path's lowest point, the fill texture stretched over that area once;
//   "Edge"      a MeshRenderer drawn just above the fill: a strip `edgeWidth` wide centred on the
//               path, the edge texture running once along each segment, across the strip's width;
//   "Collider"  a one-sided ChainCollider2D on the path, solid from above only, its object tagged
//               `colliderTag` (e.g. "Land") and on the layer `colliderLayer` (the terrain's own
//               layer when empty).
// Points are in the terrain object's space and run left to right; a path that turns back on
// itself draws overlapping fill. Scene-file fields: "points", "depth", "fillTexture",
// "fillColor", "edgeTexture", "edgeColor", "edgeWidth", "sortingLayer", "orderInLayer",
// "collider", "colliderTag", "colliderLayer", "friction". A path of fewer than two points, or with
// a point that is not a number, builds nothing and logs one line naming the object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/type_builder.h"

namespace dt {

class Texture;
struct Mesh;

class Terrain2D : public Component {
    DT_COMPONENT(Terrain2D, Component)
public:
    static void describe(TypeBuilder<Terrain2D>& b);

    std::vector<Vec2> points;
    float depth = 3;
    std::shared_ptr<Texture> fillTexture;
    Color fillColor{0.55f, 0.38f, 0.22f, 1};
    std::shared_ptr<Texture> edgeTexture;
    Color edgeColor{0.35f, 0.75f, 0.25f, 1};
    float edgeWidth = 0.4f;
    std::string sortingLayer = "Default";
    int orderInLayer = 0;
    bool collider = true;
    std::string colliderTag = "Land";
    std::string colliderLayer;
    float friction = 0.4f;

    // Builds (again) from the fields; false, logged, when the path is unusable.
    bool rebuild();

    // The built geometry, for tests and tools (null before a successful build).
    std::shared_ptr<Mesh> fillMesh() const { return fill_; }
    std::shared_ptr<Mesh> edgeMesh() const { return edge_; }

protected:
    void awake() override;

private:
    std::shared_ptr<Mesh> fill_, edge_;
};

void registerTerrainComponents();

}  // namespace dt
