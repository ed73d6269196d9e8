// 2D physics: rigid bodies, colliders, contacts, layer filtering and queries.
//
// Physics2D is the engine module that owns the simulation world. It steps at the engine's fixed
// step (0.02 s) and keeps scene objects and bodies in step:
//   before each step  a body whose object (or an ancestor) was moved, turned or scaled by code or
//                     a tween since the last step is teleported to the object's pose (kinematic
//                     and static bodies follow their objects this way, a body under a moving
//                     parent follows the parent); colliders whose pose or scale relative to their
//                     body changed are rebuilt;
//   after each step   every body the step moved writes its pose to its object (parents before
//                     children; the object keeps its z, its rotation becomes a turn about z).
//
// Contacts found during a step are buffered and delivered after it, as messages by method name,
// to the collider's object and, when different, to its body's object:
//   "OnTriggerEnter2D" / "OnTriggerStay2D" / "OnTriggerExit2D"       argument: Collider2D* (the other)
//   "OnCollisionEnter2D" / "OnCollisionStay2D" / "OnCollisionExit2D" argument: Collision2D
// A pair is a trigger pair when either collider is a trigger. Enter comes in the step a pair
// starts touching, Stay in every later step it still touches, Exit in the step it stops. A pair
// of colliders counts once however many pieces their shapes have. Trigger overlaps between two
// non-dynamic bodies are found too, as long as one of them is a kinematic Rigidbody2D.
// Disabling or destroying a collider (or its object, or turning its body's simulation off) ends
// each of its pairs at once with one Exit to both sides; the other side receives the collider
// that is going, still alive during that call. Nothing is sent while a scene is torn down.
// Only the contacts of listened colliders are tracked: those whose object, or whose body's
// object, has a component answering one of the six messages. A listener that comes hears its
// collider's pairs from the next step on (added by a handler, also the messages of the running
// dispatch still to be sent): a pair beginning in that step with Enter, one already touching
// with Stay (an overlap of two non-dynamic bodies, which the layer tests itself, with Enter),
// each then with Exit when it ends. So every Enter a listener hears is followed by its Exit,
// unless the listener goes first. A listener that goes hears nothing more; a pair no one listens
// to any more is dropped at the next step without a message, so a listener coming later never
// hears the Exit of a contact that ended before it came.
// Handlers may change body types, create, disable or destroy bodies and colliders (use destroy(),
// not destroyImmediate, on the object whose message is running).
//
// Pointers passed in messages and returned by queries are valid only within the current call.
// Units: metres, seconds, kilograms, degrees (angles and angular speeds). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/loader.h"
#include "engine/core/math.h"
#include "engine/core/type_builder.h"
#include "engine/physics/debug_draw.h"

namespace dt {

class Collider2D;
class Joint2D;
class Rigidbody2D;

namespace physics_detail {
struct World;
// The simulation's body and shape: opaque handles outside the backend under box2d/.
struct SimBody;
struct SimFixture;
}  // namespace physics_detail

inline constexpr uint32_t kAllLayers = 0xffffffffu;

// What the simulation is given. Lengths (positions, offsets, shape points, sizes, radii,
// anchors) are within +-kMaxCoordinate metres (engine/core/loader.h), every other number
// (masses, densities, speeds in m/s and degrees/s, damping, friction, bounciness, forces) within
// +-kMaxPhysicsValue. A scene file that gives more has that object left out at load; a value
// made at run time beyond them (or not finite) is clamped (or the call ignored) with a log line,
// and never reaches the simulation.
inline constexpr float kMaxPhysicsValue = 1e6f;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

struct ContactPoint2D {
    Vec2 point;   // world
    Vec2 normal;  // from the receiving collider towards the other
    float separation = 0;
};

// The argument of the collision messages, as seen by the receiving side.
struct Collision2D {
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // the receiver's own collider
    Rigidbody2D* rigidbody = nullptr;     // the other collider's body, or null
    GameObject* gameObject = nullptr;     // the other collider's object
    // Velocity of the receiver's body relative to the other's, in m/s. For Enter it is taken at
    // the moment of impact, before the step resolved it.
    Vec2 relativeVelocity;
    std::vector<ContactPoint2D> contacts;  // empty for Exit
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;  // null: no hit
    Vec2 point;
    Vec2 normal;
    float distance = 0;  // from the origin, metres
    float fraction = 0;  // of the cast's length
    explicit operator bool() const { return collider != nullptr; }
};

// The simulation module. Add one per Engine: engine.addModule(std::make_unique<Physics2D>()).
// The static functions act on the current engine's module; without one they do nothing and
// queries find nothing.
class Physics2D : public EngineModule {
public:
    Physics2D();
    ~Physics2D() override;
    static Physics2D* current();

