// Building a rope or chain between two points out of copies of one link template.
//
// The links are laid out evenly from point A toward point B, at least 1.9 half widths apart (the
// half width e is half the x size of a link's renderer bounds), each hinged to the next with
// anchors that meet e beyond it; the ends can be held kinematic, or tied to the points by short
// distance joints. The chain is a row of sibling links named "chain 1", "chain 2", ... under a
// holder; with useLineRenderer it is drawn as one line by a UseLineRenderer on the holder.
//
// The link template is an object template (a resource path such as "Prefabs/Hills/ChainLink")
// carrying a Rigidbody2D, a Collider2D, a Renderer and a disabled HingeJoint2D. Points are scene
// objects with a Rigidbody2D; a point to tie to carries a DistanceJoint2D with no connected body
// (the step-by-step build adds one at B when it has none).
//
// The builder and its pool are plain objects owned by their user (a rope component); they keep
// handles only, so destroyed objects read as gone. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "game/play/ropes/use_line_renderer.h"

// A plain pool of inactive copies of one template under a holder object.
class ObjectPool {
public:
    // Makes count copies at the origin with no rotation, named name, under holder, inactive.
    ObjectPool(std::shared_ptr<const dt::Template> tpl, int count, std::string name, dt::GameObject* holder);

    // The first listed copy that is not active in the hierarchy, activated; when all are in use,
    // a new listed copy (active). Null only when the template cannot be made.
    dt::GameObject* Get();
    // Back under the holder, renamed, inactive; it stays listed.
    void Release(dt::GameObject* go);
    // No longer listed.
    void Remove(dt::GameObject* go);

    std::vector<dt::Weak<dt::GameObject>> pooledObjects;
    std::shared_ptr<const dt::Template> templ;
    std::string objectName;
    dt::Weak<dt::GameObject> holder;

private:
    dt::GameObject* make();
};

class ChainBuilder {
public:
    static constexpr float kSpacing = 1.9f;     // link spacing in half widths
    static constexpr float kTieLength = 0.01f;  // distance joint length at a tied end
    static constexpr const char* kPoolHolderName = "Available Chains Holder";

    dt::Weak<dt::GameObject> chainHolder;  // holder of the chain built last
    dt::Weak<dt::GameObject> poolHolder;
    std::shared_ptr<ObjectPool> pool;

    // Pools count links of the template under "Available Chains Holder" (found or made).
    void InitPool(std::shared_ptr<const dt::Template> link, int count);

    // Adds one link per step, waiting delay seconds of game time between links. The caller
    // starts the routine on a component of its own; it ends quietly when the holder (or, drawing
    // a line, the holder's UseLineRenderer) disappears.
    dt::Routine BuildChainRoutine(dt::GameObject* chainHolderObject, std::shared_ptr<const dt::Template> chainObject,
                                  dt::GameObject* pointA, dt::GameObject* pointB, bool lockFirstChain,
                                  bool lockLastChain, bool connectToA, bool connectToB, bool hideEndChains,
                                  bool useLineRenderer, RopeMaterialPtr ropeMaterial, float width, float delay);
    // The same build in one go; the line collects the links itself.
    void BuildChain(dt::GameObject* chainHolderObject, std::shared_ptr<const dt::Template> chainObject,
                    dt::GameObject* pointA, dt::GameObject* pointB, bool lockFirstChain, bool lockLastChain,
                    bool connectToA, bool connectToB, bool hideEndChains, bool useLineRenderer,
                    RopeMaterialPtr ropeMaterial, float width);
    // Takes the chain built last apart: middle links go back to the pool, the rest is destroyed.
    void ClearChain();

    // The link's rotation about the view axis: its x axis along the line through A and B,
    // pointing from A to B when B lies to the right, the other way when it lies to the left.
    static float LinkAngle(dt::Vec2 a, dt::Vec2 b);
};
