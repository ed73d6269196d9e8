// RuntimeRope: builds chains at play time on the keyboard, between two points or around a row of
// points, and takes the last one apart again.
//
// Key C builds: with `pointsHolder`, one rope between each pair of neighbouring children (in
// hierarchy order) and, with `connectEndPoints`, one from the last back to the first; otherwise
// one rope from `pointA` to `pointB`. Each rope gets a new top-level "Chains Holder" and grows
// one link per `delay` seconds (game time) as a routine on this component; the ropes of one
// press grow at the same time. Key R takes the rope built last apart; a climber hanging on it
// lets go first. A missing point or link template, or the same object at both ends, gives a
// warning and builds nothing.
//
// `chainObject` is the link template (a Rigidbody2D, a Collider2D, a Renderer and a hinge joint);
// its hinge is switched off in the copies this rope makes until the builder joins them. Copies
// are pooled (50 to begin with) under "Available Chains Holder". A point tied to its rope
// (connectToA / connectToB) is given a free distance joint when it has none and is held
// kinematic. Main thread only.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/render/renderers.h"
#include "game/play/ropes/chain_builder.h"
#include "game/play/ropes/use_line_renderer.h"

class RuntimeRope : public dt::Component {
    DT_COMPONENT(RuntimeRope, dt::Component)
public:
    static constexpr int kPoolSize = 50;

    static void describe(dt::TypeBuilder<RuntimeRope>& b);

    // Editor fields.
    dt::TemplateRef chainObject;            // the link template
    dt::Weak<dt::GameObject> pointsHolder;  // when set, its children are the points, in order
    bool connectEndPoints = true;           // with pointsHolder: also the last point to the first
    dt::Weak<dt::GameObject> pointA, pointB;
    bool lockFirstChain = false, lockLastChain = false;
    bool connectToA = true, connectToB = true;
    bool hideEndChains = true;
    bool useLineRenderer = false;
    RopeMaterialPtr ropeMat;
    float delay = 0.01f;  // seconds between links
    float ropeWidth = 0;  // 0 or less: the x size of a link's renderer bounds

    // One rope from pointA to pointB.
    void BuildRope();

    ChainBuilder& builder() { return builder_; }
    dt::GameObject* lastHolder() const { return holder_.get(); }

protected:
    void start() override;
    void update() override;

private:
    void buildAll();
    void clearLast();
    float linkWidth() const;

    ChainBuilder builder_;
    std::shared_ptr<const dt::Template> link_;  // chainObject with its hinge switched off
    dt::Weak<dt::GameObject> holder_;
};
