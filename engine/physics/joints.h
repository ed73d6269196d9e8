// Joints between two bodies, or between a body and a fixed world point.
//
// A joint sits on an object with a Rigidbody2D (one is added when missing) and ties it to
// `connectedBody`, or, when none was ever set, to the world point `connectedAnchor`. A connected
// body that was set and has since been destroyed leaves the joint without effect until another
// is set. `anchor` is in the object's own space (scale included); `connectedAnchor` in the
// connected body's object space. With autoConfigureConnectedAnchor (the default for hinge,
// wheel and fixed joints; distance and spring joints start with it off) the connected anchor is
// worked out once, when the joint first takes effect, so that both anchors meet where the anchor
// is then; it is kept from then on.
//
// The simulation joint is made at the next physics step (or query) after the component becomes
// enabled, and removed when it is disabled or destroyed; every setting lives on the component,
// so disabling and enabling again brings the same joint back. Fields: "connectedBody" ({"ref":
// id}), "anchor", "connectedAnchor", "autoConfigureConnectedAnchor", "enableCollision", plus
// those of each type. Angles in degrees, speeds in degrees per second.
#pragma once

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/type_builder.h"
#include "engine/physics/physics.h"

namespace dt {

namespace physics_detail {
// The simulation's joint: an opaque handle outside the backend under box2d/.
struct SimJoint;
// The two simulation bodies a joint is made between, with its anchors in world space; defined
// by the backend.
struct JointEnds;
}  // namespace physics_detail

class Joint2D : public Component {
    DT_COMPONENT(Joint2D, Component)
public:
    static void describe(TypeBuilder<Joint2D>& b);
    ~Joint2D() override;

    Rigidbody2D* connectedBody() const { return connected_.get(); }
    void setConnectedBody(Rigidbody2D* b) { rebuild(connected_, b); }
    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 a) { rebuild(anchor_, a); }
    Vec2 connectedAnchor() const { return connectedAnchor_; }
    // Also turns autoConfigureConnectedAnchor off.
    void setConnectedAnchor(Vec2 a);
    bool autoConfigureConnectedAnchor() const { return autoConnected_; }
    void setAutoConfigureConnectedAnchor(bool on);
    bool enableCollision() const { return collide_; }
    void setEnableCollision(bool on) { rebuild(collide_, on); }

    // True while the simulation joint exists.
    bool isActive() const { return joint_ != nullptr; }
    // The force and torque the joint applied in the last step (N, N m).
    Vec2 reactionForce() const;
    float reactionTorque() const;
    Rigidbody2D* body() const;

    // Internal: makes the simulation joint when due. Returns false when it cannot exist yet.
    bool realize();
    void lost();  // the simulation removed it with a body

protected:
    Joint2D() = default;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    // Backend hooks, one pair per joint type under box2d/. create makes the simulation joint
    // between the ends (null when it cannot be made); tune pushes the tunables (limits, motors,
    // lengths, springs) into the live joint, right after create and after every change.
    virtual physics_detail::SimJoint* create(const physics_detail::JointEnds& ends) = 0;
    virtual void tune(physics_detail::SimJoint&) {}
    // Setting a field the live joint takes as it is, and one that needs a new simulation joint.
    template <class T, class V> void retune(T& field, V value) {
        field = value;
        changed();
    }
    template <class T, class V> void rebuild(T& field, V value) {
        field = value;
        remake();
    }
    void changed();
    void remake();
    void destroyJoint();
    physics_detail::SimJoint* joint_ = nullptr;
    bool firstMade_ = false;  // values worked out at the first creation are kept
    bool autoConnected_ = true;

private:
    Weak<Rigidbody2D> connected_;
    Vec2 anchor_, connectedAnchor_;
    bool collide_ = false;
};

struct JointAngleLimits2D {
    float min = 0, max = 0;  // degrees; given in either order
};
struct JointMotor2D {
    float motorSpeed = 0;          // degrees per second
    float maxMotorTorque = 10000;  // N m
};
struct JointSuspension2D {
    float dampingRatio = 0.7f;
    float frequency = 2;  // Hz
    float angle = 90;     // degrees: direction of travel in the object's frame
};

