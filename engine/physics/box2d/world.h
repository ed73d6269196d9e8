// Internal to engine/physics: the Box2D world behind Physics2D, with the bookkeeping that keeps
// bodies, colliders, joints and scene objects in step and turns contacts into messages.
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/physics/joints.h"
#include "engine/physics/physics.h"

namespace dt::physics_detail {

// The opaque handles of the public headers are the Box2D objects themselves: they are only ever
// cast back, never dereferenced as handles.
inline SimBody* handleOf(b2Body* b) { return reinterpret_cast<SimBody*>(b); }
inline b2Body* b2of(SimBody* b) { return reinterpret_cast<b2Body*>(b); }
inline SimFixture* handleOf(b2Fixture* f) { return reinterpret_cast<SimFixture*>(f); }
inline b2Fixture* b2of(SimFixture* f) { return reinterpret_cast<b2Fixture*>(f); }
inline SimJoint* handleOf(b2Joint* j) { return reinterpret_cast<SimJoint*>(j); }
inline b2Joint* b2of(SimJoint* j) { return reinterpret_cast<b2Joint*>(j); }
// A collider's fixtures, as Box2D's: a range over the list that casts each handle as it is read.
struct B2Fixtures {
    struct Iter {
        std::vector<SimFixture*>::const_iterator at;
        b2Fixture* operator*() const { return b2of(*at); }
        Iter& operator++() {
            ++at;
            return *this;
        }
        bool operator!=(const Iter& o) const { return at != o.at; }
    };
    const std::vector<SimFixture*>& list;
    Iter begin() const { return {list.begin()}; }
    Iter end() const { return {list.end()}; }
};
inline B2Fixtures b2of(const std::vector<SimFixture*>& fixtures) { return {fixtures}; }

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

inline Collider2D* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// World pose of an object for the simulation: position and z angle in radians, no scale.
struct Pose {
    Vec2 position;
    float angle = 0;
};
Pose poseOf(const GameObject& g);

// Two colliders by instance id, the smaller first; orders pairs by creation.
struct PairKey {
    uint64_t a = 0, b = 0;
    auto operator<=>(const PairKey&) const = default;
};
struct PairHash {
    size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b); }
};
PairKey keyOf(const Collider2D* x, const Collider2D* y);

struct Impact {
    Vec2 relativeVelocity;               // body of key.a minus body of key.b
    std::vector<ContactPoint2D> points;  // normals from key.a towards key.b
};

struct Pair {
    Weak<Collider2D> a, b;     // a is the collider of key.a
    Collider2D* ra = nullptr;  // the same, raw: a collider ends its pairs before it goes
    Collider2D* rb = nullptr;
    bool trigger = false;
    bool fresh = true;
    uint64_t seen = 0;
    Impact now;                        // this step's contact points and velocity (collisions only)
    std::vector<b2Contact*> contacts;  // this step's touching contacts, until handlers run
    Impact enter;                      // at the moment the pair began
};

// A contact message due: 0 enter, 1 stay, 2 exit.
struct Event {
    PairKey key;
    int kind = 0;
    bool trigger = false;
    Weak<Collider2D> a, b;
    Impact impact;  // exits only: the last contact state
};

struct World final : b2ContactListener, b2ContactFilter, b2DestructionListener {
    World();
    ~World() override;

    b2World b2{b2Vec2(0.0f, -9.81f)};
    b2Body* ground = nullptr;  // static body at the origin: the other side of world-anchored joints

