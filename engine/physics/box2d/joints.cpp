/*
 * Builds Box2D joints from joint components and keeps them tuned. An enabled component enters the
 * world's joint list without a joint. realize() makes one when both ends have simulation bodies:
 * it resolves the anchors, calls the subclass's create() for what is settled at creation, then
 * tune() for what can change later. Setters follow the same split, as changed() runs tune() on the
 * live joint while remake() destroys it and leaves the making to a later realize(). firstMade_
 * marks that a joint has existed, so values measured the first time can be kept.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/physics/box2d/world.h"

namespace dt {

namespace physics_detail {
// An unchecked downcast: T has to be the Box2D class that the same component's create() made.
template <class T> T& b2jointOf(SimJoint& j) { return *static_cast<T*>(b2of(&j)); }

// What realize() hands to create(). Anchors are in world space so that either body can be made
// body A.
struct JointEnds {
    b2Body* own;                  // the body of the joint's object
    b2Body* other;                // the connected body, or the world's ground
    Vec2 ownAnchor, otherAnchor;  // world space
};
}  // namespace physics_detail

using namespace physics_detail;

DT_DEFINE_COMPONENT(Joint2D)
DT_DEFINE_COMPONENT(HingeJoint2D)
DT_DEFINE_COMPONENT(DistanceJoint2D)
DT_DEFINE_COMPONENT(LengthJoint2D)
DT_DEFINE_COMPONENT(SpringJoint2D)
DT_DEFINE_COMPONENT(WheelJoint2D)
DT_DEFINE_COMPONENT(FixedJoint2D)
DT_DEFINE_COMPONENT(TargetJoint2D)

void Joint2D::describe(TypeBuilder<Joint2D>& b) {
    b.field("connectedBody", &Joint2D::connected_)
        .field("anchor", &Joint2D::anchor_)
        .within(kMaxCoordinate)
        .field("connectedAnchor", &Joint2D::connectedAnchor_)
        .within(kMaxCoordinate)
        .field("autoConfigureConnectedAnchor", &Joint2D::autoConnected_)
        .field("enableCollision", &Joint2D::collide_);
}

Joint2D::~Joint2D() { destroyJoint(); }

void Joint2D::awake() {
    // A joint needs a body at its own end, so an object without one is given a Rigidbody2D here.
    if (!getComponent<Rigidbody2D>()) gameObject()->addComponent<Rigidbody2D>();
}

void Joint2D::onEnable() {
    if (World* w = currentWorld()) w->joints.push_back(this);
}

void Joint2D::onDisable() {
    destroyJoint();
    if (World* w = currentWorld()) std::erase(w->joints, this);
}

// Clears the handle even when the world is gone, since the joint went with it. Calling it without
// a joint does nothing.
void Joint2D::destroyJoint() {
    World* w = currentWorld();
    if (joint_ && w) w->b2.DestroyJoint(b2of(joint_));
    joint_ = nullptr;
}

// Drops the handle without DestroyJoint. Box2D frees the joints on a body it destroys, and
// destroying such a joint again would free it twice.
void Joint2D::lost() { joint_ = nullptr; }

Rigidbody2D* Joint2D::body() const { return getComponent<Rigidbody2D>(); }

// Returns true when a joint exists, made now or earlier. A false result changes no link to the
// other body, so the call can be repeated once the bodies are there.
bool Joint2D::realize() {
    if (joint_) return true;
    World* w = currentWorld();
    if (!w || !isActiveAndEnabled()) return false;
    Rigidbody2D* own = body();
    if (!own || !own->simBody()) return false;
    // No connected body means the joint is tied to the world through the ground body, and the
    // connected anchor is then in world coordinates.
    b2Body* other = w->ground;
    const Transform* otherT = nullptr;
    if (!connected_.empty()) {
        Rigidbody2D* cb = connected_.get();
        // A connected body that is set but has no simulation body yet makes the joint wait instead
        // of falling back to the ground. Joining a body to itself is refused, as Box2D requires
        // two different ones.
        if (!cb || !cb->simBody() || cb == own) return false;
        other = b2of(cb->simBody());
        otherT = &cb->transform();
    }
    Vec2 ownWorld = transform().transformPoint(Vec3(anchor_)).xy();
    // Places the other anchor on top of this one, in the connected object's space. With the own
    // anchor at world (5, 2) and an unrotated, unscaled object at (3, 2), it stores (2, 0). Later
    // makings reuse it, so any drift between the bodies is not taken for the wanted pose.
    if (autoConnected_ && !firstMade_)
        connectedAnchor_ = otherT ? otherT->inverseTransformPoint(Vec3(ownWorld)).xy() : ownWorld;
    Vec2 otherWorld = otherT ? otherT->transformPoint(Vec3(connectedAnchor_)).xy() : connectedAnchor_;
    joint_ = create(JointEnds{b2of(own->simBody()), other, ownWorld, otherWorld});
    if (!joint_) return false;
    b2of(joint_)->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    // Set after create(), which still has to see false on the first making to measure angles and
    // lengths.
    firstMade_ = true;
    tune(*joint_);
    return true;
}

// Pushes changed settings into the live joint and wakes both ends, because a sleeping pair would
// not act on a new motor speed or length. Without a joint nothing is lost: realize() tunes from
// the same fields.
void Joint2D::changed() {
    if (!joint_) return;
    tune(*joint_);
    b2of(joint_)->GetBodyA()->SetAwake(true);
    b2of(joint_)->GetBodyB()->SetAwake(true);
}

void Joint2D::remake() {
    if (joint_) {
        // Both bodies are read before the joint is destroyed, because the pointer is invalid
        // afterwards. They are woken so they can move without it.
        b2Body* a = b2of(joint_)->GetBodyA();
        b2Body* b = b2of(joint_)->GetBodyB();
        destroyJoint();
        a->SetAwake(a->GetType() != b2_staticBody);
        b->SetAwake(b->GetType() != b2_staticBody);
    }
}

void Joint2D::setConnectedAnchor(Vec2 a) {
    connectedAnchor_ = a;
    // An anchor given by hand would be overwritten at the first making if the automatic mode
    // stayed on.
    autoConnected_ = false;
    remake();
}
void Joint2D::setAutoConfigureConnectedAnchor(bool on) {
    autoConnected_ = on;
    // Clearing the flag makes the next realize() measure again. Subclasses read the same flag, so
    // a hinge or fixed joint takes a new reference angle as well.
    if (on) firstMade_ = false;
    remake();
}

Vec2 Joint2D::reactionForce() const {
    // Box2D keeps the impulse of the last step and multiplies it by the inverse step time. With a
    // step of 0.02 s, an impulse of 0.5 reads as a force of 25.
    return joint_ ? fromB2(b2of(joint_)->GetReactionForce(1.0f / Engine::kFixedStep)) : Vec2{};
}
float Joint2D::reactionTorque() const {
    return joint_ ? b2of(joint_)->GetReactionTorque(1.0f / Engine::kFixedStep) : 0;
}

namespace {
SimJoint* make(b2World& w, b2JointDef& d) { return handleOf(w.CreateJoint(&d)); }

// Both anchors given in world space; `ownFirst` makes the joint's object body A.
template <class Def> void attach(Def& d, const JointEnds& e, bool ownFirst, bool collide) {
    // Bodies and anchors have to be swapped together, as each anchor is converted into the frame
    // of the body it belongs to.
    b2Body* a = ownFirst ? e.own : e.other;
    b2Body* b = ownFirst ? e.other : e.own;
    d.bodyA = a;
    d.bodyB = b;
    d.localAnchorA = a->GetLocalPoint(toB2(ownFirst ? e.ownAnchor : e.otherAnchor));
    d.localAnchorB = b->GetLocalPoint(toB2(ownFirst ? e.otherAnchor : e.ownAnchor));
    d.collideConnected = collide;
}

// The distance-joint definition the distance and spring joints start from.
b2DistanceJointDef lengthDef(const JointEnds& e, float length, bool collide) {
    b2DistanceJointDef d;
    attach(d, e, true, collide);
    d.length = length;
    return d;
}
}  // namespace

// --- Hinge ------------------------------------------------------------------------------------

void HingeJoint2D::describe(TypeBuilder<HingeJoint2D>& b) {
    b.field("useLimits", &HingeJoint2D::useLimits_)
        .field("limits", &HingeJoint2D::limits_)
        .within(kMaxPhysicsValue)
        .field("useMotor", &HingeJoint2D::useMotor_)
        .field("motor", &HingeJoint2D::motor_)
        .within(kMaxPhysicsValue);
}

SimJoint* HingeJoint2D::create(const JointEnds& e) {
    // The other end is body A here, so Box2D measures own minus other, and the angle starts at 0.
    // An object hinged to the ground at 30 degrees reads 0, and 15 once it has turned to 45. The
    // reference is kept across a remake, so limits still count from the first pose.
    if (!firstMade_) referenceAngle_ = e.own->GetAngle() - e.other->GetAngle();
    b2RevoluteJointDef d;
    attach(d, e, false, enableCollision());
    d.referenceAngle = referenceAngle_;
    return make(*e.other->GetWorld(), d);
}

void HingeJoint2D::tune(SimJoint& j) {
    auto* r = &b2jointOf<b2RevoluteJoint>(j);
    // Box2D needs the lower limit first, so limits entered as 90 and -30 become -30 to 90. Fields
    // are in degrees, the joint works in radians.
    float lo = std::min(limits_.min, limits_.max) * kDeg2Rad, hi = std::max(limits_.min, limits_.max) * kDeg2Rad;
    r->SetLimits(lo, hi);
    r->EnableLimit(useLimits_);
    r->SetMotorSpeed(motor_.motorSpeed * kDeg2Rad);
    r->SetMaxMotorTorque(std::max(0.0f, motor_.maxMotorTorque));
    r->EnableMotor(useMotor_);
}

float HingeJoint2D::jointAngle() const {
    return joint_ ? b2jointOf<b2RevoluteJoint>(*joint_).GetJointAngle() * kRad2Deg : 0;
}
float HingeJoint2D::jointSpeed() const {
    return joint_ ? b2jointOf<b2RevoluteJoint>(*joint_).GetJointSpeed() * kRad2Deg : 0;
}

// --- Distance and spring ------------------------------------------------------------------------

void LengthJoint2D::describe(TypeBuilder<LengthJoint2D>& b) {
    b.field("distance", &LengthJoint2D::distance_)
        .within(kMaxCoordinate)
        .field("autoConfigureDistance", &LengthJoint2D::autoDistance_);
}

void LengthJoint2D::measure(const JointEnds& e) {
    // Takes the distance between the anchors at the first making. After that the stored value
    // rules, even if the bodies have been pulled apart.
    if (autoDistance_ && !firstMade_) distance_ = Vec2::distance(e.ownAnchor, e.otherAnchor);
}

// distance_ may be 0, but Box2D needs some length to have a direction, so the linear slop is the
// least it gets.
float LengthJoint2D::length() const { return std::max(distance_, b2_linearSlop); }

void LengthJoint2D::setDistance(float v) {
    distance_ = std::max(0.0f, v);
    // Without this the first making would measure over the value just set. The length can be
    // tuned, so the joint itself is kept.
    autoDistance_ = false;
    changed();
}
void LengthJoint2D::setAutoConfigureDistance(bool on) {
    autoDistance_ = on;
    if (on) remake();
}

void DistanceJoint2D::describe(TypeBuilder<DistanceJoint2D>& b) {
    b.field("maxDistanceOnly", &DistanceJoint2D::maxOnly_);
}

SimJoint* DistanceJoint2D::create(const JointEnds& e) {
    measure(e);
    b2DistanceJointDef d = lengthDef(e, length(), enableCollision());
    // With maxDistanceOnly the joint acts like a rope: at length 3 the ends may come closer but
    // not go beyond 3. Otherwise it is a rod, with both bounds at 3.
    d.minLength = maxOnly_ ? 0 : d.length;
    d.maxLength = d.length;
    return make(*e.own->GetWorld(), d);
}

void DistanceJoint2D::tune(SimJoint& j) {
    auto* d = &b2jointOf<b2DistanceJoint>(j);
    const float len = length();
    d->SetLength(len);
    d->SetMaxLength(len);
    d->SetMinLength(maxOnly_ ? 0 : len);
}

void SpringJoint2D::describe(TypeBuilder<SpringJoint2D>& b) {
    b.field("frequency", &SpringJoint2D::frequency_)
        .within(kMaxPhysicsValue)
        .field("dampingRatio", &SpringJoint2D::damping_)
        .within(kMaxPhysicsValue);
}

SimJoint* SpringJoint2D::create(const JointEnds& e) {
    measure(e);
    b2DistanceJointDef d = lengthDef(e, length(), enableCollision());
    return make(*e.own->GetWorld(), d);
}

namespace {
constexpr float kSpringFreeLength = 1.0e5f * b2_lengthUnitsPerMeter;  // world units
}

void SpringJoint2D::tune(SimJoint& j) {
    auto* d = &b2jointOf<b2DistanceJoint>(j);
    const float len = length();
    d->SetLength(len);
    if (frequency_ > 0) {
        float k, c;
        // Turns frequency and damping ratio into stiffness and damping for the masses the bodies
        // have now. A mass of 2 on the ground at 1 Hz gives k = 2 * (2π)², about 79.
        b2LinearStiffness(k, c, frequency_, std::max(0.0f, damping_), d->GetBodyA(), d->GetBodyB());
        d->SetMinLength(0);
        // Far beyond any level, yet finite: the distance joint turns its upper limit into a
        // bias of (length - max) / dt, and between two massless bodies (a kinematic dragger
        // tied to the world) a bias of -inf times a mass of 0 is NaN, which would spread
        // through the world.
        d->SetMaxLength(kSpringFreeLength);
        d->SetStiffness(k);
        d->SetDamping(c);
    } else {
        d->SetMinLength(len);
        d->SetMaxLength(len);
        d->SetStiffness(0);
        d->SetDamping(0);
    }
}

// --- Wheel --------------------------------------------------------------------------------------

void WheelJoint2D::describe(TypeBuilder<WheelJoint2D>& b) {
    b.field("suspension", &WheelJoint2D::suspension_)
        .within(kMaxPhysicsValue)
        .field("useMotor", &WheelJoint2D::useMotor_)
        .field("motor", &WheelJoint2D::motor_)
        .within(kMaxPhysicsValue);
}

SimJoint* WheelJoint2D::create(const JointEnds& e) {
    b2WheelJointDef d;
    // The own body is body A, and the suspension axis is fixed in its frame. The component
    // therefore belongs on the vehicle, with the wheel as the connected body.
    attach(d, e, true, enableCollision());
    float a = suspension_.angle * kDeg2Rad;
    // An angle of 90 degrees gives the axis (0, 1), straight up in the vehicle's frame.
    d.localAxisA = b2Vec2(std::cos(a), std::sin(a));
    return make(*e.own->GetWorld(), d);
}

void WheelJoint2D::tune(SimJoint& j) {
    auto* wj = &b2jointOf<b2WheelJoint>(j);
    // Zeros stay in place for a frequency of 0, and then no spring acts along the axis.
    float k = 0, c = 0;
    if (suspension_.frequency > 0)
        b2LinearStiffness(k, c, suspension_.frequency, std::max(0.0f, suspension_.dampingRatio), wj->GetBodyA(),
                          wj->GetBodyB());
    wj->SetStiffness(k);
    wj->SetDamping(c);
    wj->SetMotorSpeed(motor_.motorSpeed * kDeg2Rad);
    wj->SetMaxMotorTorque(std::max(0.0f, motor_.maxMotorTorque));
    wj->EnableMotor(useMotor_);
}

void WheelJoint2D::setSuspension(JointSuspension2D s) {
    // Compared before the new value is stored. The axis is settled in create(), so a new angle
    // needs a new joint, while frequency and damping only need tune().
    bool axis = s.angle != suspension_.angle;
    suspension_ = s;
    if (axis)
        remake();
    else
        changed();
}
float WheelJoint2D::jointSpeed() const {
    return joint_ ? b2jointOf<b2WheelJoint>(*joint_).GetJointAngularSpeed() * kRad2Deg : 0;
}

// --- Fixed and target ---------------------------------------------------------------------------

void FixedJoint2D::describe(TypeBuilder<FixedJoint2D>& b) {
    b.field("frequency", &FixedJoint2D::frequency_)
        .within(kMaxPhysicsValue)
        .field("dampingRatio", &FixedJoint2D::damping_)
        .within(kMaxPhysicsValue);
}

SimJoint* FixedJoint2D::create(const JointEnds& e) {
    // Remembers the first relative angle, so a remake pulls the bodies back to the pose they were
    // welded in rather than the one they have sagged to.
    if (!firstMade_) referenceAngle_ = e.own->GetAngle() - e.other->GetAngle();
    b2WeldJointDef d;
    attach(d, e, false, enableCollision());
    d.referenceAngle = referenceAngle_;
    return make(*e.own->GetWorld(), d);
}

void FixedJoint2D::tune(SimJoint& j) {
    auto* wj = &b2jointOf<b2WeldJoint>(j);
    // For a weld joint zero stiffness means rigid rotation, so a frequency of 0 is the hard weld
    // and a positive one lets it bend.
    float k = 0, c = 0;
    if (frequency_ > 0) b2AngularStiffness(k, c, frequency_, std::max(0.0f, damping_), wj->GetBodyA(), wj->GetBodyB());
    wj->SetStiffness(k);
    wj->SetDamping(c);
}

void TargetJoint2D::describe(TypeBuilder<TargetJoint2D>& b) {
    b.field("target", &TargetJoint2D::target_)
        .within(kMaxCoordinate)
        .field("maxForce", &TargetJoint2D::maxForce_)
        .within(kMaxPhysicsValue)
        .field("frequency", &TargetJoint2D::frequency_)
        .within(kMaxPhysicsValue)
        .field("dampingRatio", &TargetJoint2D::damping_)
        .within(kMaxPhysicsValue);
}

SimJoint* TargetJoint2D::create(const JointEnds& e) {
    World* w = currentWorld();
    b2MouseJointDef d;
    d.bodyA = w->ground;
    d.bodyB = e.own;
    // Starting with the target on the anchor gives no pull yet. tune() then moves the target to
    // target_, and the body is drawn there by that anchor point.
    d.target = toB2(e.ownAnchor);  // the pulled point of the body is fixed from this
    d.maxForce = maxForce_;
    return make(*e.own->GetWorld(), d);
}

void TargetJoint2D::tune(SimJoint& j) {
    auto* m = &b2jointOf<b2MouseJoint>(j);
    float k, c;
    // The floor of 0.01 Hz keeps a little stiffness at a frequency of 0, as this joint has no
    // rigid form to fall back on.
    b2LinearStiffness(k, c, std::max(frequency_, 0.01f), std::max(0.0f, damping_), m->GetBodyA(), m->GetBodyB());
    m->SetStiffness(k);
    m->SetDamping(c);
    m->SetMaxForce(std::max(0.0f, maxForce_));
    m->SetTarget(toB2(target_));
}

// --- Registration -------------------------------------------------------------------------------

void registerPhysicsComponents() {
    // Collider2D, Joint2D and LengthJoint2D are left out because they serve as bases for the
    // classes listed. A new concrete component has to be added here as well as defined with the
    // macro.
    for (const ComponentType* t :
         {&Rigidbody2D::staticType(), &BoxCollider2D::staticType(), &CircleCollider2D::staticType(),
          &PolygonCollider2D::staticType(), &EdgeCollider2D::staticType(), &ChainCollider2D::staticType(),
          &HingeJoint2D::staticType(), &DistanceJoint2D::staticType(), &SpringJoint2D::staticType(),
          &WheelJoint2D::staticType(), &FixedJoint2D::staticType(), &TargetJoint2D::staticType()})
        ComponentRegistry::add(*t);
}

}  // namespace dt
