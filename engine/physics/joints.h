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

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/type_builder.h"
#include "engine/physics/physics.h"

class b2Joint;
class b2Body;
struct b2JointDef;
struct b2DistanceJointDef;

namespace dt {

class Joint2D : public Component {
    DT_COMPONENT(Joint2D, Component)
public:
    static void describe(TypeBuilder<Joint2D>& b);
    ~Joint2D() override;

    Rigidbody2D* connectedBody() const { return connected_.get(); }
    void setConnectedBody(Rigidbody2D* b);
    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 a);
    Vec2 connectedAnchor() const { return connectedAnchor_; }
    // Also turns autoConfigureConnectedAnchor off.
    void setConnectedAnchor(Vec2 a);
    bool autoConfigureConnectedAnchor() const { return autoConnected_; }
    void setAutoConfigureConnectedAnchor(bool on);
    bool enableCollision() const { return collide_; }
    void setEnableCollision(bool on);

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
    // Subclasses build their definition; a and b are the bodies (b may be the world's ground).
    virtual b2Joint* create(b2Body* own, b2Body* other, Vec2 ownAnchor, Vec2 otherAnchor) = 0;
    // Pushes changed tunables into the live joint (limits, motors, lengths, springs).
    virtual void tune(b2Joint*) {}
    // A change of something the live joint can take without being made anew.
    void changed();
    // A change that needs a new simulation joint.
    void remake();
    void destroyJoint();
    b2Joint* joint_ = nullptr;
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
    float motorSpeed = 0;       // degrees per second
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
    void setUseLimits(bool on);
    JointAngleLimits2D limits() const { return limits_; }
    void setLimits(JointAngleLimits2D l);
    bool useMotor() const { return useMotor_; }
    void setUseMotor(bool on);
    JointMotor2D motor() const { return motor_; }
    void setMotor(JointMotor2D m);
    float jointAngle() const;
    float jointSpeed() const;

protected:
    b2Joint* create(b2Body* own, b2Body* other, Vec2 ownAnchor, Vec2 otherAnchor) override;
    void tune(b2Joint* j) override;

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
    // A distance joint definition between the two bodies at the distance (measured first when
    // configured so), its limits and spring left to the subclass.
    b2DistanceJointDef lengthDef(b2Body* own, b2Body* other, Vec2 ownAnchor, Vec2 otherAnchor);
    // The distance as Box2D accepts it (at least its linear slop).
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
    void setMaxDistanceOnly(bool on);

protected:
    b2Joint* create(b2Body* own, b2Body* other, Vec2 ownAnchor, Vec2 otherAnchor) override;
    void tune(b2Joint* j) override;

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
    void setFrequency(float hz);
    float dampingRatio() const { return damping_; }
    void setDampingRatio(float r);

protected:
    b2Joint* create(b2Body* own, b2Body* other, Vec2 ownAnchor, Vec2 otherAnchor) override;
    void tune(b2Joint* j) override;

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
    void setSuspension(JointSuspension2D s);
    bool useMotor() const { return useMotor_; }
    void setUseMotor(bool on);
    JointMotor2D motor() const { return motor_; }
    void setMotor(JointMotor2D m);
    float jointSpeed() const;

protected:
    b2Joint* create(b2Body* own, b2Body* other, Vec2 ownAnchor, Vec2 otherAnchor) override;
    void tune(b2Joint* j) override;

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
    void setFrequency(float hz);
    float dampingRatio() const { return damping_; }
    void setDampingRatio(float r);

protected:
    b2Joint* create(b2Body* own, b2Body* other, Vec2 ownAnchor, Vec2 otherAnchor) override;
    void tune(b2Joint* j) override;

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
    void setTarget(Vec2 t);
    float maxForce() const { return maxForce_; }
    void setMaxForce(float f);
    float frequency() const { return frequency_; }
    void setFrequency(float hz);
    float dampingRatio() const { return damping_; }
    void setDampingRatio(float r);

protected:
    b2Joint* create(b2Body* own, b2Body* other, Vec2 ownAnchor, Vec2 otherAnchor) override;
    void tune(b2Joint* j) override;

private:
    Vec2 target_;
    float maxForce_ = 10000, frequency_ = 5, damping_ = 1;
};

}  // namespace dt

// Scene-file forms of the joint settings: [min, max], [speed, maxTorque], [ratio, hz, degrees].
template <>
struct dt::FieldCodec<dt::JointAngleLimits2D> {
    static bool read(const json& j, JointAngleLimits2D& v, LoadContext&, std::string& err) {
        float f[2];
        if (!detail::readFloats(j, f, 2, 2, err)) return false;
        v = {f[0], f[1]};
        return true;
    }
    static void write(const JointAngleLimits2D& v, json& out) { out = json::array({v.min, v.max}); }
};
template <>
struct dt::FieldCodec<dt::JointMotor2D> {
    static bool read(const json& j, JointMotor2D& v, LoadContext&, std::string& err) {
        float f[2];
        if (!detail::readFloats(j, f, 2, 2, err)) return false;
        v = {f[0], f[1]};
        return true;
    }
    static void write(const JointMotor2D& v, json& out) { out = json::array({v.motorSpeed, v.maxMotorTorque}); }
};
template <>
struct dt::FieldCodec<dt::JointSuspension2D> {
    static bool read(const json& j, JointSuspension2D& v, LoadContext&, std::string& err) {
        float f[3];
        if (!detail::readFloats(j, f, 3, 3, err)) return false;
        v = {f[0], f[1], f[2]};
        return true;
    }
    static void write(const JointSuspension2D& v, json& out) {
        out = json::array({v.dampingRatio, v.frequency, v.angle});
    }
};