    std::vector<Rigidbody2D*> bodies;    // with a simulation body, in creation order
    std::vector<Collider2D*> colliders;  // in the world
    std::vector<Joint2D*> joints;        // enabled
    std::array<uint32_t, 32> matrix{};   // bit j of row i: layers i and j collide
    std::set<std::pair<uint64_t, uint64_t>> ignored;
    using PairMap = std::unordered_map<PairKey, Pair, PairHash>;
    using ImpactMap = std::unordered_map<PairKey, Impact, PairHash>;
    PairMap pairs;      // messages go out sorted by key
    ImpactMap impacts;  // pairs that began touching in the running step
    // Records of ended pairs and impacts, taken out of their maps with their buffers and reused
    // for new ones, so that contacts starting and ending allocate nothing once these have grown.
    std::vector<PairMap::node_type> pairPool;
    std::vector<ImpactMap::node_type> impactPool;
    // Erases the pair at it (the colliders' counts go down with it); returns the next one.
    PairMap::iterator erasePair(PairMap::iterator it);
    std::vector<Event> changed;  // exits of pairs whose kind flipped this step
    // Every pair that began touching in the running step, answered or not (sorted before use):
    // a pair filed later than it began, because its answerer came later, goes on with Stay.
    std::vector<PairKey> began;
    uint64_t stamp = 0;
    bool debugDraw = false;
    bool shuttingDown = false;
    std::vector<std::pair<int, Rigidbody2D*>> order, deep;  // scratch for the write-back
    std::vector<Event> events;                              // scratch of updateContacts
    // Scratch of deliver, one per nesting level (a handler may end pairs, which delivers again).
    struct Delivery {
        Impact impact;
        Collision2D collision;
    };
    std::vector<std::unique_ptr<Delivery>> deliveries;
    size_t deliveryDepth = 0;
    std::vector<b2Fixture*> queryHits;  // scratch of the overlap queries

    // Before a step or a query: bodies follow moved objects, shapes follow changed scales and
    // relative poses, layers are re-read, pending joints are made.
    void sync();
    // After a step: moving bodies write their poses to their objects, parents before children.
    void writeBack();
    // After a step: works out which pairs began, go on and ended, and sends the messages.
    void updateContacts();
    // Ends every pair of c at once (Exit to both sides unless quiet).
    void endPairsOf(Collider2D* c, bool quiet);
    void refilter(Collider2D* c);
    bool collides(const Collider2D* a, const Collider2D* b) const;

    // b2ContactFilter
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    // b2ContactListener
    void BeginContact(b2Contact* c) override;
    // b2DestructionListener
    void SayGoodbye(b2Joint* j) override;
    void SayGoodbye(b2Fixture*) override {}

    // Contact messages of that kind (trigger or collision) some component of c's object, or of
    // its body's object, answers: bits 0-2 enter/stay/exit.
    uint8_t wants(Collider2D* c, bool trigger);
    // All six: bits 0-2 collision enter/stay/exit, 3-5 trigger enter/stay/exit. Non-zero: c is
    // listened to, and its contacts are tracked.
    uint8_t listenMask(Collider2D* c);

    // Colliders in the world that someone listens to, worked out again when components or the
    // world's colliders changed (stale). Their contacts are the only ones updateContacts reads.
    std::vector<Collider2D*> listened;
    uint64_t listenedVersion = 0;
    bool listenedStale = true;
    void refreshListened();

private:
    // Files the touching pair for this step. A pair nobody answers is filed only when already on
    // file (its answerer may have gone: it still ends with an Exit).
    void mark(Collider2D* a, Collider2D* b, b2Contact* contact);
    // Files the touching contacts of c's shapes (each contact once, also when both sides listen).
    void markContactsOf(Collider2D* c);
    void scanKinematicTriggers();
    // Bits of the six contact messages (collision enter/stay/exit, trigger enter/stay/exit)
    // that some component of g answers, by component type.
    uint8_t messageMask(GameObject* g);
    bool answers(Collider2D* c, int kind, bool trigger);
    std::vector<std::pair<const ComponentType*, uint8_t>> answered;
    void deliver(Event& e);
};

// The running engine's world, or null.
World* currentWorld();
// Nearest Rigidbody2D with a simulation body on g or an ancestor.
Rigidbody2D* nearestBody(GameObject* g);
// True while c is going out of the world (deactivated, disabled or being destroyed).
bool goingAway(const Component* c);
bool quietTeardown(const Component* c);

// Convex pieces of a simple outline (counter-clockwise or not), each at most 8 points.
std::vector<std::vector<Vec2>> convexPieces(const std::vector<Vec2>& outline);

}  // namespace dt::physics_detail
