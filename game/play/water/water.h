// A 2D body of water: a filled mesh whose upper edge is a row of spring nodes.
//
// Bodies crossing the surface push the nearest node (through the WaterDetector boxes just under
// it) and may throw a splash; idle pushers run along the surface by themselves; springs spread
// every disturbance sideways. Only a window of about m_MaxActiveNodes nodes around the main
// camera runs the springs. The water object's own trigger colliders (a box, and for the arch
// shape a polygon) decide which FloatingObjects feel buoyancy (floating_object.h); it is the
// object the Dino knows by its tag "Water".
//
// Two lives: Build() makes the node arrays, mesh, colliders and detectors (an authoring step;
// a level that stores no arrays, or arrays of another edge count, is built when it starts);
// at play time start() initialises the caches and every physics step runs, in order,
// ComputeActiveWindow, ApplyIdleWaves, StepSprings, RefreshMesh (ending with EaseEdges) and,
// with m_UsePhysics, ApplyBuoyancy.
//
// Units: local units of the water object for node positions and sizes; node velocities are
// local units per physics step. Splash copies live under the water and are destroyed when their
// particles have run out. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace dt {
class Camera;
class Collider2D;
class Rigidbody2D;
struct Mesh;
}  // namespace dt
class FloatingObject;

class Water : public dt::Component {
    DT_COMPONENT(Water, dt::Component)
public:
    enum class WaterShape { Rectangle = 0, BottomEllipse = 1, TopEllipse = 2 };
    // Edges and nodes whose displacement EaseEdges pulls toward rest, at each end.
    static constexpr int kEasedNodes = 6;
    static constexpr int kSpreadPasses = 8;
    static constexpr int kMinEdges = 5;

    static void describe(dt::TypeBuilder<Water>& b);

    // Editor fields.
    WaterShape m_Shape = WaterShape::Rectangle;
    dt::Vec2 m_Size;             // box (w, h) centred on the origin
    int m_EdgeCount = 0;         // surface segments E; nodes N = E + 1
    int m_MaxActiveNodes = 200;  // simulated window width in nodes
    float m_Tension = 0.02f;
    float m_Damping = 0.04f;
    float m_Spread = 0.05f;
    int m_IdleWaveNum = 0;  // 0: no idle waves
    float m_IdleWaveForce = 0;
    float m_IdleWavesSpeed = 0;  // nodes per second
    dt::TemplateRef m_Splash;    // empty: no particles
    float m_SplashRate = 0.1f;   // chance of a splash per push
    dt::Vec2 m_VelocityScale{1, 1};
    dt::Vec2 m_MaxVelocity;  // symmetric clamp per axis; 0 stops that component
    bool m_UsePhysics = true;
    float m_Drag = 0.4f;
    float m_AngularDrag = 0.1f;

    // Node arrays (stored with the level; filled by Build).
    std::vector<float> m_NodeXs, m_NodeYs, m_Velocities, m_Accelerations, m_Tops, m_Bottoms;
    std::vector<dt::Vec3> m_Vectors;         // 2N mesh vertices: bottom and surface of each node
    std::vector<dt::Vec2> m_ColliderPoints;  // arch outline (TopEllipse only)
    std::vector<dt::Weak<dt::GameObject>> m_Detectors;

    // The surface builder; see the file comment. Destroys every child of the water at once.
    void Build();

    void Init();
    void ComputeActiveWindow();
    void ApplyIdleWaves();
    void StepSprings();
    void RefreshMesh();
    void EaseEdges();
    void ApplyBuoyancy();
    // Pushes the surface at local x with an impulse (scaled and clamped by the editor fields).
    void Splash(float x, dt::Vec2 impulse);

    // Buoyancy membership, from the water object's own triggers.
    void OnTriggerEnter2D(dt::Collider2D* other);
    void OnTriggerExit2D(dt::Collider2D* other);

    int NodeCount() const { return m_NodeCount; }
    int FirstActive() const { return m_FirstActive; }
    int EndActive() const { return m_EndActive; }
    float LeftBound() const { return m_LeftBound; }
    float RightBound() const { return m_RightBound; }
    float Gravity() const { return m_Gravity; }
    const std::vector<float>& IdleForces() const { return m_IdleForces; }
    float IdlePosition() const { return m_IdlePosition; }
    const std::shared_ptr<dt::Mesh>& SurfaceMesh() const { return m_Mesh; }
    // Floating objects taking part now (dead entries are dropped at the next buoyancy step).
    size_t FloatingCount() const { return m_Floating.size(); }
    bool Floats(const FloatingObject* o) const;

protected:
    void start() override;
    void fixedUpdate() override;

private:
    // Whether the stored arrays and mesh can be used as they are.
    bool storedSurfaceUsable(std::string& why) const;
    void setWindowAll() {
        m_FirstActive = 0;
        m_EndActive = m_NodeCount;
    }
    void computeBounds();
    // The drawn surface: a paler band riding the moving surface, over a body that darkens toward
    // its bottom. Appended to the mesh after its 2N vertices of m_Vectors (a mesh that has it
    // already is left alone).
    void addSurfaceBand();
    // Hands m_Vectors to the mesh, and the band of the nodes [first, end) along the heights.
    void writeMesh(int first, int end);

    struct Member {
        dt::Weak<dt::Rigidbody2D> body;
        dt::Weak<FloatingObject> box;
    };

    bool m_Ready = false;  // a usable surface: the step runs
    float m_Gravity = 0;
    int m_NodeCount = 0;
    int m_FirstActive = 0, m_EndActive = 0;
    float m_LeftBound = 0, m_RightBound = 0;
    float m_NodeSpacing = 0;
    float m_IdlePosition = 0;
    int m_IdleLastIndex = -1;
    std::vector<float> m_IdleForces;
    std::shared_ptr<dt::Mesh> m_Mesh;
    dt::Weak<dt::Camera> m_Camera;
    std::vector<Member> m_Floating;
    std::vector<float> m_ScratchL, m_ScratchR;
};

// A box trigger just under one surface segment: a body with a rigid body crossing it, going in
// or coming out, pushes the parent water at the detector's x. Bodies on the layer
// "Water Ignore" make no push.
class WaterDetector : public dt::Component {
    DT_COMPONENT(WaterDetector, dt::Component)
public:
    static void describe(dt::TypeBuilder<WaterDetector>& b);
    void OnTriggerEnter2D(dt::Collider2D* other);
    void OnTriggerExit2D(dt::Collider2D* other);

protected:
    void start() override;

private:
    void push(dt::Collider2D* other);
    dt::Weak<Water> m_Water;
    float m_LocalX = 0;
};

// Puts the particle effect on its object into a named sorting layer and order, on the first
// frame.
class WaterParticleDepth : public dt::Component {
    DT_COMPONENT(WaterParticleDepth, dt::Component)
public:
    static void describe(dt::TypeBuilder<WaterParticleDepth>& b);
    std::string m_SortingLayer = "New Layer 1";
    int m_OrderInLayer = 0;

protected:
    void start() override;
};

DT_ENUM_NAMES(Water::WaterShape, {{"Rectangle", Water::WaterShape::Rectangle},
                                  {"BottomEllipse", Water::WaterShape::BottomEllipse},
                                  {"TopEllipse", Water::WaterShape::TopEllipse}})
