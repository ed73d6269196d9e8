/*
 * Builds a rope as a row of hinged links, one link at a time. Build holds the state of one build,
 * and its step() places, turns, hinges and parents a single link; BuildChain loops over it within
 * one call, while BuildChainRoutine runs the same step with a wait in between. The pool pointer is
 * copied into Build at the start, so InitPool has to run before a build that should draw from the
 * pool. Both forms record the holder in chainHolder, which is what ClearChain takes apart later.
 */
#include "game/play/ropes/chain_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/find.h"
#include "engine/core/log.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"

using namespace dt;

namespace {
constexpr const char* kPoolName = "availableChain";
constexpr const char* kTooShort = "Distance from pointA to pointB is very small, increase distance";

Vec2 pos2(const GameObject* g) {
    Vec3 p = g->transform().position();
    return {p.x, p.y};
}

// Among the distance joints on the point and its children, the last one without a connected body.
DistanceJoint2D* freeDistanceJoint(GameObject* point) {
    DistanceJoint2D* found = nullptr;
    for (DistanceJoint2D* j : point->getComponentsInChildren<DistanceJoint2D>(true))
        if (!j->connectedBody()) found = j;
    return found;
}

void setKinematic(GameObject* g, bool on) {
    if (Rigidbody2D* rb = g->getComponent<Rigidbody2D>()) rb->setKinematic(on);
}

void setRendererEnabled(GameObject* g, bool on) {
    if (Renderer* r = g->getComponent<Renderer>()) r->setEnabled(on);
}

void setTrigger(GameObject* g) {
    if (Collider2D* c = g->getComponent<Collider2D>()) c->setTrigger(true);
}

// Ties the link to the point with a short distance joint and holds the point still.
void tie(GameObject* point, DistanceJoint2D* joint, GameObject* link) {
    // With no free joint nothing is tied and the point is not held either; the lock flags do not
    // step in as a fallback.
    if (!joint) return;
    joint->setDistance(ChainBuilder::kTieLength);
    joint->setConnectedBody(link->getComponent<Rigidbody2D>());
    setKinematic(point, true);
}

// Everything one build needs between its steps.
struct Build {
    // Weak handles, because a routine build spans many frames and these objects may be destroyed
    // during a wait; step() looks them up afresh each time.
    Weak<GameObject> holder, a, b;
    std::shared_ptr<const Template> tpl;
    std::shared_ptr<ObjectPool> pool;
    bool lockFirst, lockLast, connectA, connectB, hideEnds, useLine;
    bool stepwise;  // the routine form: adds each link to the line, makes B's joint if missing

    Weak<GameObject> prev{};
    int index = 0;
    // Links that still fit between the newest link and B. It is recounted after each link, and a
    // count below 1 ends the build.
    int remaining = 0;
    float e = 0;
    bool done = false;

    // The pool wins when there is one: its own template decides what the links look like and tpl
    // is not used.
    GameObject* newLink() {
        if (pool) return pool->Get();
        return tpl ? instantiate(*tpl) : nullptr;
    }

    // Half the x size of the link's renderer bounds, measured unturned.
    static float halfWidth(GameObject* link) {
        // World bounds are axis aligned, so a turned link would measure wrong: a 1 by 0.2 link at
        // 45 degrees has a box about 0.85 wide. step() gives the link its final turn later.
        link->transform().setRotation(Quat{});
        Renderer* r = link->getComponent<Renderer>();
        auto bounds = r ? r->worldBounds() : std::nullopt;
        return bounds ? bounds->w / 2 : 0;
    }

    int fit(Vec2 from) const {
        GameObject* pb = b.get();
        // A link without a renderer measures 0; returning early avoids the division and makes the
        // build stop as too short.
        if (!pb || e <= 0) return 0;
        return static_cast<int>(std::floor(Vec2::distance(from, pos2(pb)) / (ChainBuilder::kSpacing * e)));
    }

