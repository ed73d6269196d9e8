/*
 * Keeps a Box2D world in step with the engine's scene objects and turns its contacts into enter,
 * stay and exit messages. A fixed step runs sync, which pulls transforms moved by code into the
 * bodies, then the Box2D step, then writeBack, which pushes moved bodies back to their transforms;
 * updateContacts follows and consumes what BeginContact recorded during the step. Pairs of
 * colliders are filed under their two instance ids, smaller first, and every stored velocity and
 * normal follows that order. Queries sync before they look, so they see transforms changed since
 * the last step. The convex decomposition in the middle stands apart and works on plain point
 * lists.
 */
#include "engine/physics/box2d/world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/debug_draw.h"

namespace dt::physics_detail {
namespace {
// Set by the World constructor and cleared by the destructor only if it still points at the dying
// world, so a world made later keeps its place.
World* g_world = nullptr;
}

World* currentWorld() { return g_world; }

// The angle is that of the object's x axis after rotation, projected on the xy plane: a quarter
// turn about z sends (1, 0) to (0, 1), and atan2(1, 0) gives pi/2. The result stays within -pi to
// pi, so full turns are lost here, unlike in a body's own angle.
Pose poseOf(const GameObject& g) {
    const Transform& t = g.transform();
    Vec3 p = t.position();
    Vec3 right = t.rotation().rotate({1, 0, 0});
    return {{p.x, p.y}, std::atan2(right.y, right.x)};
}

// Orders the two ids so that both argument orders name the same pair: ids 7 and 3 give {3, 7}
// either way.
PairKey keyOf(const Collider2D* x, const Collider2D* y) {
    uint64_t a = x->instanceId(), b = y->instanceId();
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

// The search starts at g itself and then climbs. A Rigidbody2D without a simulation body is passed
// over, so a body further up may be the answer.
Rigidbody2D* nearestBody(GameObject* g) {
    for (; g; g = g->parent())
        for (auto& c : g->components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->simBody()) return rb;
    return nullptr;
}

bool goingAway(const Component* c) { return !c->isActiveAndEnabled() || destroyPendingInHierarchy(c); }

bool quietTeardown(const Component* c) {
    if (g_world && g_world->shuttingDown) return true;
    GameObject* g = c->gameObject();
    Scene* s = g ? g->scene() : nullptr;
    return s && s->tearingDown();
}

World::World() {
    // One word per layer, one bit per other layer: with all ones, every layer meets every other
    // until ignoreLayerCollision clears bits.
    matrix.fill(0xffffffffu);
    b2.SetContactListener(this);
    b2.SetContactFilter(this);
    b2.SetDestructionListener(this);
    // A default b2BodyDef makes a static body at the origin; it gets no fixtures here, so it takes
    // part in no contacts.
    b2BodyDef def;
    ground = b2.CreateBody(&def);
    g_world = this;
}

World::~World() {
    // Must come first: quietTeardown reads this flag through g_world, and the calls to lost()
    // below already run under it.
    shuttingDown = true;
    // Components that outlive the module keep no pointers into the dead world.
    for (Joint2D* j : joints) j->lost();
    for (Collider2D* c : colliders) {
        c->fixtures_.clear();
        c->ownBody_ = nullptr;
        c->body_ = nullptr;
        c->inWorld_ = false;
        c->pairs_ = 0;
        c->listened_ = false;
    }
    for (Rigidbody2D* rb : bodies) {
        rb->body_ = nullptr;
        rb->colliders_.clear();
    }
    if (g_world == this) g_world = nullptr;
}

// Reads one row of the matrix only: for layers 3 and 5 it tests bit 5 of row 3. This works in both
// argument orders because ignoreLayerCollision writes both rows. The layers are the cached layer_
// values, which sync refreshes.
bool World::collides(const Collider2D* a, const Collider2D* b) const {
    if (!(matrix[a->layer_] >> b->layer_ & 1u)) return false;
    if (!ignored.empty()) {
        uint64_t x = a->instanceId(), y = b->instanceId();
        if (x > y) std::swap(x, y);
        if (ignored.count({x, y})) return false;
    }
    return true;
}

// Box2D asks this when it is about to create a contact, and again after a Refilter. Fixtures
// without a collider touch nothing, and the several fixtures of one collider never touch each
// other.
bool World::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    Collider2D* a = colliderOf(fa);
    Collider2D* b = colliderOf(fb);
    if (!a || !b || a == b) return false;
    return collides(a, b);
}

namespace {
Vec2 bodyVelocity(const b2Body* b) { return b ? fromB2(b->GetLinearVelocity()) : Vec2{}; }

// Appends to out without clearing it, so the points of several contacts of one pair add up.
// Box2D's normal points from fixture A to fixture B; flip turns it round so that it runs from the
// smaller id to the larger.
void readManifold(b2Contact* c, bool flip, std::vector<ContactPoint2D>& out) {
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    int n = c->GetManifold()->pointCount;
    Vec2 normal = fromB2(wm.normal);
    if (flip) normal = -normal;
    for (int i = 0; i < n; ++i) out.push_back({fromB2(wm.points[i]), normal, wm.separations[i]});
}
}  // namespace

void World::BeginContact(b2Contact* c) {
    // Called inside the step: only record what the impact looked like before it is resolved.
    b2Fixture* fa = c->GetFixtureA();
    b2Fixture* fb = c->GetFixtureB();
    Collider2D* a = colliderOf(fa);
    Collider2D* b = colliderOf(fb);
    if (!a || !b) return;
    uint8_t ma = listenMask(a), mb = listenMask(b);
    if (!(ma | mb)) return;  // nobody listens: the pair is never filed
    PairKey key = keyOf(a, b);
    // Recorded for sensors too: mark looks the key up here to tell a contact that began in this
    // step from one that was already touching.
    began.push_back(key);
    if (fa->IsSensor() || fb->IsSensor()) return;
    // Bit 0 of the mask is OnCollisionEnter2D, the one message that needs the impact.
    if (!((ma | mb) & 1u)) return;  // nobody answers the collision enter
    // Colliders made of several fixtures can begin several contacts in one step; the first one
    // recorded stands for the pair.
    if (impacts.count(key)) return;
    ImpactMap::iterator it;
    if (impactPool.empty()) {
        it = impacts.try_emplace(key).first;
    } else {
        // Reusing an extracted map node saves an allocation, and its points vector keeps its
        // capacity. The key of a node can be changed only while it is outside the map.
        ImpactMap::node_type node = std::move(impactPool.back());
        impactPool.pop_back();
        node.key() = key;
        node.mapped().points.clear();
        it = impacts.insert(std::move(node)).position;
    }
    // If fixture A belongs to id 9 and B to id 4, the key is {4, 9} and flip is true: the bodies
    // are swapped, so the velocity is that of 4 minus that of 9, and the normal runs from 4 to 9.
    bool flip = a->instanceId() != key.a;
    const b2Body* ba = fa->GetBody();
    const b2Body* bb = fb->GetBody();
    if (flip) std::swap(ba, bb);
    it->second.relativeVelocity = bodyVelocity(ba) - bodyVelocity(bb);
    readManifold(c, flip, it->second.points);
}

// Box2D calls this when it destroys a joint by itself because one of the joined bodies is
// destroyed. The component must then drop its pointer; a zero user pointer means no component
// stands behind the joint.
void World::SayGoodbye(b2Joint* j) {
    if (auto* jc = reinterpret_cast<Joint2D*>(j->GetUserData().pointer)) jc->lost();
}

// Refilter makes Box2D ask ShouldCollide again for existing contacts and look for new ones. Box2D
// does not update contacts whose bodies are all asleep, so without the wake-up a newly allowed
// pair would go unnoticed.
void World::refilter(Collider2D* c) {
    for (b2Fixture* f : b2of(c->fixtures_)) {
        f->Refilter();
        if (f->GetBody()->GetType() != b2_staticBody) f->GetBody()->SetAwake(true);
    }
}

namespace {
// A static body moved onto sleeping bodies would go unnoticed by them: wake what it now touches.
void wakeAround(b2World& w, b2Body* moved) {
    struct Q : b2QueryCallback {
        b2Body* self;
        bool ReportFixture(b2Fixture* f) override {
            if (f->GetBody() != self && f->GetBody()->GetType() != b2_staticBody) f->GetBody()->SetAwake(true);
            return true;
        }
    } q;
    q.self = moved;
    for (b2Fixture* f = moved->GetFixtureList(); f; f = f->GetNext())
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, moved->GetTransform(), i);
            w.QueryAABB(&q, box);
        }
}
}  // namespace