// A pin: the bodies turn freely about the anchor, within limits and driven by a motor when
// asked. jointAngle is the turn of this body relative to the connected one since the joint was
// first made (counter-clockwise positive). Fields: "useLimits", "limits" ([min, max]),
// "useMotor", "motor" ([speed, maxTorque]).
class HingeJoint2D : public Joint2D {
    DT_COMPONENT(HingeJoint2D, Joint2D)
public:
    static void describe(TypeBuilder<HingeJoint2D>& b);
    bool useLimits() const { return useLimits_; }
    void setUseLimits(bool on) { retune(useLimits_, on); }
    JointAngleLimits2D limits() const { return limits_; }
    void setLimits(JointAngleLimits2D l) { retune(limits_, l); }
    bool useMotor() const { return useMotor_; }
    void setUseMotor(bool on) { retune(useMotor_, on); }
    JointMotor2D motor() const { return motor_; }
    void setMotor(JointMotor2D m) { retune(motor_, m); }
    float jointAngle() const;
    float jointSpeed() const;

protected:
    physics_detail::SimJoint* create(const physics_detail::JointEnds& ends) override;
    void tune(physics_detail::SimJoint& j) override;

private:
    bool useLimits_ = false, useMotor_ = false;
    JointAngleLimits2D limits_;
    JointMotor2D motor_;
    float referenceAngle_ = 0;  // radians, fixed at the first creation
};

// What the distance and spring joints share: a length between the anchors, `distance`, which
// with autoConfigureDistance (default) is measured when the joint is first made. Neither joint
// is the other: a search for one type never finds the other.
class LengthJoint2D : public Joint2D {
    DT_COMPONENT(LengthJoint2D, Joint2D)
public:
    LengthJoint2D() { autoConnected_ = false; }
    static void describe(TypeBuilder<LengthJoint2D>& b);
    float distance() const { return distance_; }
    // Also turns autoConfigureDistance off.
    void setDistance(float d);
    bool autoConfigureDistance() const { return autoDistance_; }
    void setAutoConfigureDistance(bool on);

protected:
    // Measures the distance between the ends when configured so and the joint is made the first
    // time.
    void measure(const physics_detail::JointEnds& ends);
    // The distance as the simulation accepts it (at least its linear slop).
    float length() const;

    float distance_ = 1;
    bool autoDistance_ = true;
};

// Keeps the anchors `distance` apart (only at most that far with maxDistanceOnly).
class DistanceJoint2D : public LengthJoint2D {
    DT_COMPONENT(DistanceJoint2D, LengthJoint2D)
public:
    static void describe(TypeBuilder<DistanceJoint2D>& b);
    bool maxDistanceOnly() const { return maxOnly_; }
    void setMaxDistanceOnly(bool on) { retune(maxOnly_, on); }

protected:
    physics_detail::SimJoint* create(const physics_detail::JointEnds& ends) override;
    void tune(physics_detail::SimJoint& j) override;

private:
    bool maxOnly_ = false;
};

// A spring between the anchors with rest length `distance`: "frequency" in Hz (0: rigid) and
// "dampingRatio" (0: no damping, 1: critical).
class SpringJoint2D : public LengthJoint2D {
    DT_COMPONENT(SpringJoint2D, LengthJoint2D)
public:
    static void describe(TypeBuilder<SpringJoint2D>& b);
    float frequency() const { return frequency_; }
    void setFrequency(float hz) { retune(frequency_, std::max(0.0f, hz)); }
    float dampingRatio() const { return damping_; }
    void setDampingRatio(float r) { retune(damping_, r); }

protected:
    physics_detail::SimJoint* create(const physics_detail::JointEnds& ends) override;
    void tune(physics_detail::SimJoint& j) override;

private:
    float frequency_ = 1, damping_ = 0;
};