    // One link; false when the build must end (done, or something it needs is gone).
    bool step() {
        GameObject* h = holder.get();
        GameObject* pa = a.get();
        GameObject* pb = b.get();
        if (!h || !pa || !pb) return false;
        GameObject* link = newLink();
        if (!link) return false;
        // Only the first link is measured; its half width then sets the spacing and joint
        // positions of the whole chain.
        if (index == 0 && !prev) {
            e = halfWidth(link);
            remaining = fit(pos2(pa));
        }
        // Set both ways, since a pooled link may come back from a chain that was drawn the other
        // way.
        setRendererEnabled(link, !useLine);
        GameObject* p = prev.get();
        if (p) {
            const Vec2 pp = pos2(p);
            // Dividing the rest of the way by the links that fit spreads the slack evenly. With A
            // at x 0, B at x 10 and e 0.5 the least spacing is 0.95, so 10 links fit and the
            // second lands at 1.0. From there floor(9 / 0.95) is 9, the next lands at 2.0, and the
            // eleventh link sits on B.
            const Vec2 to = pp + (pos2(pb) - pp) / static_cast<float>(std::max(remaining, 1));
            link->transform().setPosition({to.x, to.y, link->transform().position().z});
            link->setName("chain " + std::to_string(index + 1));
        } else {
            const Vec3 at = pa->transform().position();
            link->transform().setPosition({at.x, at.y, link->transform().position().z});
            link->setName("chain 1");
            setTrigger(link);
            if (hideEnds) setRendererEnabled(link, false);
            // Tying takes precedence: lockFirst matters only when the chain is not connected to A.
            if (connectA)
                tie(pa, freeDistanceJoint(pa), link);
            else
                setKinematic(link, lockFirst);
        }
        // Must come before the hinge anchors below, which are converted into the link's local
        // space and would be off if it turned afterwards.
        link->transform().setRotation(Quat::axisAngle({0, 0, 1}, ChainBuilder::LinkAngle(pos2(pa), pos2(pb))));

        if (stepwise && useLine) {
            UseLineRenderer* line = h->getComponent<UseLineRenderer>();
            if (!line) return false;
            line->AddLink(link);
        }

        if (p) {
            const Vec2 pp = pos2(p);
            const Vec2 lp = pos2(link);
            // One world point, e beyond the previous link toward this one, is expressed in both
            // links' local spaces, so the hinge starts with its anchors together and does not tug.
            const Vec2 j = pp + (lp - pp).normalized() * e;
            const Vec3 j3{j.x, j.y, 0};
            Vec3 ownAnchor = p->transform().inverseTransformPoint(j3);
            Vec3 otherAnchor = link->transform().inverseTransformPoint(j3);
            if (HingeJoint2D* ph = p->getComponent<HingeJoint2D>()) {
                ph->setAnchor({ownAnchor.x, ownAnchor.y});
                ph->setConnectedAnchor({otherAnchor.x, otherAnchor.y});
                ph->setConnectedBody(link->getComponent<Rigidbody2D>());
                // Switched on only after the anchors and the body are set, so it never acts half
                // configured.
                ph->setEnabled(true);
                if (index == 1) {
                    // The first link keeps no hinge: the second one hinges back to it instead.
                    auto* back = link->addComponent<HingeJoint2D>();
                    back->setConnectedBody(p->getComponent<Rigidbody2D>());
                    if (connectA) {
                        // With A tied, the second link turns about the centre of the first one,
                        // the link held at the point.
                        Vec3 at = link->transform().inverseTransformPoint(p->transform().position());
                        back->setAnchor({at.x, at.y});
                    } else {
                        // Mirrored anchors still meet while both links are turned alike. With
                        // spacing 1.2 and e 0.5 the anchors are 0.5 and -0.7; negated, the new
                        // link's -0.5 and the first link's 0.7 both lie at 0.7 from the first
                        // link.
                        back->setAnchor({-ownAnchor.x, -ownAnchor.y});
                        back->setConnectedAnchor({-otherAnchor.x, -otherAnchor.y});
                    }
                    // Removed at once, because the lookup further down in this same step must no
                    // longer find it.
                    destroyImmediate(ph);
                }
            }
        }

        remaining = fit(pos2(link));
        if (remaining < 1) {
            // The first link has lost its hinge by now, so a chain that would end at its first or
            // second link counts as too short. With e 0.5 a distance of 1.5 fits one link after
            // the first and ends here; three links need at least 1.9.
            HingeJoint2D* ph = p ? p->getComponent<HingeJoint2D>() : nullptr;
            if (!ph) {
                Log::warning(kTooShort);
                link->setParent(h, true);
                return false;
            }
            ph->setUseLimits(false);
            if (connectB) {
                // Moves the last pivot from between the two links to the centre of the last one,
                // the link that gets tied to B.
                ph->setConnectedAnchor({0, 0});
                Vec3 at = p->transform().inverseTransformPoint(link->transform().position());
                ph->setAnchor({at.x, at.y});
            }
            setTrigger(link);
            if (hideEnds) setRendererEnabled(link, false);
            if (connectB) {
                DistanceJoint2D* joint = freeDistanceJoint(pb);
                if (!joint && stepwise) joint = pb->addComponent<DistanceJoint2D>();
                tie(pb, joint, link);
            } else if (lockLast) {
                setKinematic(link, true);
            }
            // Nothing follows the last link, so its unused hinge goes. RopeControl also refuses to
            // catch a link that has no hinge.
            if (HingeJoint2D* own = link->getComponent<HingeJoint2D>()) destroyImmediate(own);
            done = true;
        }

        if (!holder.get()) return false;
        link->setParent(h, true);
        prev = link;
        ++index;
        return !done;
    }
};

// The build is taken by value so that the coroutine itself keeps it alive across the waits.
Routine buildRoutine(std::shared_ptr<Build> build, float delay) {
    while (build->step()) co_await WaitSeconds{delay};
}
}  // namespace

// --- ObjectPool

ObjectPool::ObjectPool(std::shared_ptr<const Template> tpl, int count, std::string name, GameObject* holderObject)
    : templ(std::move(tpl)), objectName(std::move(name)), holder(holderObject) {
    for (int i = 0; i < count; ++i)
        if (GameObject* g = make()) g->setActive(false);
}