    // Default (0, -9.81).
    static Vec2 gravity();
    static void setGravity(Vec2 g);

    // The layer collision matrix: every pair collides unless switched off. Takes effect at once:
    // pairs now ignored end (Exit) at the next step, pairs now allowed may start.
    static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool getIgnoreLayerCollision(int layerA, int layerB);
    // Ignores contacts between two colliders (whatever their layers) until switched back.
    static void ignoreCollision(Collider2D* a, Collider2D* b, bool ignore = true);
    static bool getIgnoreCollision(Collider2D* a, Collider2D* b);

    // Queries see triggers too, and every collider on a layer of the mask. Each first moves
    // bodies to their objects' poses. Results come in a fixed order: point and box queries by
    // the colliders' world z (ascending), then creation order; casts by distance, then creation.
    // The ...All forms with an `out` vector fill it (cleared first) instead of returning a new
    // one, so that a caller keeping the vector allocates nothing once it has grown.
    static Collider2D* overlapPoint(Vec2 point, uint32_t layerMask = kAllLayers);
    static std::vector<Collider2D*> overlapPointAll(Vec2 point, uint32_t layerMask = kAllLayers);
    static void overlapPointAll(Vec2 point, uint32_t layerMask, std::vector<Collider2D*>& out);
    // A box of full size `size` centred on `center`, turned by `angle` degrees.
    static Collider2D* overlapBox(Vec2 center, Vec2 size, float angle, uint32_t layerMask = kAllLayers);
    static std::vector<Collider2D*> overlapBoxAll(Vec2 center, Vec2 size, float angle, uint32_t layerMask = kAllLayers);
    static void overlapBoxAll(Vec2 center, Vec2 size, float angle, uint32_t layerMask, std::vector<Collider2D*>& out);
    // A ray from origin along direction (need not be unit) for up to `distance` metres. A ray
    // starting inside a shape does not hit that shape.
    static RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance = std::numeric_limits<float>::infinity(),
                                uint32_t layerMask = kAllLayers);
    static std::vector<RaycastHit2D> raycastAll(Vec2 origin, Vec2 direction,
                                                float distance = std::numeric_limits<float>::infinity(),
                                                uint32_t layerMask = kAllLayers);
    static RaycastHit2D linecast(Vec2 start, Vec2 end, uint32_t layerMask = kAllLayers);

    // Moves bodies to their objects' poses now (the step does this by itself).
    static void syncTransforms();

    // Whether the outlines of every collider are to be shown (off by default). The physics layer
    // only keeps the switch; whoever shows them asks it and calls drawShapes (the game's runtime
    // hands them to the render module's debug lines, see engine/physics/debug_draw.h).
    static void setDebugDraw(bool on);
    static bool debugDraw();
    // Hands each outline segment of every collider to `out` (world points; solid green,
    // triggers yellow), whether or not the switch is on.
    void drawShapes(PhysicsDebugDraw& out) const;

    // Counts for tests and dumps.
    size_t bodyCount() const;
    size_t contactPairCount() const;

    void fixedStep(float dt) override;
    void afterFixedStep() override;
    void sceneUnloading(Scene& scene) override;

    physics_detail::World& world() { return *world_; }

private:
    std::unique_ptr<physics_detail::World> world_;
};