// Takes over what code changed since the last sync, in three passes: bodies, then colliders, then
// joints, so joints are realized against bodies and shapes that are already up to date. Version
// numbers let unchanged objects be skipped cheaply. It also records each body's starting pose,
// which writeBack compares against after the step.
void World::sync() {
    // A fixed collider's pose moved by code: clamped into +-kMaxCoordinate, or refused (false)
    // when not finite; one log line per collider.
    auto holdablePose = [](Pose& p, Collider2D& c) {
        const bool finite = std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.angle);
        const bool within =
            finite && std::fabs(p.position.x) <= kMaxCoordinate && std::fabs(p.position.y) <= kMaxCoordinate;
        // A coordinate exactly at the limit still passes; clamping below therefore yields a pose
        // that would pass too.
        if (within) return true;
        if (!c.warnedPose_) {
            c.warnedPose_ = true;
            Log::error(c.componentType().name() + " on \"" + detail::objectPath(c.gameObject()) + "\": position (" +
                       std::to_string(p.position.x) + ", " + std::to_string(p.position.y) + ") " +
                       (finite ? "is beyond the world's edge; clamped" : "is not finite; ignored"));
        }
        if (!finite) return false;
        p.position.x = std::clamp(p.position.x, -kMaxCoordinate, kMaxCoordinate);
        p.position.y = std::clamp(p.position.y, -kMaxCoordinate, kMaxCoordinate);
        return true;
    };
    for (Rigidbody2D* rb : bodies) {
        GameObject* g = rb->gameObject();
        uint64_t v = g->transform().chainVersion();
        // Nothing on the transform's parent chain changed, so the body already has the right pose
        // and only the starting pose for writeBack is taken.
        if (v == rb->syncedVersion_) {
            rb->fromX_ = b2of(rb->body_)->GetPosition().x;
            rb->fromY_ = b2of(rb->body_)->GetPosition().y;
            rb->fromAngle_ = b2of(rb->body_)->GetAngle();
            continue;
        }
        // Stored before the pose is checked, so a refused pose is not tried again at every sync,
        // only once the transform changes again.
        rb->syncedVersion_ = v;
        Pose p = poseOf(*g);
        b2Body* b = b2of(rb->body_);
        // An object moved by code where the simulation cannot hold it keeps its body where it is
        // (non-finite) or at the edge of the world (beyond kMaxCoordinate), with one log line.
        if (!rb->holdable(p.position, kMaxCoordinate, "position") || !std::isfinite(p.angle)) {
            // Position and angle fall back together: a bad angle also leaves the position where
            // the body has it.
            p.position = fromB2(b->GetPosition());
            p.angle = b->GetAngle();
        }
        // The version also changes for things the body does not hold, such as scale. Comparing
        // first avoids a needless SetTransform and waking a resting body for nothing.
        if (b->GetPosition() != toB2(p.position) || b->GetAngle() != p.angle) {
            b->SetTransform(toB2(p.position), p.angle);
            if (b->GetType() != b2_staticBody)
                b->SetAwake(true);
            else
                wakeAround(b2, b);
        }
        Vec3 s = g->transform().lossyScale();
        bool rescaled = false;
        for (Collider2D* c : rb->colliders_) {
            if (c->gameObject() != g) continue;  // children are checked below
            if (!(c->builtScale_ == c->transform().lossyScale())) {
                c->buildFixtures();
                rescaled = true;
            }
        }
        // The mass is worked out again even when no fixture was rebuilt, as long as the x or y
        // scale differs from the last one seen.
        if (rescaled || s.x != rb->lastScaleX_ || s.y != rb->lastScaleY_) {
            rb->lastScaleX_ = s.x;
            rb->lastScaleY_ = s.y;
            rb->updateMass();
        }
        // Read back from the body after any move, so writeBack sees a difference only if the step
        // itself moved it.
        rb->fromX_ = b->GetPosition().x;
        rb->fromY_ = b->GetPosition().y;
        rb->fromAngle_ = b->GetAngle();
    }
    // Colliders: layers, and shapes whose pose relative to their body changed.
    for (size_t i = 0; i < colliders.size(); ++i) {
        Collider2D* c = colliders[i];
        GameObject* g = c->gameObject();
        if (g->layer() != c->layer_) {
            // collides() reads this cached layer, so it has to be current before the next step
            // filters contacts again.
            c->layer_ = g->layer();
            refilter(c);
        }
        // A collider on the same object as its body moves with that body, and its scale was
        // checked in the pass above.
        if (c->body_ && c->body_->gameObject() == g) continue;
        uint64_t v = c->relativeVersion();
        if (v == c->syncedVersion_) continue;
        // A collider with no Rigidbody2D above it has a body of its own, which is moved like an
        // object of its own. The version is stored before the pose check, so a refused pose waits
        // for the next change.
        if (c->ownBody_) {
            c->syncedVersion_ = v;
            Pose p = poseOf(*g);
            if (!holdablePose(p, *c)) continue;
            b2of(c->ownBody_)->SetTransform(toB2(p.position), p.angle);
            // Rebuilding comes before wakeAround, which walks the body's fixtures and should find
            // the ones with the new scale.
            if (!(c->builtScale_ == c->transform().lossyScale())) c->buildFixtures();
            wakeAround(b2, b2of(c->ownBody_));
        } else if (nearestBody(g) != c->body_) {
            c->detach(false);  // re-parented under another body
            c->attach();
        } else {
            // The collider sits on a child object that moved relative to its body. Its shapes are
            // stored in the body's frame, so they must be rebuilt, and the mass follows from where
            // they now are.
            c->syncedVersion_ = v;
            c->buildFixtures();
            c->body_->updateMass();
        }
    }
    for (size_t i = 0; i < joints.size(); ++i) joints[i]->realize();
}