// A wheel: the connected body (the wheel) turns freely about the anchor and slides along the
// suspension direction on a spring. Fields: "suspension" ({"dampingRatio", "frequency",
// "angle"} as [ratio, hz, degrees]), "useMotor", "motor" ([speed, maxTorque]).
class WheelJoint2D : public Joint2D {
    DT_COMPONENT(WheelJoint2D, Joint2D)
public:
    static void describe(TypeBuilder<WheelJoint2D>& b);
    JointSuspension2D suspension() const { return suspension_; }
    // A new angle makes the joint anew; the spring alone is tuned into the live one.
    void setSuspension(JointSuspension2D s);
    bool useMotor() const { return useMotor_; }
    void setUseMotor(bool on) { retune(useMotor_, on); }
    JointMotor2D motor() const { return motor_; }
    void setMotor(JointMotor2D m) { retune(motor_, m); }
    float jointSpeed() const;

protected:
    physics_detail::SimJoint* create(const physics_detail::JointEnds& ends) override;
    void tune(physics_detail::SimJoint& j) override;

private:
    JointSuspension2D suspension_;
    bool useMotor_ = false;
    JointMotor2D motor_;
};

// Holds the two bodies in their relative pose of the first creation; "frequency" 0 is rigid,
// above 0 lets it flex like a spring with "dampingRatio".
class FixedJoint2D : public Joint2D {
    DT_COMPONENT(FixedJoint2D, Joint2D)
public:
    static void describe(TypeBuilder<FixedJoint2D>& b);
    float frequency() const { return frequency_; }
    void setFrequency(float hz) { retune(frequency_, std::max(0.0f, hz)); }
    float dampingRatio() const { return damping_; }
    void setDampingRatio(float r) { retune(damping_, r); }

protected:
    physics_detail::SimJoint* create(const physics_detail::JointEnds& ends) override;
    void tune(physics_detail::SimJoint& j) override;

private:
    float frequency_ = 0, damping_ = 0;
    float referenceAngle_ = 0;
};

// Pulls the anchor towards the world point `target` with at most `maxForce`, like a spring
// ("frequency", "dampingRatio"). Connected bodies do not apply.
class TargetJoint2D : public Joint2D {
    DT_COMPONENT(TargetJoint2D, Joint2D)
public:
    static void describe(TypeBuilder<TargetJoint2D>& b);
    Vec2 target() const { return target_; }
    void setTarget(Vec2 t) { retune(target_, t); }
    float maxForce() const { return maxForce_; }
    void setMaxForce(float f) { retune(maxForce_, f); }
    float frequency() const { return frequency_; }
    void setFrequency(float hz) { retune(frequency_, hz); }
    float dampingRatio() const { return damping_; }
    void setDampingRatio(float r) { retune(damping_, r); }

protected:
    physics_detail::SimJoint* create(const physics_detail::JointEnds& ends) override;
    void tune(physics_detail::SimJoint& j) override;

private:
    Vec2 target_;
    float maxForce_ = 10000, frequency_ = 5, damping_ = 1;
};

namespace detail {
// The scene-file form of a struct of floats: an array of exactly its members, in order.
template <class T, auto... Members> struct FloatArrayCodec {
    static constexpr int kCount = sizeof...(Members);
    static bool read(const json& j, T& v, LoadContext&, std::string& err) {
        float f[kCount];
        if (!readFloats(j, f, kCount, kCount, err)) return false;
        int i = 0;
        ((v.*Members = f[i++]), ...);
        return true;
    }
    static void write(const T& v, json& out) { out = json::array({(v.*Members)...}); }
};
}  // namespace detail

// Scene-file forms of the joint settings: [min, max], [speed, maxTorque], [ratio, hz, degrees].
template <>
struct FieldCodec<JointAngleLimits2D>
    : detail::FloatArrayCodec<JointAngleLimits2D, &JointAngleLimits2D::min, &JointAngleLimits2D::max> {};
template <>
struct FieldCodec<JointMotor2D>
    : detail::FloatArrayCodec<JointMotor2D, &JointMotor2D::motorSpeed, &JointMotor2D::maxMotorTorque> {};
template <>
struct FieldCodec<JointSuspension2D>
    : detail::FloatArrayCodec<JointSuspension2D, &JointSuspension2D::dampingRatio, &JointSuspension2D::frequency,
                              &JointSuspension2D::angle> {};

}  // namespace dt