// A body on its object. Fields a scene file may set: "bodyType" ("Dynamic", "Kinematic",
// "Static"), "simulated", "mass", "useAutoMass", "centerOfMass" (with "useCustomCenterOfMass"),
// "gravityScale", "drag", "angularDrag", "freezeRotation", "velocity", "angularVelocity".
// Mass: by default `mass` is the body's mass whatever its colliders' density; with useAutoMass it
// comes from the colliders' area times density.
class Rigidbody2D : public Component {
    DT_COMPONENT(Rigidbody2D, Component)
public:
    static void describe(TypeBuilder<Rigidbody2D>& b);
    Rigidbody2D();
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return type_; }
    void setBodyType(RigidbodyType2D t);
    bool isKinematic() const { return type_ == RigidbodyType2D::Kinematic; }
    // true: Kinematic; false: Dynamic.
    void setKinematic(bool on) { setBodyType(on ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

    // An unsimulated body takes no part in the world: no contacts, no queries, no motion.
    bool simulated() const { return simulated_; }
    void setSimulated(bool on);

    float mass() const;
    void setMass(float kg);
    bool useAutoMass() const { return autoMass_; }
    void setUseAutoMass(bool on);
    // In the object's space (with its scale). Setting it keeps it across shape changes.
    Vec2 centerOfMass() const;
    void setCenterOfMass(Vec2 local);
    Vec2 worldCenterOfMass() const;
    // kg m^2 about the centre of mass.
    float inertia() const;

    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float s);
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    // Degrees per second, counter-clockwise positive.
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    // Linear and angular damping.
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool on);

    // Force: applied over the coming step (call each step for a continuous force).
    // Impulse: changes the velocity at once (N s).
    void addForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    // A force given in the body's own frame (turned with it).
    void addRelativeForce(Vec2 localForce, ForceMode2D mode = ForceMode2D::Force);
    void addForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
    // N m, counter-clockwise positive; Impulse: N m s.
    void addTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    bool isAwake() const;
    bool isSleeping() const { return !isAwake(); }
    void sleep();
    void wakeUp();

    // World pose of the body. Setting them teleports body and object at once.
    Vec2 position() const;
    void setPosition(Vec2 p);
    float rotation() const;  // degrees
    void setRotation(float degrees);

    // Enabled colliders attached to this body, in attachment order.
    const std::vector<Collider2D*>& attachedColliders() const { return colliders_; }

    // Internal: the simulation body, or null.
    physics_detail::SimBody* simBody() const { return body_; }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class Collider2D;
    friend struct physics_detail::World;
    void createBody();
    void destroyBody();
    void updateMass();
    // A value made at run time, on its way to the simulation: false (the caller drops it) when
    // it is not finite, else clamped into [-max, max]; the first bad value is logged.
    bool holdable(float& v, float max, const char* what);
    bool holdable(Vec2& v, float max, const char* what);
    void applySettings();

    physics_detail::SimBody* body_ = nullptr;
    std::vector<Collider2D*> colliders_;
    uint64_t syncedVersion_ = ~0ull;
    float lastScaleX_ = 1, lastScaleY_ = 1;
    float fromX_ = 0, fromY_ = 0, fromAngle_ = 0;  // pose at the start of the running step

    RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
    bool simulated_ = true;
    float mass_ = 1;
    bool autoMass_ = false;
    bool customCenter_ = false;
    Vec2 center_;
    float gravityScale_ = 1;
    float drag_ = 0, angularDrag_ = 0.05f;
    bool freezeRotation_ = false;
    Vec2 startVelocity_;
    float startAngularVelocity_ = 0;
    bool warnedValue_ = false;  // a bad value was logged once for this body
};

// A shape on an object. It joins the nearest Rigidbody2D on its object or an ancestor, or else a
// static body of its own that follows its object. The shape is given in the object's space: the
// object's scale (a negative one mirrors) and its pose relative to the body are baked in, and
// rebuilt when they change. Fields: "isTrigger", "offset", "density", "friction", "bounciness".
class Collider2D : public Component {
    DT_COMPONENT(Collider2D, Component)
public:
    static void describe(TypeBuilder<Collider2D>& b);
    ~Collider2D() override;

    bool isTrigger() const { return trigger_; }
    void setTrigger(bool on);
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 o);
    float density() const { return density_; }
    void setDensity(float d);
    float friction() const { return friction_; }
    void setFriction(float f);
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);

    // The body it is attached to, or null (own static body, or not in the world).
    Rigidbody2D* attachedRigidbody() const;
    // Whether the world point lies inside the shape (false while not in the world).
    bool overlapPoint(Vec2 worldPoint) const;
    // World box around the shape; zero-sized at the object's position while not in the world.
    Rect bounds() const;

    // Rebuilds the shape from the current fields (subclass setters call it).
    void rebuild();

    // Internal: the simulation shapes it is built from, one per convex piece (none while not in the
    // world or when the outline is degenerate).
    const std::vector<physics_detail::SimFixture*>& fixtures() const { return fixtures_; }

    // Shape outline in the object's own space, before `offset`: each entry is one piece.
    struct Piece {
        enum Kind { Polygon, Circle, Segments, Loop, OneSidedLine, OneSidedLoop } kind = Polygon;
        std::vector<Vec2> points;  // Circle: the centre
        float radius = 0;          // Circle only
    };
    // Pieces kept from one build to the next, so that rebuilding a shape (a collider whose scale
    // or pose changes every frame) allocates nothing once the buffers have grown.
    struct Pieces {
        std::vector<Piece> items;
        size_t count = 0;
        // A new piece of that kind, with no points.
        Piece& add(Piece::Kind kind, float radius = 0) {
            if (count == items.size()) items.emplace_back();
            Piece& p = items[count++];
            p.kind = kind;
            p.radius = radius;
            p.points.clear();
            return p;
        }
    };