// Parents are written before their descendants because writing a parent carries its children
// along. A child body written first would be dragged off its simulated pose when its parent is
// written afterwards.
void World::writeBack() {
    // The bodies the step moved: roots first, in creation order, then the others by depth.
    order.clear();
    deep.clear();
    for (Rigidbody2D* rb : bodies) {
        b2Body* b = b2of(rb->body_);
        if (b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
        // A body the step did not move leaves its object alone (it may be riding on a parent
        // that was just written; it follows at the next step).
        b2Vec2 p = b->GetPosition();
        // Exact comparison with the pose sync recorded just before the step.
        if (p.x == rb->fromX_ && p.y == rb->fromY_ && b->GetAngle() == rb->fromAngle_) continue;
        int depth = 0;
        for (GameObject* g = rb->gameObject()->parent(); g; g = g->parent()) ++depth;
        (depth == 0 ? order : deep).emplace_back(depth, rb);
    }
    // By depth, keeping creation order within one depth (stable_sort would allocate).
    int maxDepth = 0;
    for (auto& d : deep) maxDepth = std::max(maxDepth, d.first);
    for (int depth = 1; depth <= maxDepth; ++depth)
        for (auto& d : deep)
            if (d.first == depth) order.push_back(d);
    for (auto& [depth, rb] : order) {
        b2Body* b = b2of(rb->body_);
        b2Vec2 p = b->GetPosition();
        float a = b->GetAngle();
        Transform& t = rb->transform();
        // Read now rather than when the lists were built: an ancestor written earlier in this loop
        // may just have moved this object.
        Pose now = poseOf(*rb->gameObject());
        if (std::fabs(now.position.x - p.x) > 1e-6f || std::fabs(now.position.y - p.y) > 1e-6f)
            t.setPosition({p.x, p.y, t.position().z});
        // A body's angle keeps counting full turns while poseOf stays within -pi to pi. With now
        // at 0.1 and the body at 0.1 + 2 pi, the remainder is about 0 and nothing is written. When
        // it does write, the rotation becomes a plain turn about z.
        if (std::fabs(std::remainder(now.angle - a, 2 * kPi)) > 1e-6f)
            t.setRotation(Quat::axisAngle({0, 0, 1}, a * kRad2Deg));
        // Taken after the writes, so the next sync does not mistake the simulation's own result
        // for a move made by code.
        rb->syncedVersion_ = t.chainVersion();
    }
}

// Files a touching pair, or refreshes it if it is already filed. It may be called several times
// per step for one pair, once for each contact between their fixtures; the stamp tells the first
// call from the rest. A null contact means an overlap found by scanKinematicTriggers.
void World::mark(Collider2D* a, Collider2D* b, b2Contact* contact) {
    bool trigger = a->trigger_ || b->trigger_;
    bool wanted = wants(a, trigger) || wants(b, trigger);
    if (!wanted) {
        // Filed pairs of the other kind count: a trigger flag flip ends them.
        if (a->pairs_ == 0 || b->pairs_ == 0) return;
        if (!pairs.count(keyOf(a, b))) return;
    }
    PairKey key = keyOf(a, b);
    auto it = pairs.find(key);
    bool inserted = it == pairs.end();
    if (inserted) {
        if (pairPool.empty()) {
            it = pairs.try_emplace(key).first;
        } else {
            PairMap::node_type node = std::move(pairPool.back());
            pairPool.pop_back();
            // A recycled record still carries its last stamp, points and contacts; left in place,
            // they would pass for this pair's own.
            node.key() = key;
            Pair& q = node.mapped();
            q.seen = 0;
            q.now.points.clear();
            q.contacts.clear();
            q.enter.points.clear();
            it = pairs.insert(std::move(node)).position;
        }
        // These counters let endPairsOf and the test above return early; erasePair takes them
        // back.
        ++a->pairs_;
        ++b->pairs_;
        // A contact of the simulation that began before this step was touching unfiled.
        it->second.fresh = !contact || std::binary_search(began.begin(), began.end(), key);
    }
    Pair& p = it->second;
    // The flip is considered only at the first call in a step, so further contacts of the same
    // pair cannot queue a second exit.
    if (inserted || (p.trigger != trigger && p.seen != stamp)) {
        if (!inserted) {
            // A trigger flag flipped: the old kind of contact ends, the new one begins.
            changed.push_back({key, 2, p.trigger, p.a, p.b, {}});
            p.fresh = true;
        }
        // Side a is the collider with the smaller id, whichever order the arguments came in.
        bool aFirst = a->instanceId() == key.a;
        // ra and rb are plain pointers, used while the pair is filed. Events take a and b instead,
        // which can turn null when a handler destroys a collider.
        p.ra = aFirst ? a : b;
        p.rb = aFirst ? b : a;
        p.a = p.ra;
        p.b = p.rb;
        p.trigger = trigger;
        p.enter.relativeVelocity = {};
        p.enter.points.clear();
        if (!trigger) {
            // Found only if the contact began in this step and someone answers the enter message.
            // Otherwise enter stays empty and deliver uses the current state.
            auto imp = impacts.find(key);
            if (imp != impacts.end()) {
                p.enter.relativeVelocity = imp->second.relativeVelocity;
                p.enter.points.assign(imp->second.points.begin(), imp->second.points.end());
            }
        }
    }
    // The first call in a step starts the record over; later ones only add their contact. Two
    // colliders touching through three fixture pairs thus make one pair with three contacts.
    if (p.seen != stamp) {
        p.seen = stamp;
        p.now.points.clear();
        p.contacts.clear();
        if (!p.trigger) {
            b2Body* ba = a->fixtures_.empty() ? nullptr : b2of(a->fixtures_[0])->GetBody();
            b2Body* bb = b->fixtures_.empty() ? nullptr : b2of(b->fixtures_[0])->GetBody();
            if (a->instanceId() != key.a) std::swap(ba, bb);
            // This is the velocity after the step, whereas enter holds the one recorded at the
            // impact.
            p.now.relativeVelocity = bodyVelocity(ba) - bodyVelocity(bb);
        }
    }
    // Box2D owns these contacts and may free them when bodies or fixtures change, so
    // updateContacts reads and clears the list before any handler runs.
    if (contact && !p.trigger) p.contacts.push_back(contact);
}

void World::scanKinematicTriggers() {
    // The simulation makes no contacts between two non-dynamic bodies; trigger overlaps of a
    // kinematic body with static or kinematic ones are tested here.
    for (Rigidbody2D* rb : bodies) {
        if (rb->type_ != RigidbodyType2D::Kinematic) continue;
        b2Body* body = b2of(rb->body_);
        if (!body->IsEnabled()) continue;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            Collider2D* a = colliderOf(f);
            struct Query : b2QueryCallback {
                World* w;
                b2Fixture* f;
                Collider2D* a;
                bool ReportFixture(b2Fixture* g) override {
                    b2Body* other = g->GetBody();
                    // Pairs with a dynamic body already get a Box2D contact and come in through
                    // markContactsOf.
                    if (other == f->GetBody() || other->GetType() == b2_dynamicBody) return true;
                    if (!f->IsSensor() && !g->IsSensor()) return true;
                    Collider2D* b = colliderOf(g);
                    if (!b || !w->collides(a, b)) return true;
                    for (int i = 0; i < f->GetShape()->GetChildCount(); ++i)
                        for (int k = 0; k < g->GetShape()->GetChildCount(); ++k)
                            if (b2TestOverlap(f->GetShape(), i, g->GetShape(), k, f->GetBody()->GetTransform(),
                                              other->GetTransform())) {
                                // Two kinematic bodies find each other from both sides, so the
                                // same pair can be marked twice. The second call finds the pair's
                                // stamp current and adds nothing.
                                w->mark(a, b, nullptr);
                                return true;
                            }
                    return true;
                }
            } q;
            q.w = this;
            q.f = f;
            q.a = a;
            for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) b2.QueryAABB(&q, f->GetAABB(i));
        }
    }
}

