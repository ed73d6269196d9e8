/*
 * Builds ropes from a link template and clears the last one, driven by two keys. start loads the
 * template, makes a copy with its hinge off and fills the pool; until that has worked, builds are
 * refused. A build checks its inputs, then hands each pair of points through pointA and pointB to
 * BuildRope, which prepares the ends and starts a builder routine. The ropes of one component
 * share one builder.
 */
#include "game/play/ropes/runtime_rope.h"

#include <vector>

#include "engine/core/find.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/input/input.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/play/ropes/rope_control.h"

using namespace dt;

DT_DEFINE_COMPONENT(RuntimeRope)

void RuntimeRope::describe(TypeBuilder<RuntimeRope>& b) {
    b.field("chainObject", &RuntimeRope::chainObject)
        .field("pointsHolder", &RuntimeRope::pointsHolder)
        .field("connectEndPoints", &RuntimeRope::connectEndPoints)
        .field("pointA", &RuntimeRope::pointA)
        .field("pointB", &RuntimeRope::pointB)
        .field("lockFirstChain", &RuntimeRope::lockFirstChain)
        .field("lockLastChain", &RuntimeRope::lockLastChain)
        .field("connectToA", &RuntimeRope::connectToA)
        .field("connectToB", &RuntimeRope::connectToB)
        .field("hideEndChains", &RuntimeRope::hideEndChains)
        .field("useLineRenderer", &RuntimeRope::useLineRenderer)
        .field("ropeMat", &RuntimeRope::ropeMat)
        .field("delay", &RuntimeRope::delay)
        .field("ropeWidth", &RuntimeRope::ropeWidth)
        .message("BuildRope", &RuntimeRope::BuildRope);
}

namespace {
// The template with every hinge joint of its root object switched off; null without one.
std::shared_ptr<const Template> withHingeOff(const Template& t) {
    // The loaded template is const here, so the change goes into a copy. Only components of the
    // root object are searched; a hinge on a child does not count.
    auto copy = std::make_shared<Template>(t);
    bool found = false;
    nlohmann::json& obj = copy->root;  // the object description
    if (obj.contains("components") && obj["components"].is_array())
        for (auto& c : obj["components"])
            if (c.is_object() && c.value("type", "") == "HingeJoint2D") {
                c["enabled"] = false;
                found = true;
            }
    return found ? copy : nullptr;
}

// Gives the point a distance joint without a connected body unless its first one is free.
void prepareTie(GameObject* point) {
    // Only the first joint is looked at: a point whose first joint already holds a body, as where
    // two ropes meet, gets a further joint and keeps that tie.
    auto* joint = point->getComponent<DistanceJoint2D>();
    if (joint && !joint->connectedBody()) return;
    point->addComponent<DistanceJoint2D>();
    if (auto* body = point->getComponent<Rigidbody2D>()) body->setBodyType(RigidbodyType2D::Kinematic);
}
}  // namespace

void RuntimeRope::start() {
    if (chainObject.empty()) return;  // refused with a warning at the first build
    auto t = Resources::loadTemplate(chainObject.path);
    if (!t) {
        Log::error("RuntimeRope on \"" + name() + "\": no link template \"" + chainObject.path + "\"");
        return;
    }
    link_ = withHingeOff(*t);
    if (!link_) {
        Log::error("RuntimeRope on \"" + name() + "\": the chain object \"" + chainObject.path +
                   "\" has no hinge joint");
        // Falls back to the template as loaded, so ropes can still be built after the error.
        link_ = t;
    }
    builder_.InitPool(link_, kPoolSize);
}

void RuntimeRope::update() {
    if (Input::keyDown(KeyCode::C)) buildAll();
    if (Input::keyDown(KeyCode::R)) clearLast();
}

void RuntimeRope::clearLast() {
    // A climber hanging on the rope is a child of one of its links: it lets go first, or it would
    // be destroyed with the rope or parked inactive in the pool with a released link.
    if (GameObject* holder = builder_.chainHolder.get())
        for (RopeControl* climber : findObjectsOfType<RopeControl>())
            if (GameObject* link = climber->hanging() ? climber->currentLink() : nullptr;
                link && link->parent() == holder)
                climber->LetGo();
    builder_.ClearChain();
}

void RuntimeRope::buildAll() {
    GameObject* holder = pointsHolder.get();
    if (!pointA && !holder) {
        Log::warning("PointA Isn't Assigned");
        return;
    }
    if (!pointB && !holder) {
        Log::warning("PointB Isn't Assigned");
        return;
    }
    // link_ is also null when the template failed to load in start, so this warning covers that
    // case too.
    if (chainObject.empty() || !link_) {
        Log::warning("Chain Object Isn't Assigned");
        return;
    }
    if (pointA && pointB && pointA.get() == pointB.get()) {
        Log::warning("Same Object Is Assigned For Both PointA and PointB");
        return;
    }
    if (!holder) {
        BuildRope();
        return;
    }
    std::vector<Weak<GameObject>> points;
    for (auto& c : holder->children()) points.emplace_back(c.get());
    // Three children P0, P1, P2 give P0-P1 and P1-P2, then P2-P0 with connectEndPoints. The test k
    // + 1 < size also works for an empty list, where size - 1 would wrap round to a huge number.
    // The two fields are overwritten and keep the last pair afterwards.
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        pointA = points[k];
        pointB = points[k + 1];
        BuildRope();
    }
    if (connectEndPoints && !points.empty()) {
        pointA = points.back();
        pointB = points.front();
        BuildRope();
    }
}

float RuntimeRope::linkWidth() const {
    // Measured on a copy under an inactive parent: nothing of it wakes or joins the world.
    GameObject* scratch = GameObject::create("link measure");
    scratch->setActive(false);
    float w = 0;
    if (GameObject* g = instantiate(*link_, scratch)) {
        // The bounds are a box along the world axes, so a template saved with a tilt would give a
        // different x size without this.
        g->transform().setRotation(Quat{});
        if (auto* r = g->getComponent<Renderer>())
            if (auto b = r->worldBounds()) w = b->w;
    }
    destroyImmediate(scratch);
    return w;
}

void RuntimeRope::BuildRope() {
    GameObject* a = pointA.get();
    GameObject* b = pointB.get();
    if (!a || !b || !link_) return;
    // The measured width stays in the field, so later ropes skip the measuring; a link without a
    // renderer gives 0 and is measured again at the next build.
    if (ropeWidth <= 0) ropeWidth = linkWidth();
    if (connectToA) prepareTie(a);
    if (connectToB) prepareTie(b);
    GameObject* holder = GameObject::create("Chains Holder");
    holder_ = holder;
    // The routine is given a and b as they are now, so buildAll may set the fields for the next
    // rope while this one is still growing. The ties come first so that the joints exist before
    // the routine starts.
    startRoutine(builder_.BuildChainRoutine(holder, link_, a, b, lockFirstChain, lockLastChain, connectToA, connectToB,
                                            hideEndChains, useLineRenderer, ropeMat, ropeWidth, delay));
}