GameObject* ObjectPool::make() {
    if (!templ) return nullptr;
    GameObject* g = instantiate(*templ, holder.get());
    if (!g) return nullptr;
    g->transform().setPosition({0, 0, 0});
    g->transform().setRotation(Quat{});
    g->setName(objectName);
    pooledObjects.push_back(g);
    return g;
}

GameObject* ObjectPool::Get() {
    for (auto& w : pooledObjects)
        if (GameObject* g = w.get(); g && !g->activeInHierarchy()) {
            g->setActive(true);
            return g;
        }
    return make();
}

void ObjectPool::Release(GameObject* go) {
    if (!go) return;
    go->setParent(holder.get(), true);
    go->setName(objectName);
    go->setActive(false);
}

void ObjectPool::Remove(GameObject* go) {
    std::erase_if(pooledObjects, [go](const Weak<GameObject>& w) { return w == go; });
}

// --- ChainBuilder

float ChainBuilder::LinkAngle(Vec2 a, Vec2 b) {
    // The turn about z of a look rotation along A - B, folded into (-90, 90].
    Vec2 d = b - a;
    // Flipping d keeps links from turning upside down: B at (-3, 3) from A becomes (3, -3) and
    // gives -45, not 135. A zero x is not flipped, so B straight above gives 90 and straight below
    // -90.
    if (d.x < 0) d = Vec2{-d.x, -d.y};
    return std::atan2(d.y, d.x) * kRad2Deg;
}

void ChainBuilder::InitPool(std::shared_ptr<const Template> link, int count) {
    if (!poolHolder) poolHolder = findGameObject(kPoolHolderName);
    if (!poolHolder) poolHolder = GameObject::create(kPoolHolderName);
    // A routine already running holds its own reference to the earlier pool and goes on drawing
    // from that one.
    pool = std::make_shared<ObjectPool>(std::move(link), count, kPoolName, poolHolder.get());
}

Routine ChainBuilder::BuildChainRoutine(GameObject* chainHolderObject, std::shared_ptr<const Template> chainObject,
                                        GameObject* pointA, GameObject* pointB, bool lockFirstChain, bool lockLastChain,
                                        bool connectToA, bool connectToB, bool hideEndChains, bool useLineRenderer,
                                        RopeMaterialPtr ropeMaterial, float width, float delay) {
    chainHolder = chainHolderObject;
    // Added before the first link, since each step hands its link to this component and ends the
    // build when it is missing.
    if (useLineRenderer && chainHolderObject) {
        auto* line = chainHolderObject->addComponent<UseLineRenderer>();
        line->ropeMaterial = std::move(ropeMaterial);
        line->width = width;
    }
    auto build =
        std::make_shared<Build>(Build{chainHolderObject, pointA, pointB, std::move(chainObject), pool, lockFirstChain,
                                      lockLastChain, connectToA, connectToB, hideEndChains, useLineRenderer, true});
    return buildRoutine(std::move(build), delay);
}

void ChainBuilder::BuildChain(GameObject* chainHolderObject, std::shared_ptr<const Template> chainObject,
                              GameObject* pointA, GameObject* pointB, bool lockFirstChain, bool lockLastChain,
                              bool connectToA, bool connectToB, bool hideEndChains, bool useLineRenderer,
                              RopeMaterialPtr ropeMaterial, float width) {
    chainHolder = chainHolderObject;
    Build build{
        chainHolderObject, pointA,     pointB,        std::move(chainObject), pool, lockFirstChain, lockLastChain,
        connectToA,        connectToB, hideEndChains, useLineRenderer,        false};
    while (build.step()) {
    }
    // Here the line comes last, when the links are already under the holder. The weak handle is
    // asked first because the raw pointer cannot tell whether the object still exists.
    if (useLineRenderer && chainHolderObject && build.holder) {
        auto* line = chainHolderObject->addComponent<UseLineRenderer>();
        line->ropeMaterial = std::move(ropeMaterial);
        line->width = width;
    }
}

void ChainBuilder::ClearChain() {
    GameObject* h = chainHolder.get();
    if (!h) return;
    std::vector<HingeJoint2D*> hinges = h->getComponentsInChildren<HingeJoint2D>(true);
    const int count = static_cast<int>(hinges.size());
    // Only links whose hinge, trigger and body type were left as the template has them are reused.
    // The second link carries two hinges and the end links none, so 11 links give 10 hinges, and
    // indices 2 to 7 return links 3 to 8.
    for (int i = 2; i < count - 2; ++i) {
        // A link goes back with its hinge off, the state in which the next build expects it.
        hinges[i]->setEnabled(false);
        if (pool) pool->Release(hinges[i]->gameObject());
    }
    std::vector<GameObject*> rest;
    // Release has moved the middle links out from under the holder, so this gathers just what will
    // be destroyed with it.
    h->visit(true, [&](const GameObject& g) {
        rest.push_back(const_cast<GameObject*>(&g));
        return true;
    });
    if (pool)
        for (GameObject* g : rest) pool->Remove(g);
    destroy(h);
}