// Gathers which of the six messages the object's components answer, one bit each: 0 to 2 for
// collision enter, stay and exit, 3 to 5 for the trigger ones. A component with OnCollisionEnter2D
// and OnTriggerExit2D gives 1 + 32 = 33. The result per component type is kept in answered.
uint8_t World::messageMask(GameObject* g) {
    static const char* names[6] = {"OnCollisionEnter2D", "OnCollisionStay2D", "OnCollisionExit2D",
                                   "OnTriggerEnter2D",   "OnTriggerStay2D",   "OnTriggerExit2D"};
    uint8_t mask = 0;
    for (auto& c : g->components()) {
        const ComponentType* t = &c->componentType();
        // A scene holds few component types: a short list beats hashing here.
        auto it = std::find_if(answered.begin(), answered.end(), [t](auto& e) { return e.first == t; });
        if (it == answered.end()) {
            uint8_t m = 0;
            for (int i = 0; i < 6; ++i)
                if (t->findMessage(names[i])) m |= uint8_t(1u << i);
            answered.emplace_back(t, m);
            // Fetched again because emplace_back may move the vector's storage.
            it = answered.end() - 1;
        }
        mask |= it->second;
    }
    return mask;
}

// The mask covers the collider's object and, if different, its body's object, since sendTo sends
// to both. It is kept until a component set changes somewhere or the collider gets another body.
uint8_t World::listenMask(Collider2D* c) {
    uint64_t v = GameObject::componentSetVersion();
    if (c->maskVersion_ != v || c->maskBody_ != c->body_) {  // again only when components changed
        GameObject* g = c->gameObject();
        Rigidbody2D* rb = c->body_;
        c->mask_ = messageMask(g) | (rb && rb->gameObject() != g ? messageMask(rb->gameObject()) : 0);
        c->maskVersion_ = v;
        c->maskBody_ = rb;
    }
    return c->mask_;
}

// Shifts the wanted half of the mask down, so bit 0 is enter, 1 is stay and 2 is exit. Mask 33
// gives 1 for collisions (enter only) and 4 for triggers (exit only).
uint8_t World::wants(Collider2D* c, bool trigger) { return (listenMask(c) >> (trigger ? 3 : 0)) & 7u; }

// Rebuilds the list of colliders with a nonzero mask, and only when a component set changed or
// listenedStale was raised. The flags of the old list are cleared first, since markContactsOf
// trusts listened_.
void World::refreshListened() {
    uint64_t v = GameObject::componentSetVersion();
    if (!listenedStale && listenedVersion == v) return;
    for (Collider2D* c : listened) c->listened_ = false;
    listened.clear();
    for (Collider2D* c : colliders)
        if (listenMask(c)) {
            c->listened_ = true;
            listened.push_back(c);
        }
    listenedVersion = v;
    listenedStale = false;
}

void World::markContactsOf(Collider2D* c) {
    if (c->fixtures_.empty()) return;
    // A collider's fixtures all sit on one body, and Box2D keeps contacts per body, so those of
    // sibling colliders turn up here too.
    b2Body* body = b2of(c->fixtures_[0])->GetBody();
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
        b2Contact* contact = e->contact;
        Collider2D* a = colliderOf(contact->GetFixtureA());
        Collider2D* b = colliderOf(contact->GetFixtureB());
        if (a != c && b != c) continue;  // another collider of the same body
        // A contact between two listened colliders is taken once, from the side of fixture A.
        if (a != c && a && a->listened_) continue;
        // Box2D keeps a contact as soon as the bounding boxes overlap; IsTouching says whether the
        // shapes really meet.
        if (!a || !b || !contact->IsTouching() || !contact->IsEnabled()) continue;
        mark(a, b, contact);
    }
}

bool World::answers(Collider2D* c, int kind, bool trigger) { return wants(c, trigger) >> kind & 1u; }

// Takes the pair out of the map and keeps its node for reuse. It writes through ra and rb, so both
// colliders must still be alive. The next position is fetched before extract, which invalidates
// the current one for the map.
World::PairMap::iterator World::erasePair(PairMap::iterator it) {
    --it->second.ra->pairs_;
    --it->second.rb->pairs_;
    auto next = std::next(it);
    pairPool.push_back(pairs.extract(it));
    return next;
}

// Compares the pairs touching now with those filed earlier and sends the messages that follow.
// First every touching pair is marked with the new stamp, then the events are collected, and
// handlers run only at the end. Impacts are recycled after the marking, because mark copies them
// into new pairs.
void World::updateContacts() {
    ++stamp;
    changed.clear();
    // mark searches this list with binary_search. A pair filed for the first time whose key is
    // missing was touching before, for instance when a listener was added late, so it starts with
    // stay instead of enter.
    std::sort(began.begin(), began.end());
    // Only the contacts of colliders someone listens to are looked at; a filed pair that is not
    // seen now (it stopped touching, or no one listens any more) ends below.
    refreshListened();
    for (Collider2D* c : listened) markContactsOf(c);
    if (!listened.empty()) scanKinematicTriggers();
    while (!impacts.empty()) impactPool.push_back(impacts.extract(impacts.begin()));
    began.clear();

    // Every event is worked out before any handler runs; handlers may then change the world.
    // Pairs whose objects answer none of the messages due are skipped, and contact points are
    // read only for pairs whose collision messages someone answers.
    std::vector<Event> due;
    due.swap(events);  // keeps its capacity from step to step
    due.clear();
    for (Event& e : changed) due.push_back(std::move(e));
    changed.clear();
    // Exits caused by a trigger flag flip stay at the front of the list; the sort below starts
    // after them, so the old kind ends before the new one begins.
    size_t flips = due.size();
    for (auto it = pairs.begin(); it != pairs.end();) {
        Pair& p = it->second;
        bool ongoing = p.seen == stamp;
        // Two colliders that touch for two steps and then part give kind 0 (enter), 1 (stay) and 2
        // (exit); the exit comes in the first step whose stamp the pair lacks.
        int kind = ongoing ? (p.fresh ? 0 : 1) : 2;
        // Every collider in a pair is alive: colliders end their pairs when they leave.
        bool wanted = answers(p.ra, kind, p.trigger) || answers(p.rb, kind, p.trigger);
        if (wanted && ongoing && !p.trigger)
            for (b2Contact* c : p.contacts)
                readManifold(c, colliderOf(c->GetFixtureA())->instanceId() != it->first.a, p.now.points);
        // Done before any handler runs, since a handler may destroy fixtures and with them these
        // contacts.
        p.contacts.clear();
        if (ongoing) {
            if (wanted) due.push_back({it->first, kind, p.trigger, p.a, p.b, {}});
            // Cleared even if nobody answered the enter message, so the next step counts as a
            // stay.
            p.fresh = false;
            ++it;
        } else {
            // The record goes back to the pool right below, so the event takes over its last known
            // velocity.
            if (wanted) due.push_back({it->first, 2, p.trigger, p.a, p.b, std::move(p.now)});
            it = erasePair(it);
        }
    }
    // Kind flips first, then every pair in creation order of its colliders.
    std::sort(due.begin() + static_cast<long>(flips), due.end(),
              [](const Event& x, const Event& y) { return x.key < y.key; });
    for (auto& e : due) deliver(e);
    due.clear();
    // Hands the larger buffer back for the next step.
    if (events.capacity() < due.capacity()) events.swap(due);
}

