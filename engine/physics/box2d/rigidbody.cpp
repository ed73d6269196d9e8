/*
 * Ties a Rigidbody2D component to a Box2D body that lives from onEnable() to onDisable().
 * createBody() copies the fields into the body and takes over colliders below it; destroyBody()
 * saves the velocities and lets go of the colliders. Numeric setters pass their input through
 * holdable(), which clamps or refuses what the simulation cannot hold. Box2D recomputes mass from
 * the fixtures on several occasions, so changes to shapes, type or mass settings end in
 * updateMass(), which puts the component's own mass and centre back.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/box2d/world.h"

namespace dt {
using namespace physics_detail;

DT_DEFINE_COMPONENT(Rigidbody2D)

namespace {
b2BodyType b2Type(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}
}  // namespace

void Rigidbody2D::describe(TypeBuilder<Rigidbody2D>& b) {
    // The velocity fields hold start values. They feed createBody() and stand in while there is no
    // body; the live velocities are in Box2D.
    b.field("bodyType", &Rigidbody2D::type_)
        .field("simulated", &Rigidbody2D::simulated_)
        .field("mass", &Rigidbody2D::mass_)
        .within(kMaxPhysicsValue)
        .field("useAutoMass", &Rigidbody2D::autoMass_)
        .field("useCustomCenterOfMass", &Rigidbody2D::customCenter_)
        .field("centerOfMass", &Rigidbody2D::center_)
        .within(kMaxCoordinate)
        .field("gravityScale", &Rigidbody2D::gravityScale_)
        .within(kMaxPhysicsValue)
        .field("drag", &Rigidbody2D::drag_)
        .within(kMaxPhysicsValue)
        .field("angularDrag", &Rigidbody2D::angularDrag_)
        .within(kMaxPhysicsValue)
        .field("freezeRotation", &Rigidbody2D::freezeRotation_)
        .field("velocity", &Rigidbody2D::startVelocity_)
        .within(kMaxPhysicsValue)
        .field("angularVelocity", &Rigidbody2D::startAngularVelocity_)
        .within(kMaxPhysicsValue);
}

// Tells whether v may be used, clamping it in place when it is finite but too large. With a max of
// 1000, (1500, 20) becomes (1000, 20) and the result is true. NaN or infinity gives false and
// leaves v untouched.
bool Rigidbody2D::holdable(Vec2& v, float max, const char* what) {
    const bool finite = std::isfinite(v.x) && std::isfinite(v.y);
    const bool within = finite && std::fabs(v.x) <= max && std::fabs(v.y) <= max;
    if (within) return true;
    if (!warnedValue_) {
        // One error per component, whatever the kind of value, so that code setting a bad value in
        // a loop does not flood the log.
        warnedValue_ = true;
        std::ostringstream s;
        s << "Rigidbody2D on \"" << detail::objectPath(gameObject()) << "\": " << what << " (" << v.x << ", " << v.y
          << ") " << (finite ? "is beyond ±" : "is not finite; ignored");
        if (finite) s << max << "; clamped";
        Log::error(s.str());
    }
    if (!finite) return false;
    v = {std::clamp(v.x, -max, max), std::clamp(v.y, -max, max)};
    return true;
}

bool Rigidbody2D::holdable(float& v, float max, const char* what) {
    // The zero in y is within bounds, so the outcome rests on v alone.
    Vec2 both{v, 0};
    if (!holdable(both, max, what)) return false;
    v = both.x;
    return true;
}

Rigidbody2D::Rigidbody2D() = default;

Rigidbody2D::~Rigidbody2D() {
    if (body_) destroyBody();
}

void Rigidbody2D::awake() {}

void Rigidbody2D::onEnable() { createBody(); }

void Rigidbody2D::onDisable() { destroyBody(); }

// Does nothing when a body exists. The body must be in body_ before colliders are moved over,
// because their buildFixtures() creates fixtures on it.
void Rigidbody2D::createBody() {
    World* w = currentWorld();
    if (!w || body_) return;
    Pose p = poseOf(*gameObject());
    // An object moved out of the world's bounds by code, or a velocity saved from a body that
    // went wild, never reaches the simulation as it is.
    if (!holdable(p.position, kMaxCoordinate, "position")) p.position = {};
    if (!std::isfinite(p.angle)) p.angle = 0;
    if (!holdable(startVelocity_, kMaxPhysicsValue, "velocity")) startVelocity_ = {};
    if (!holdable(startAngularVelocity_, kMaxPhysicsValue, "angular velocity")) startAngularVelocity_ = 0;
    b2BodyDef def;
    def.type = b2Type(type_);
    def.position = toB2(p.position);
    def.angle = p.angle;
    def.linearVelocity = toB2(startVelocity_);
    def.angularVelocity = startAngularVelocity_ * kDeg2Rad;
    def.linearDamping = drag_;
    def.angularDamping = angularDrag_;
    def.gravityScale = gravityScale_;
    def.fixedRotation = freezeRotation_;
    def.enabled = simulated_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = handleOf(w->b2.CreateBody(&def));
    // Notes the transform state the body was made from. setPosition() and setRotation() do the
    // same, so their own writes do not look like a move made from outside.
    syncedVersion_ = transform().chainVersion();
    Vec3 s = transform().lossyScale();
    lastScaleX_ = s.x;
    lastScaleY_ = s.y;
    w->bodies.push_back(this);
    // Colliders below that now have this as their nearest body move over to it.
    for (Collider2D* c : gameObject()->getComponentsInChildren<Collider2D>())
        if (c->inWorld_ && c->body_ != this && nearestBody(c->gameObject()) == this) {
            // attach() looks up the nearest body again and finds this one. The collider stays in
            // the world, so false leaves its pairs alone.
            c->detach(false);
            c->attach();
        }
    // Needed for a body without colliders too, whose mass would otherwise not come from the mass
    // field.
    updateMass();
}

// Without a world the Box2D body is already gone and only the handle is cleared.
void Rigidbody2D::destroyBody() {
    World* w = currentWorld();
    if (!body_ || !w) {
        body_ = nullptr;
        return;
    }
    // Saved so that a component enabled again carries on at the speed it had.
    startVelocity_ = fromB2(b2of(body_)->GetLinearVelocity());
    startAngularVelocity_ = b2of(body_)->GetAngularVelocity() * kRad2Deg;
    // Colliders that stay in the world join the next body above, or a static body of their own,
    // once this body is gone; the others end their contacts now.
    std::vector<Weak<Collider2D>> list(colliders_.begin(), colliders_.end());
    // The list is a copy because detach() erases from colliders_, and it is weak because handlers
    // run while pairs end may destroy colliders further on.
    std::vector<bool> leaving;
    for (auto& handle : list) {
        Collider2D* c = handle.get();
        // Decided before detach() and remembered for the loop at the end. A collider that is
        // already gone counts as leaving.
        leaving.push_back(!c || goingAway(c));
        // An earlier handler may have moved this collider to another body, which then owns it.
        if (c && c->body_ == this) c->detach(leaving.back());
    }
    colliders_.clear();
    w->b2.DestroyBody(b2of(body_));  // joints on it say goodbye
    body_ = nullptr;
    std::erase(w->bodies, this);
    // Runs after body_ is cleared, so colliders that stay find their next home without this body.
    // One that a handler attached in the meantime is skipped.
    for (size_t i = 0; i < list.size(); ++i)
        if (Collider2D* c = list[i].get(); c && !leaving[i] && !c->inWorld_) c->attach();
}

// Rebuilds the mass data from the fixtures, then applies the explicit mass, the custom centre and
// frozen rotation. Call it after a change to any of these; it does nothing for bodies that are not
// dynamic.
void Rigidbody2D::updateMass() {
    if (!body_ || b2of(body_)->GetType() != b2_dynamicBody) return;
    b2of(body_)->ResetMassData();
    b2MassData md;
    b2of(body_)->GetMassData(&md);
    // Box2D gives inertia about the body origin, but scaling it and moving the centre need it
    // about the centre of mass. Mass 2, centre (3, 0) and inertia 20 leave 20 - 2 * 9 = 2. It is
    // shifted back to the origin at the end, with the final mass and centre.
    float iCenter = md.I - md.mass * b2Dot(md.center, md.center);
    if (!autoMass_) {
        float m = std::max(mass_, 1e-4f);
        // Inertia grows with mass for the same shape: going from 2 to 6 kg turns 2 into 6. Without
        // shape mass there is no ratio to take, so it becomes 0.
        if (md.mass > 0)
            iCenter *= m / md.mass;
        else
            iCenter = 0;
        md.mass = m;
    }
    if (customCenter_) {
        // The field is in object units while the body frame has no scale, so the scale is applied
        // here and divided out again in centerOfMass().
        Vec3 s = transform().lossyScale();
        md.center = b2Vec2(center_.x * s.x, center_.y * s.y);
    }
    // Without shapes there is nothing to turn: no rotational inertia (the body keeps its angle).
    md.I = freezeRotation_ || !(iCenter > 1e-7f) ? 0 : iCenter + md.mass * b2Dot(md.center, md.center);
    b2of(body_)->SetMassData(&md);
}

void Rigidbody2D::setBodyType(RigidbodyType2D t) {
    if (t == type_) return;
    type_ = t;
    if (!body_) return;
    b2of(body_)->SetType(b2Type(t));
    // SetType resets the mass data from the densities, so an explicit mass has to be applied
    // again.
    updateMass();
    if (t != RigidbodyType2D::Static) b2of(body_)->SetAwake(true);
}

void Rigidbody2D::setSimulated(bool on) {
    if (on == simulated_) return;
    simulated_ = on;
    if (!body_) return;
    if (!on)
        if (World* w = currentWorld())
            for (Collider2D* c : colliders_) w->endPairsOf(c, quietTeardown(this));
    // Pairs are ended while the body is still enabled. body_ is tested once more because a handler
    // run by that may have destroyed it.
    if (body_) b2of(body_)->SetEnabled(on);
}

float Rigidbody2D::mass() const {
    // Box2D reports a mass of 0 for static and kinematic bodies, so those answer with the field.
    if (autoMass_ && body_ && b2of(body_)->GetType() == b2_dynamicBody) return b2of(body_)->GetMass();
    return mass_;
}

void Rigidbody2D::setMass(float kg) {
    if (!holdable(kg, kMaxPhysicsValue, "mass")) return;
    // The floor of 1e-4 kg keeps a dynamic body from having no mass. Automatic mass is switched
    // off, or the shapes would override the value.
    mass_ = std::max(kg, 1e-4f);
    autoMass_ = false;
    updateMass();
    wakeUp();
}

void Rigidbody2D::setUseAutoMass(bool on) {
    autoMass_ = on;
    // The density depends on the mode, so it is rewritten in the fixtures. SetDensity does not
    // touch the body's mass, which is why updateMass() follows.
    for (Collider2D* c : colliders_)
        for (b2Fixture* f : b2of(c->fixtures_)) f->SetDensity(c->autoMassDensity());
    updateMass();
}

Vec2 Rigidbody2D::centerOfMass() const {
    if (customCenter_ || !body_) return center_;
    b2Vec2 c = b2of(body_)->GetLocalCenter();
    Vec3 s = transform().lossyScale();
    // A local centre of 3 at a scale of 2 reads as 1.5. An axis scaled to 0 gives 0 instead of a
    // division by zero.
    return {s.x != 0 ? c.x / s.x : 0, s.y != 0 ? c.y / s.y : 0};
}

void Rigidbody2D::setCenterOfMass(Vec2 local) {
    if (!holdable(local, kMaxCoordinate, "centre of mass")) return;
    center_ = local;
    customCenter_ = true;
    updateMass();
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
    if (body_) return fromB2(b2of(body_)->GetWorldCenter());
    return transform().transformPoint(Vec3(center_)).xy();
}

float Rigidbody2D::inertia() const {
    if (!body_) return 0;
    const b2Body* b = b2of(body_);
    // About the centre of mass, not the body origin that GetInertia() refers to.
    return b->GetInertia() - b->GetMass() * b2Dot(b->GetLocalCenter(), b->GetLocalCenter());
}

void Rigidbody2D::setGravityScale(float s) {
    if (!holdable(s, kMaxPhysicsValue, "gravity scale")) return;
    gravityScale_ = s;
    if (body_) {
        b2of(body_)->SetGravityScale(s);
        // A sleeping body would hang where it is until something touched it.
        b2of(body_)->SetAwake(b2of(body_)->GetType() != b2_staticBody);
    }
}

Vec2 Rigidbody2D::velocity() const { return body_ ? fromB2(b2of(body_)->GetLinearVelocity()) : startVelocity_; }

void Rigidbody2D::setVelocity(Vec2 v) {
    if (!holdable(v, kMaxPhysicsValue, "velocity")) return;
    if (body_)
        b2of(body_)->SetLinearVelocity(toB2(v));
    else
        startVelocity_ = v;
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? b2of(body_)->GetAngularVelocity() * kRad2Deg : startAngularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float dps) {
    // The bound applies to degrees per second, before the conversion to radians.
    if (!holdable(dps, kMaxPhysicsValue, "angular velocity")) return;
    if (body_)
        b2of(body_)->SetAngularVelocity(dps * kDeg2Rad);
    else
        startAngularVelocity_ = dps;
}

void Rigidbody2D::setDrag(float d) {
    if (!holdable(d, kMaxPhysicsValue, "drag")) return;
    drag_ = std::max(0.0f, d);
    if (body_) b2of(body_)->SetLinearDamping(drag_);
}

void Rigidbody2D::setAngularDrag(float d) {
    if (!holdable(d, kMaxPhysicsValue, "angular drag")) return;
    angularDrag_ = std::max(0.0f, d);
    if (body_) b2of(body_)->SetAngularDamping(angularDrag_);
}

void Rigidbody2D::setFreezeRotation(bool on) {
    freezeRotation_ = on;
    if (!body_) return;
    b2of(body_)->SetFixedRotation(on);
    // SetFixedRotation resets the mass data too, so mass and centre have to be restored.
    updateMass();
}

// An impulse changes the velocity at once: 6 on a 2 kg body adds 3 m/s. A force works over the
// next step, so 6 N for 0.02 s adds 0.06 m/s. Without a body the call is dropped, not stored.
void Rigidbody2D::addForce(Vec2 f, ForceMode2D mode) {
    if (!body_ || !holdable(f, kMaxPhysicsValue, "force")) return;
    if (mode == ForceMode2D::Impulse)
        b2of(body_)->ApplyLinearImpulseToCenter(toB2(f), true);
    else
        b2of(body_)->ApplyForceToCenter(toB2(f), true);
}

void Rigidbody2D::addRelativeForce(Vec2 local, ForceMode2D mode) {
    if (!body_) return;
    // Only the direction is turned: at 90 degrees, local (1, 0) pushes along (0, 1). The range
    // check happens in addForce(), on the turned vector.
    addForce(fromB2(b2of(body_)->GetWorldVector(toB2(local))), mode);
}

void Rigidbody2D::addForceAtPosition(Vec2 f, Vec2 p, ForceMode2D mode) {
    if (!body_ || !holdable(f, kMaxPhysicsValue, "force") || !holdable(p, kMaxCoordinate, "force position")) return;
    if (mode == ForceMode2D::Impulse)
        b2of(body_)->ApplyLinearImpulse(toB2(f), toB2(p), true);
    else
        b2of(body_)->ApplyForce(toB2(f), toB2(p), true);
}

void Rigidbody2D::addTorque(float t, ForceMode2D mode) {
    if (!body_ || !holdable(t, kMaxPhysicsValue, "torque")) return;
    if (mode == ForceMode2D::Impulse)
        b2of(body_)->ApplyAngularImpulse(t, true);
    else
        b2of(body_)->ApplyTorque(t, true);
}

bool Rigidbody2D::isAwake() const { return body_ && b2of(body_)->IsAwake(); }
void Rigidbody2D::sleep() {
    if (body_) b2of(body_)->SetAwake(false);
}
void Rigidbody2D::wakeUp() {
    if (body_ && b2of(body_)->GetType() != b2_staticBody) b2of(body_)->SetAwake(true);
}

Vec2 Rigidbody2D::position() const { return body_ ? fromB2(b2of(body_)->GetPosition()) : transform().position().xy(); }

void Rigidbody2D::setPosition(Vec2 p) {
    if (!holdable(p, kMaxCoordinate, "position")) return;
    Transform& t = transform();
    // The physics is flat, so the object's depth is kept.
    t.setPosition({p.x, p.y, t.position().z});
    if (!body_) return;
    // A jump, not a motion: nothing in between is hit. SetTransform does not wake the body, hence
    // wakeUp() after it.
    b2of(body_)->SetTransform(toB2(p), b2of(body_)->GetAngle());
    wakeUp();
    syncedVersion_ = t.chainVersion();
}

float Rigidbody2D::rotation() const {
    // The body's angle is not wrapped, so after two full turns it reads 720. Without a body the
    // angle comes from the transform.
    return body_ ? b2of(body_)->GetAngle() * kRad2Deg : poseOf(*gameObject()).angle * kRad2Deg;
}

void Rigidbody2D::setRotation(float degrees) {
    // Any finite angle is within this bound, so the call just keeps out NaN and infinity.
    if (!holdable(degrees, std::numeric_limits<float>::max(), "rotation")) return;
    Transform& t = transform();
    // Replaces the whole rotation by one about z, dropping any tilt. The body keeps 450 degrees as
    // 450, while the transform shows the same pose as 90.
    t.setRotation(Quat::axisAngle({0, 0, 1}, degrees));
    if (!body_) return;
    b2of(body_)->SetTransform(b2of(body_)->GetPosition(), degrees * kDeg2Rad);
    wakeUp();
    syncedVersion_ = t.chainVersion();
}

}  // namespace dt