protected:
    Collider2D() = default;
    void onEnable() override;
    void onDisable() override;

    virtual void pieces(Pieces& out) const = 0;

private:
    friend class Rigidbody2D;
    friend struct physics_detail::World;
    void attach();
    void detach(bool endPairs);
    void buildFixtures();
    void destroyFixtures();
    uint64_t relativeVersion() const;
    float autoMassDensity() const;

    physics_detail::SimBody* ownBody_ = nullptr;  // static body when no Rigidbody2D is above
    Rigidbody2D* body_ = nullptr;
    std::vector<physics_detail::SimFixture*> fixtures_;
    uint64_t syncedVersion_ = ~0ull;
    Vec3 builtScale_{1, 1, 1};
    int layer_ = 0;
    bool inWorld_ = false;
    uint8_t mask_ = 0;  // contact messages its objects answer, as of maskVersion_ and maskBody_
    uint64_t maskVersion_ = 0;
    const Rigidbody2D* maskBody_ = nullptr;
    uint32_t pairs_ = 0;       // contact pairs on file with this collider
    bool listened_ = false;    // in the world's list of listened colliders
    bool warnedPose_ = false;  // a pose beyond what the simulation holds was logged

    bool trigger_ = false;
    Vec2 offset_;
    float density_ = 1, friction_ = 0.4f, bounciness_ = 0;
};

class BoxCollider2D : public Collider2D {
    DT_COMPONENT(BoxCollider2D, Collider2D)
public:
    static void describe(TypeBuilder<BoxCollider2D>& b);
    Vec2 size() const { return size_; }
    void setSize(Vec2 s);

protected:
    void pieces(Pieces& out) const override;

private:
    Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
    DT_COMPONENT(CircleCollider2D, Collider2D)
public:
    static void describe(TypeBuilder<CircleCollider2D>& b);
    // Scaled by the larger of the object's |scale x| and |scale y|.
    float radius() const { return radius_; }
    void setRadius(float r);

protected:
    void pieces(Pieces& out) const override;

private:
    float radius_ = 0.5f;
};

// A closed outline ("points"), convex or not; outlines with more than 8 points or a concave one
// are split into convex pieces. Self-crossing outlines are not supported (pieces may be missing).
class PolygonCollider2D : public Collider2D {
    DT_COMPONENT(PolygonCollider2D, Collider2D)
public:
    static void describe(TypeBuilder<PolygonCollider2D>& b);
    const std::vector<Vec2>& points() const { return points_; }
    void setPoints(std::vector<Vec2> p);

protected:
    void pieces(Pieces& out) const override;

private:
    std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// An open line through "points" (at least two), solid from both sides.
class EdgeCollider2D : public Collider2D {
    DT_COMPONENT(EdgeCollider2D, Collider2D)
public:
    static void describe(TypeBuilder<EdgeCollider2D>& b);
    const std::vector<Vec2>& points() const { return points_; }
    void setPoints(std::vector<Vec2> p);

protected:
    void pieces(Pieces& out) const override;

private:
    std::vector<Vec2> points_{{-0.5f, 0}, {0.5f, 0}};
};

// A line through "points", closed back to the first point when "loop" is set (ground outlines).
// Solid from both sides, or with "oneSided" only from its right (the outside of a
// counter-clockwise loop; above a line drawn right to left): a one-sided line is smooth along its
// joints, so boxes slide over them without catching, and bodies on the other side pass through.
class ChainCollider2D : public Collider2D {
    DT_COMPONENT(ChainCollider2D, Collider2D)
public:
    static void describe(TypeBuilder<ChainCollider2D>& b);
    const std::vector<Vec2>& points() const { return points_; }
    void setPoints(std::vector<Vec2> p);
    bool loop() const { return loop_; }
    void setLoop(bool on);
    bool oneSided() const { return oneSided_; }
    void setOneSided(bool on);

protected:
    void pieces(Pieces& out) const override;

private:
    std::vector<Vec2> points_;
    bool loop_ = false;
    bool oneSided_ = false;
};

// Registers Rigidbody2D, the colliders and the joints with the scene loader.
void registerPhysicsComponents();

}  // namespace dt

DT_ENUM_NAMES(dt::RigidbodyType2D, {{"Dynamic", dt::RigidbodyType2D::Dynamic},
                                    {"Kinematic", dt::RigidbodyType2D::Kinematic},
                                    {"Static", dt::RigidbodyType2D::Static}})