namespace {
// Built once and returned by reference, so sending a message constructs no string.
const std::string& messageName(int kind, bool trigger) {
    static const std::string names[2][3] = {{"OnCollisionEnter2D", "OnCollisionStay2D", "OnCollisionExit2D"},
                                            {"OnTriggerEnter2D", "OnTriggerStay2D", "OnTriggerExit2D"}};
    return names[trigger ? 1 : 0][kind];
}

// The collider's object, then its body's object when that is another one.
void sendTo(Collider2D* self, const std::string& msg, const MessageArg& arg) {
    Weak<Collider2D> w(self);
    GameObject* g = self->gameObject();
    Rigidbody2D* rb = self->attachedRigidbody();
    // Held weakly because the first sendMessage may destroy the body's object.
    Weak<GameObject> bodyObj(rb && rb->gameObject() != g ? rb->gameObject() : nullptr);
    g->sendMessage(msg, arg);
    if (GameObject* b = bodyObj.get()) b->sendMessage(msg, arg);
}

// Describes the contact as seen by self: collider is the other one, otherCollider is self. The
// stored velocity is side a minus side b and the normal runs from a to b, so both are negated for
// side b. If a falls at (0, -5) onto a resting b, a is told (0, -5) and b is told (0, 5).
void collisionFor(Collider2D* self, Collider2D* other, const Impact& imp, bool selfIsA, Collision2D& c) {
    c.collider = other;
    c.otherCollider = self;
    c.rigidbody = other->attachedRigidbody();
    c.gameObject = other->gameObject();
    c.relativeVelocity = selfIsA ? imp.relativeVelocity : -imp.relativeVelocity;
    c.contacts.assign(imp.points.begin(), imp.points.end());
    if (!selfIsA)
        for (auto& p : c.contacts) p.normal = -p.normal;
}
}  // namespace

// Sends one event to both sides, a first. Enter and stay events read the live pair and are dropped
// if it has gone; an exit carries its own data, because its pair has already been erased or has
// changed kind.
void World::deliver(Event& e) {
    const Impact* imp = &e.impact;
    if (e.kind != 2) {
        auto it = pairs.find(e.key);
        if (it == pairs.end()) return;  // ended by an earlier handler
        // The impact recorded during the step is preferred for an enter; without its points the
        // current state stands in.
        imp = e.kind == 0 && !it->second.enter.points.empty() ? &it->second.enter : &it->second.now;
    }
    // A handler may end pairs, which delivers again: each nesting level has its own scratch.
    if (deliveryDepth == deliveries.size()) deliveries.push_back(std::make_unique<Delivery>());
    // The reference stays valid when a nested deliver grows the vector, because each Delivery is a
    // separate heap object.
    Delivery& d = *deliveries[deliveryDepth];
    // Gives the level back on every way out, including the early returns in the loop below.
    struct Depth {
        size_t& n;
        explicit Depth(size_t& depth) : n(depth) { ++n; }
        ~Depth() { --n; }
    } depth(deliveryDepth);
    if (!e.trigger) {
        d.impact.relativeVelocity = imp->relativeVelocity;  // the pair's record may go while handlers run
        d.impact.points.assign(imp->points.begin(), imp->points.end());
        if (e.kind == 2) d.impact.points.clear();
    }
    const std::string& msg = messageName(e.kind, e.trigger);
    for (int side = 0; side < 2; ++side) {
        // Looked up again for each side, since the handlers of the first side may have destroyed
        // either collider.
        Collider2D* self = (side == 0 ? e.a : e.b).get();
        Collider2D* other = (side == 0 ? e.b : e.a).get();
        if (!self || !other) return;
        if (e.kind != 2 && !pairs.count(e.key)) return;  // ended by a handler of the first side
        if (e.trigger) {
            sendTo(self, msg, MessageArg(other));
        } else {
            // The same d.collision is filled anew for the second side and for later events at this
            // depth.
            collisionFor(self, other, d.impact, side == 0, d.collision);
            sendTo(self, msg, MessageArg::borrow(d.collision));
        }
    }
}

// Ends every pair of a collider that is leaving. The pairs are all erased before the first exit
// message goes out, because handlers may change the map that is being walked. With quiet set they
// go without messages.
void World::endPairsOf(Collider2D* c, bool quiet) {
    if (c->pairs_ == 0) return;
    uint64_t id = c->instanceId();
    std::vector<Event> ended;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->first.a == id || it->first.b == id) {
            Pair& p = it->second;
            ended.push_back({it->first, 2, p.trigger, p.a, p.b, std::move(p.now)});
            it = erasePair(it);
        } else {
            ++it;
        }
    }
    if (quiet) return;
    std::sort(ended.begin(), ended.end(), [](const Event& x, const Event& y) { return x.key < y.key; });
    for (auto& e : ended) deliver(e);
}

// --- Convex decomposition -------------------------------------------------------------------

namespace {
// Twice the signed area, positive for a counter-clockwise outline: a unit square gives 2, or -2
// when listed clockwise.
float area2(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) a += Vec2::cross(p[i], p[(i + 1) % n]);
    return a;
}
// Inside or on the edge of the counter-clockwise triangle abc.
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    float d1 = Vec2::cross(b - a, p - a), d2 = Vec2::cross(c - b, p - b), d3 = Vec2::cross(a - c, p - c);
    return d1 >= -1e-9f && d2 >= -1e-9f && d3 >= -1e-9f;
}
// Expects counter-clockwise order and asks that no corner turns right. The small tolerance lets
// straight corners through.
bool convexIdx(const std::vector<int>& poly, const std::vector<Vec2>& v) {
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = v[poly[i]], b = v[poly[(i + 1) % n]], c = v[poly[(i + 2) % n]];
        if (Vec2::cross(b - a, c - b) < -1e-7f) return false;
    }
    return true;
}
}  // namespace

// Splits a simple outline, given in either direction, into counter-clockwise convex pieces of at
// most 8 points. Fewer than 3 points give no pieces. The L shape (0,0) (2,0) (2,1) (1,1) (1,2)
// (0,2) is cut into the triangles 0-1-2, 0-2-3, 5-0-3 and 3-4-5. Merging joins the first two and
// the last two, which leaves two pieces of four points. Joining those as well would bring back the
// notch at point 3.
std::vector<std::vector<Vec2>> convexPieces(const std::vector<Vec2>& outline) {
    std::vector<Vec2> v = outline;
    std::vector<std::vector<Vec2>> out;
    if (v.size() < 3) return out;
    // Everything below takes a left turn for a convex corner, which holds only in
    // counter-clockwise order.
    if (area2(v) < 0) std::reverse(v.begin(), v.end());
    const int n = static_cast<int>(v.size());
    std::vector<int> all(v.size());
    for (int i = 0; i < n; ++i) all[i] = i;
    if (n <= 8 && convexIdx(all, v)) {
        out.push_back(v);
        return out;
    }
    // Ear clipping into triangles of vertex indices: each time the first ear in outline order is
    // cut. A cut changes only the two corners beside it, and can only make them less reflex, so
    // ears are worked out again only for those two and, when one of them stops being reflex, for
    // the corners it may have kept from being ears (level outlines have a few hundred points).
    std::vector<int> prev(v.size()), next(v.size());
    for (int i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    std::vector<char> gone(v.size(), 0), reflex(v.size()), ear(v.size());
    // Positive for a convex corner, negative for a reflex one. It reads prev and next, so it
    // judges the corner within what is left of the outline.
    auto turn = [&](int i) { return Vec2::cross(v[i] - v[prev[i]], v[next[i]] - v[i]); };
    auto isEar = [&](int ib) {
        int ia = prev[ib], ic = next[ib];
        // A straight corner would give a triangle without area, so it is no ear.
        if (turn(ib) <= 1e-9f) return false;
        // No reflex corner of the rest may touch the ear (one on its diagonal would let the ear
        // reach across a notch).
        for (int k = next[ic]; k != ia; k = next[k])
            if (reflex[k] && inTriangle(v[k], v[ia], v[ib], v[ic])) return false;
        return true;
    };
    // All reflex flags must be known before the first isEar call, which reads those of the other
    // corners.
    for (int i = 0; i < n; ++i) reflex[i] = turn(i) < 0;
    for (int i = 0; i < n; ++i) ear[i] = isEar(i);
    std::vector<std::vector<int>> polys;
    int left = n;
    while (left > 3) {
        int ib = 0;
        while (ib < n && (gone[ib] || !ear[ib])) ++ib;
        if (ib == n) break;  // degenerate or self-crossing rest: dropped
        int ia = prev[ib], ic = next[ib];
        polys.push_back({ia, ib, ic});
        gone[ib] = 1;
        next[ia] = ic;
        prev[ic] = ia;
        --left;
        bool unblocked = false;
        // prev and next already skip the cut corner, so turn sees the new neighbours of these two.
        for (int k : {ia, ic}) {
            bool was = reflex[k];
            reflex[k] = turn(k) < 0;
            unblocked = unblocked || (was && !reflex[k]);
        }
        ear[ia] = isEar(ia);
        ear[ic] = isEar(ic);
        if (unblocked)
            for (int k = next[ic]; k != ia; k = next[k])
                if (!ear[k]) ear[k] = isEar(k);
    }
    // After an early break more than three corners are left, and no closing triangle is added.
    if (left == 3) {
        int first = 0;
        while (gone[first]) ++first;
        polys.push_back({first, next[first], next[next[first]]});
    }

    // Merge neighbours across shared edges while the result stays convex and small enough: each
    // time the first mergeable pair in the order the pieces were made. A merge changes only the
    // merged piece, so the search goes on from it or from its first neighbour before it.
    auto edgeKey = [](int x, int y) { return static_cast<uint64_t>(x) << 32 | static_cast<uint32_t>(y); };
    std::unordered_multimap<uint64_t, int> pieceOfEdge;  // directed edges of the pieces
    // Files or unfiles the edges of piece p by reading its current points, so removal must happen
    // while polys[p] still holds the loop that was filed.
    auto fileEdges = [&](int p, bool add) {
        const std::vector<int>& P = polys[p];
        for (size_t k = 0; k < P.size(); ++k) {
            uint64_t key = edgeKey(P[k], P[(k + 1) % P.size()]);
            if (add) {
                pieceOfEdge.emplace(key, p);
                continue;
            }
            auto [from, to] = pieceOfEdge.equal_range(key);
            for (auto it = from; it != to; ++it)
                if (it->second == p) {
                    pieceOfEdge.erase(it);
                    break;
                }
        }
    };
    // Pieces sharing an edge with p, in the order they were made.
    std::vector<int> around;
    // Neighbouring pieces run along their common edge in opposite directions: 0-1-2 has edge 2 to
    // 0, and 0-2-3 has 0 to 2. Looking up the reversed edge therefore finds the piece on the other
    // side. The result goes into the shared list around, replacing the previous one.
    auto neighbours = [&](int p) {
        around.clear();
        const std::vector<int>& P = polys[p];
        for (size_t k = 0; k < P.size(); ++k) {
            auto [from, to] = pieceOfEdge.equal_range(edgeKey(P[(k + 1) % P.size()], P[k]));
            for (auto it = from; it != to; ++it)
                if (it->second != p) around.push_back(it->second);
        }
        std::sort(around.begin(), around.end());
        around.erase(std::unique(around.begin(), around.end()), around.end());
    };
    const int pieces = static_cast<int>(polys.size());
    for (int p = 0; p < pieces; ++p) fileEdges(p, true);
    std::vector<char> alive(polys.size(), 1);
    for (int i = 0; i < pieces;) {
        bool merged = false;
        if (alive[i]) {
            neighbours(i);
            for (int j : around) {
                // That pair was already tried when j was the current piece.
                if (j < i) continue;
                auto& A = polys[i];
                auto& B = polys[j];
                // The two ends of the shared edge are counted in both pieces, hence the minus 2:
                // two quads make 6 points. The limit of 8 matches Box2D's default maximum for a
                // polygon.
                if (A.size() + B.size() - 2 > 8) continue;
                for (size_t x = 0; x < A.size() && !merged; ++x)
                    for (size_t y = 0; y < B.size() && !merged; ++y) {
                        size_t na = A.size(), nb = B.size();
                        if (A[x] != B[(y + 1) % nb] || A[(x + 1) % na] != B[y]) continue;
                        std::vector<int> m;
                        // Walks A from the end of the shared edge all the way round, then adds B
                        // without the two shared points. With A = 0-1-2 and B = 0-2-3, x is 2 and
                        // y is 0: A gives 0, 1, 2 and B adds 3, so the result is 0-1-2-3.
                        for (size_t k = 0; k < na; ++k) m.push_back(A[(x + 1 + k) % na]);
                        for (size_t k = 2; k < nb; ++k) m.push_back(B[(y + k) % nb]);
                        if (!convexIdx(m, v)) continue;
                        // Both pieces are unfiled before A and B are overwritten, because
                        // fileEdges finds the keys from their points.
                        fileEdges(i, false);
                        fileEdges(j, false);
                        A = std::move(m);
                        B.clear();
                        alive[j] = 0;
                        fileEdges(i, true);
                        merged = true;
                    }
                if (merged) break;
            }
        }
        if (!merged) {
            ++i;
            continue;
        }
        // Pairs before (i, j) that did not merge still do not, but for those with the new piece.
        neighbours(i);
        // The grown piece may now fit an earlier neighbour: if piece 5 has grown and touches piece
        // 2, the search resumes at 2. With no earlier neighbour, i stays put and the same piece is
        // tried again.
        if (!around.empty() && around.front() < i) i = around.front();
    }
    for (int p = 0; p < pieces; ++p) {
        if (!alive[p]) continue;
        std::vector<Vec2> pts;
        for (int k : polys[p]) pts.push_back(v[k]);
        out.push_back(std::move(pts));
    }
    return out;
}

}  // namespace dt::physics_detail

// --- The module -------------------------------------------------------------------------------

namespace dt {
using namespace physics_detail;

namespace {
World* W() { return currentWorld(); }
}  // namespace

Physics2D::Physics2D() : world_(std::make_unique<World>()) {}

Physics2D::~Physics2D() = default;

Physics2D* Physics2D::current() {
    if (!Engine::exists()) return nullptr;
    return Engine::current().module<Physics2D>();
}

// Without a world this reports a default of 9.81 downwards, and setGravity does nothing.
Vec2 Physics2D::gravity() { return W() ? fromB2(W()->b2.GetGravity()) : Vec2{0, -9.81f}; }
void Physics2D::setGravity(Vec2 g) {
    if (!W()) return;
    W()->b2.SetGravity(toB2(g));
    // Box2D does not apply gravity to sleeping bodies, so they would ignore the new value until
    // something else woke them.
    for (Rigidbody2D* rb : W()->bodies) rb->wakeUp();
}

void Physics2D::ignoreLayerCollision(int a, int b, bool ignore) {
    World* w = W();
    if (!w || a < 0 || a > 31 || b < 0 || b > 31) return;
    auto setBit = [&](int r, int c) {
        if (ignore)
            w->matrix[r] &= ~(1u << c);
        else
            w->matrix[r] |= 1u << c;
    };
    // Both halves are written to keep the matrix symmetric, since collides reads just one row: for
    // layers 2 and 5, bit 5 of row 2 and bit 2 of row 5.
    setBit(a, b);
    setBit(b, a);
    // Changing the matrix does not touch contacts that already exist, so the colliders on either
    // layer are filtered again.
    for (Collider2D* c : w->colliders)
        if (c->gameObject()->layer() == a || c->gameObject()->layer() == b) w->refilter(c);
}

bool Physics2D::getIgnoreLayerCollision(int a, int b) {
    World* w = W();
    if (!w || a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !(w->matrix[a] >> b & 1u);
}

void Physics2D::ignoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
    World* w = W();
    if (!w || !a || !b || a == b) return;
    uint64_t x = a->instanceId(), y = b->instanceId();
    // Same order as in collides, which would otherwise miss the entry.
    if (x > y) std::swap(x, y);
    if (ignore)
        w->ignored.insert({x, y});
    else
        w->ignored.erase({x, y});
    w->refilter(a);
    w->refilter(b);
}

bool Physics2D::getIgnoreCollision(Collider2D* a, Collider2D* b) {
    World* w = W();
    if (!w || !a || !b) return false;
    uint64_t x = a->instanceId(), y = b->instanceId();
    if (x > y) std::swap(x, y);
    return w->ignored.count({x, y}) > 0;
}

void Physics2D::syncTransforms() {
    if (World* w = W()) w->sync();
}

namespace {
bool onMask(const Collider2D* c, uint32_t mask) { return mask >> c->gameObject()->layer() & 1u; }

// Lowest z first, with the instance id breaking ties, so the single-answer queries return the
// collider with the lowest z.
void sortByDepth(std::vector<Collider2D*>& v) {
    if (v.size() < 2) return;
    std::sort(v.begin(), v.end(), [](Collider2D* x, Collider2D* y) {
        float zx = x->transform().position().z, zy = y->transform().position().z;
        if (zx != zy) return zx < zy;
        return x->instanceId() < y->instanceId();
    });
}

// Box2D first gathers every fixture whose bounding box meets the given box, and test then decides
// on the real shape. A collider with several matching fixtures is listed once. The shared
// queryHits buffer is used during the call and left empty.
template <class Test> void overlapQuery(const b2AABB& box, uint32_t mask, Test test, std::vector<Collider2D*>& found) {
    found.clear();
    World* w = W();
    if (!w) return;
    w->sync();
    struct Q : b2QueryCallback {
        std::vector<b2Fixture*>* hits;
        bool ReportFixture(b2Fixture* f) override {
            hits->push_back(f);
            return true;
        }
    } q;
    w->queryHits.clear();
    q.hits = &w->queryHits;
    w->b2.QueryAABB(&q, box);
    for (b2Fixture* f : w->queryHits) {
        Collider2D* c = colliderOf(f);
        if (!c || !onMask(c, mask) || !test(f)) continue;
        if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    }
    w->queryHits.clear();
    sortByDepth(found);
}

// Results of the single-answer queries, kept so that they allocate nothing once grown.
std::vector<Collider2D*> g_single;
}  // namespace

void Physics2D::overlapPointAll(Vec2 point, uint32_t mask, std::vector<Collider2D*>& out) {
    b2AABB box;
    // The tiny box only gives the tree search something to overlap; TestPoint on the exact point
    // decides. Box2D's edge and chain shapes have no inside and never contain a point.
    box.lowerBound = toB2(point - Vec2{1e-4f, 1e-4f});
    box.upperBound = toB2(point + Vec2{1e-4f, 1e-4f});
    b2Vec2 p = toB2(point);
    overlapQuery(
        box, mask, [&](b2Fixture* f) { return f->TestPoint(p); }, out);
}

std::vector<Collider2D*> Physics2D::overlapPointAll(Vec2 point, uint32_t mask) {
    std::vector<Collider2D*> out;
    overlapPointAll(point, mask, out);
    return out;
}

Collider2D* Physics2D::overlapPoint(Vec2 point, uint32_t mask) {
    overlapPointAll(point, mask, g_single);
    Collider2D* c = g_single.empty() ? nullptr : g_single.front();
    // Keeps the capacity but no pointers to colliders that may be destroyed later.
    g_single.clear();
    return c;
}

void Physics2D::overlapBoxAll(Vec2 center, Vec2 size, float angle, uint32_t mask, std::vector<Collider2D*>& out) {
    b2PolygonShape shape;
    // A negative size counts like a positive one, and a flat box keeps a sliver of thickness so
    // that it stays a valid polygon: size (0, 2) gives half extents 0.0001 and 1.
    float hx = std::max(std::fabs(size.x) * 0.5f, 1e-4f), hy = std::max(std::fabs(size.y) * 0.5f, 1e-4f);
    shape.SetAsBox(hx, hy);
    b2Transform xf(toB2(center), b2Rot(angle * kDeg2Rad));
    b2AABB box;
    shape.ComputeAABB(&box, xf, 0);
    overlapQuery(
        box, mask,
        [&](b2Fixture* f) {
            for (int i = 0; i < f->GetShape()->GetChildCount(); ++i)
                if (b2TestOverlap(&shape, 0, f->GetShape(), i, xf, f->GetBody()->GetTransform())) return true;
            return false;
        },
        out);
}

std::vector<Collider2D*> Physics2D::overlapBoxAll(Vec2 center, Vec2 size, float angle, uint32_t mask) {
    std::vector<Collider2D*> out;
    overlapBoxAll(center, size, angle, mask, out);
    return out;
}

Collider2D* Physics2D::overlapBox(Vec2 center, Vec2 size, float angle, uint32_t mask) {
    overlapBoxAll(center, size, angle, mask, g_single);
    Collider2D* c = g_single.empty() ? nullptr : g_single.front();
    g_single.clear();
    return c;
}

// Returns at most one hit per collider, the nearest, sorted by distance along the ray. A direction
// of almost no length gives no hits, and the negated test on distance also turns away NaN.
std::vector<RaycastHit2D> Physics2D::raycastAll(Vec2 origin, Vec2 direction, float distance, uint32_t mask) {
    std::vector<RaycastHit2D> hits;
    World* w = W();
    float len = direction.length();
    if (!w || len < 1e-9f || !(distance > 0)) return hits;
    w->sync();
    // An infinite distance becomes a finite one here, so the end point can be computed.
    distance = std::min(distance, 1e6f);
    Vec2 dir = direction / len;
    Vec2 end = origin + dir * distance;
    struct Q : b2RayCastCallback {
        uint32_t mask;
        float length;
        std::vector<RaycastHit2D>* hits;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
            Collider2D* c = colliderOf(f);
            // For Box2D, -1 means to skip this fixture and go on, and 1 means to go on with the
            // full ray length. Nothing is clipped, so fixtures behind the first hit are reported
            // as well.
            if (!c || !onMask(c, mask)) return -1;
            for (auto& h : *hits)
                if (h.collider == c) {
                    // Fixtures arrive in no useful order, so a nearer fixture of the same collider
                    // replaces the earlier hit. The fraction runs from 0 to 1: with a ray of 20
                    // units, 0.25 is a distance of 5.
                    if (fraction < h.fraction) h = {c, fromB2(p), fromB2(n), fraction * length, fraction};
                    return 1;
                }
            hits->push_back({c, fromB2(p), fromB2(n), fraction * length, fraction});
            return 1;
        }
    } q;
    q.mask = mask;
    q.length = distance;
    q.hits = &hits;
    w->b2.RayCast(&q, toB2(origin), toB2(end));
    std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& x, const RaycastHit2D& y) {
        if (x.fraction != y.fraction) return x.fraction < y.fraction;
        return x.collider->instanceId() < y.collider->instanceId();
    });
    return hits;
}

RaycastHit2D Physics2D::raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask) {
    auto all = raycastAll(origin, direction, distance, mask);
    return all.empty() ? RaycastHit2D{} : all.front();
}

RaycastHit2D Physics2D::linecast(Vec2 start, Vec2 end, uint32_t mask) {
    // With start equal to end the length is 0, and raycastAll returns no hits.
    return raycast(start, end - start, (end - start).length(), mask);
}

void Physics2D::setDebugDraw(bool on) {
    World* w = W();
    if (!w) return;
    w->debugDraw = on;
}
bool Physics2D::debugDraw() { return W() && W()->debugDraw; }

size_t Physics2D::bodyCount() const { return world_->bodies.size(); }
size_t Physics2D::contactPairCount() const { return world_->pairs.size(); }

// The order matters: sync records the starting poses that writeBack compares with after the step.
// The two numbers are Box2D's velocity and position iterations.
void Physics2D::fixedStep(float dt) {
    World& w = *world_;
    w.sync();
    w.b2.Step(dt, 8, 3);
    w.writeBack();
}

// Belongs after each fixedStep, since it uses up the contacts and impacts recorded while stepping.
void Physics2D::afterFixedStep() { world_->updateContacts(); }

void Physics2D::sceneUnloading(Scene&) {}

void Physics2D::drawShapes(PhysicsDebugDraw& out) const {
    for (Collider2D* c : world_->colliders) {
        Color col = c->isTrigger() ? Color{0.9f, 0.8f, 0.2f, 1} : Color{0.3f, 0.9f, 0.4f, 1};
        for (b2Fixture* f : b2of(c->fixtures())) {
            // Shape points are stored in the body's frame, and this transform takes them into the
            // world.
            const b2Transform& xf = f->GetBody()->GetTransform();
            const b2Shape* s = f->GetShape();
            if (s->GetType() == b2Shape::e_polygon) {
                auto* p = static_cast<const b2PolygonShape*>(s);
                for (int i = 0; i < p->m_count; ++i)
                    out.segment(fromB2(b2Mul(xf, p->m_vertices[i])),
                                fromB2(b2Mul(xf, p->m_vertices[(i + 1) % p->m_count])), col);
            } else if (s->GetType() == b2Shape::e_circle) {
                auto* p = static_cast<const b2CircleShape*>(s);
                Vec2 ctr = fromB2(b2Mul(xf, p->m_p));
                const int n = 16;
                // The circle is drawn as 16 straight segments of 22.5 degrees each.
                for (int i = 0; i < n; ++i) {
                    float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(n),
                          a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
                    out.segment(ctr + Vec2{std::cos(a0), std::sin(a0)} * p->m_radius,
                                ctr + Vec2{std::cos(a1), std::sin(a1)} * p->m_radius, col);
                }
            } else if (s->GetType() == b2Shape::e_edge) {
                auto* p = static_cast<const b2EdgeShape*>(s);
                out.segment(fromB2(b2Mul(xf, p->m_vertex1)), fromB2(b2Mul(xf, p->m_vertex2)), col);
            } else if (s->GetType() == b2Shape::e_chain) {
                auto* p = static_cast<const b2ChainShape*>(s);
                // No wrap-around here, unlike for polygons: an open chain must stay open, and
                // Box2D stores a closed loop with its first point repeated at the end.
                for (int i = 0; i + 1 < p->m_count; ++i)
                    out.segment(fromB2(b2Mul(xf, p->m_vertices[i])), fromB2(b2Mul(xf, p->m_vertices[i + 1])), col);
            }
        }
    }
}

}  // namespace dt
