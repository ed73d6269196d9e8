/*
 * Simulates a water surface as a row of spring nodes, draws it as a mesh and pushes floating
 * bodies. start takes over a stored surface or builds one; each fixedUpdate then picks the nodes
 * near the camera, adds idle waves, steps the springs and rewrites the mesh, all on shared node
 * arrays. Detector children along the surface turn bodies that cross it into Splash calls, which
 * kick one node's velocity and leave the motion to the next step. Buoyancy works apart from this,
 * on a list kept by the trigger messages and against the flat water level, not the waves.
 */
#include "game/play/water/water.h"

#include <algorithm>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/play/water/floating_object.h"

using namespace dt;

DT_DEFINE_COMPONENT(Water)
DT_DEFINE_COMPONENT(WaterDetector)
DT_DEFINE_COMPONENT(WaterParticleDepth)

namespace {
// Nearest integer, a half going to the even neighbour.
int roundEven(float z) { return static_cast<int>(std::nearbyint(z)); }
// Clamp to the symmetric range +-limit (a negative limit counts by its size).
float clampSym(float v, float limit) {
    // std::clamp is undefined when its low bound exceeds its high one, as a negative limit would
    // cause without fabs.
    float l = std::fabs(limit);
    return std::clamp(v, -l, l);
}
// The look of the drawn water, on the tint of its MeshRenderer: the body darkens from the
// surface down to its bottom, and a paler band this deep (local units) rides the surface.
constexpr float kSurfaceBand = 0.12f;
constexpr Color kBottomShade{0.6f, 0.65f, 0.75f, 1.2f};
constexpr float kBandWhiten = 0.55f;  // share of white mixed into the tint for the band
}  // namespace

void Water::describe(TypeBuilder<Water>& b) {
    // The node arrays are registered beside the settings so that a surface stored with the level
    // can be used by start without a new build.
    b.field("m_Shape", &Water::m_Shape)
        .field("m_Size", &Water::m_Size)
        .field("m_EdgeCount", &Water::m_EdgeCount)
        .field("m_MaxActiveNodes", &Water::m_MaxActiveNodes)
        .field("m_Tension", &Water::m_Tension)
        .field("m_Damping", &Water::m_Damping)
        .field("m_Spread", &Water::m_Spread)
        .field("m_IdleWaveNum", &Water::m_IdleWaveNum)
        .field("m_IdleWaveForce", &Water::m_IdleWaveForce)
        .field("m_IdleWavesSpeed", &Water::m_IdleWavesSpeed)
        .field("m_Splash", &Water::m_Splash)
        .field("m_SplashRate", &Water::m_SplashRate)
        .field("m_VelocityScale", &Water::m_VelocityScale)
        .field("m_MaxVelocity", &Water::m_MaxVelocity)
        .field("m_UsePhysics", &Water::m_UsePhysics)
        .field("m_Drag", &Water::m_Drag)
        .field("m_AngularDrag", &Water::m_AngularDrag)
        .field("m_NodeXs", &Water::m_NodeXs)
        .field("m_NodeYs", &Water::m_NodeYs)
        .field("m_Velocities", &Water::m_Velocities)
        .field("m_Accelerations", &Water::m_Accelerations)
        .field("m_Tops", &Water::m_Tops)
        .field("m_Bottoms", &Water::m_Bottoms)
        .field("m_Vectors", &Water::m_Vectors)
        .field("m_ColliderPoints", &Water::m_ColliderPoints)
        .field("m_Detectors", &Water::m_Detectors);
    b.message("OnTriggerEnter2D", &Water::OnTriggerEnter2D).message("OnTriggerExit2D", &Water::OnTriggerExit2D);
}

// ---- Building ----

void Water::Build() {
    const int E = m_EdgeCount;
    if (E < kMinEdges) {
        Log::error("Water '" + name() + "': an edge count of " + std::to_string(E) + " is below " +
                   std::to_string(kMinEdges) + "; the surface is not built");
        return;
    }
    const int N = E + 1;
    const float w = m_Size.x, h = m_Size.y;
    m_NodeCount = N;
    m_IdleForces.assign(N, 0.0f);
    m_Camera = Camera::main();

    // Every child goes, not only old detectors, so nothing else placed under the water outlives a
    // build. The pointers are gathered first so that the walk does not depend on a list that
    // destruction may change.
    std::vector<GameObject*> old;
    for (auto& c : gameObject()->children()) old.push_back(c.get());
    for (GameObject* c : old) destroyImmediate(c);

    m_NodeXs.assign(N, 0);
    m_NodeYs.assign(N, 0);
    m_Velocities.assign(N, 0);
    m_Accelerations.assign(N, 0);
    m_Tops.assign(N, 0);
    m_Bottoms.assign(N, 0);
    m_Detectors.assign(E, {});
    // Nodes are evenly spaced in local x around 0: a width of 10 with 5 edges gives -5, -3, -1, 1,
    // 3 and 5.
    for (int i = 0; i < N; ++i) m_NodeXs[i] = -w / 2 + w * static_cast<float>(i) / static_cast<float>(E);
    computeBounds();
    // The steps run at the end of the build move only nodes inside the window, so it has to cover
    // them all here.
    setWindowAll();

    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Water";
    m_Vectors.assign(2 * N, Vec3{});
    mesh->uvs.assign(2 * N, Vec2{});
    mesh->indices.assign(6 * E, 0);

    auto* box = getComponent<BoxCollider2D>();
    if (!box) box = gameObject()->addComponent<BoxCollider2D>();
    auto* poly = getComponent<PolygonCollider2D>();
    if (!poly) poly = gameObject()->addComponent<PolygonCollider2D>();
    box->setTrigger(true);
    poly->setTrigger(true);

    // Height at x of a half ellipse w wide and h high: with w = 8 and h = 2, x = 0 gives 2, x = 2
    // gives about 1.73 and x = 4 gives 0. The max keeps a rounding error at the rims from putting
    // a negative number under the root.
    auto halfEllipse = [&](float x) {
        float r = h * x / (w / 2);
        return std::sqrt(std::max(0.0f, h * h - r * r));
    };
    for (int i = 0; i < N; ++i) {
        switch (m_Shape) {
            case WaterShape::Rectangle:
                m_Bottoms[i] = -h / 2;
                m_Tops[i] = h / 2;
                break;
            case WaterShape::BottomEllipse:
                m_Bottoms[i] = h / 2 - halfEllipse(m_NodeXs[i]);
                m_Tops[i] = h / 2;
                break;
            case WaterShape::TopEllipse:
                m_Bottoms[i] = -h / 2;
                m_Tops[i] = -h / 2 + halfEllipse(m_NodeXs[i]);
                break;
        }
        m_NodeYs[i] = m_Tops[i];
    }
    // The arch is outline enough: halfEllipse is 0 at both ends, so the first and last points lie
    // at -h / 2 and the polygon's closing edge runs along the flat bottom.
    if (m_Shape == WaterShape::TopEllipse) {
        m_ColliderPoints.clear();
        for (int i = 0; i < N; ++i) m_ColliderPoints.push_back({m_NodeXs[i], m_Tops[i]});
        poly->setPoints(m_ColliderPoints);
        poly->setEnabled(true);
    } else {
        box->setSize(m_Size);
        box->setOffset({0, 0});
        // The polygon has no outline of its own in these shapes; left on, its default square at
        // the centre would be a second water region whose exit drops floating bodies that are
        // still inside the box.
        poly->setEnabled(false);
    }

    // Node i owns two vertices, the bottom at 2 * i and the surface at 2 * i + 1. The indices
    // below, RefreshMesh and addSurfaceBand all rely on this layout.
    for (int i = 0; i < N; ++i) {
        m_Vectors[2 * i] = {m_NodeXs[i], m_Bottoms[i], 0};
        m_Vectors[2 * i + 1] = {m_NodeXs[i], m_NodeYs[i], 0};
        float u = static_cast<float>(i) / static_cast<float>(E);
        mesh->uvs[2 * i] = {u, 0};
        mesh->uvs[2 * i + 1] = {u, 1};
    }
    for (int j = 0; j < E; ++j) {
        // Each segment's quad is cut along its bottom-left to top-right diagonal: the software
        // rasteriser fills a row of quads cut the other way with a seam of missing (or doubled)
        // pixel columns where neighbours meet, and the background showed through the water.
        int* t = &mesh->indices[6 * j];
        t[0] = 2 * j, t[1] = 2 * j + 1, t[2] = 2 * j + 3;
        t[3] = 2 * j, t[4] = 2 * j + 3, t[5] = 2 * j + 2;

        // Detectors sit at the middle of the segments, not on the nodes: with a width of 10 and 5
        // edges the first is at x = -4, between the nodes at -5 and -3. Splash rounds that x to a
        // node.
        GameObject* d = GameObject::create("Trigger", gameObject());
        d->transform().setLocalPosition(
            {-w / 2 + w * (static_cast<float>(j) + 0.5f) / static_cast<float>(E), m_Tops[j] - 0.5f, 0});
        d->transform().setLocalScale({w / static_cast<float>(E), 1, 1});
        d->addComponent<BoxCollider2D>()->setTrigger(true);
        d->addComponent<WaterDetector>();
        m_Detectors[j] = d;
    }

    mesh->positions = m_Vectors;
    // m_Mesh and the renderer must share one mesh, because Init reads it back from the renderer;
    // it also has to be set before addSurfaceBand, which returns without it.
    m_Mesh = mesh;
    if (auto* mr = getComponent<MeshRenderer>()) mr->mesh = mesh;
    addSurfaceBand();

    // Sixty steps run ahead so that the water first appears with its waves already under way. The
    // test matches the one in ApplyIdleWaves: 40 nodes allow at most 4 waves.
    if (m_IdleWaveNum * 10 <= N) {
        for (int n = 0; n < 60; ++n) {
            ApplyIdleWaves();
            StepSprings();
            RefreshMesh();
        }
    }
}

bool Water::storedSurfaceUsable(std::string& why) const {
    const size_t N = static_cast<size_t>(m_EdgeCount) + 1;
    // Wholly empty arrays mean a surface not built yet, which is no error: why stays empty and
    // start builds without a warning. A mismatch below fills why.
    bool empty = m_NodeXs.empty() && m_NodeYs.empty() && m_Velocities.empty() && m_Accelerations.empty() &&
                 m_Tops.empty() && m_Bottoms.empty() && m_Vectors.empty();
    if (empty) return false;
    for (const auto* a : {&m_NodeXs, &m_NodeYs, &m_Velocities, &m_Accelerations, &m_Tops, &m_Bottoms})
        if (a->size() != N) {
            why = "stored node arrays do not match an edge count of " + std::to_string(m_EdgeCount);
            return false;
        }
    if (m_Vectors.size() != 2 * N) {
        why = "stored mesh vertices do not match an edge count of " + std::to_string(m_EdgeCount);
        return false;
    }
    auto* mr = getComponent<MeshRenderer>();
    // A mesh of 2 * N vertices is the plain body, one of 4 * N already carries the surface band.
    // Water without a renderer passes on its arrays alone.
    if (mr && (!mr->mesh || (mr->mesh->positions.size() != 2 * N && mr->mesh->positions.size() != 4 * N))) {
        why = "the stored mesh does not match the node arrays";
        return false;
    }
    return true;
}

void Water::start() {
    // Set ahead of the early return because fixedUpdate applies buoyancy even when there is no
    // surface to simulate.
    m_Gravity = std::fabs(Physics2D::gravity().y);
    if (m_EdgeCount < kMinEdges) {
        Log::error("Water '" + name() + "': an edge count of " + std::to_string(m_EdgeCount) + " is below " +
                   std::to_string(kMinEdges) + "; the surface stays still");
        return;
    }
    std::string why;
    if (!storedSurfaceUsable(why)) {
        if (!why.empty()) Log::warning("Water '" + name() + "': " + why + "; the surface is built anew");
        Build();
    }
    Init();
    setWindowAll();
    m_Ready = true;
}

// Sets up what the stored arrays do not hold, so it runs after a build as well as for a stored
// surface. After a build the second addSurfaceBand finds 4 * N vertices and returns.
void Water::Init() {
    m_Gravity = std::fabs(Physics2D::gravity().y);
    m_NodeCount = m_EdgeCount + 1;
    m_IdleForces.assign(m_NodeCount, 0.0f);
    if (auto* mr = getComponent<MeshRenderer>()) m_Mesh = mr->mesh;
    m_Camera = Camera::main();
    computeBounds();
    addSurfaceBand();
}

// Doubles the vertices: the first 2 * N stay the body, the next 2 * N are the band, again in
// bottom and top pairs. It needs m_NodeCount and m_Vectors to agree and leaves the mesh untouched
// otherwise.
void Water::addSurfaceBand() {
    const int N = m_NodeCount, E = N - 1;
    Mesh* mesh = m_Mesh.get();
    if (!mesh || N < 2 || static_cast<int>(m_Vectors.size()) != 2 * N) return;
    if (mesh->positions.size() == static_cast<size_t>(4 * N)) return;  // has it already
    Color tint = Color::white();
    if (auto* mr = getComponent<MeshRenderer>()) tint = mr->color;
    // Vertex colours multiply the renderer's tint: the band's are the paler colour over the tint.
    const Color pale = Color::lerp(tint, Color::white(), kBandWhiten).withAlpha(std::min(1.0f, tint.a * 1.3f));
    // Dividing by the tint cancels the later multiplication: a tint red of 0.5 becomes 0.775 when
    // paled, the factor is 1.55, and 0.5 * 1.55 is 0.775 again. A channel of 0 cannot be raised by
    // any factor, so it takes 1 instead of a division by zero.
    auto over = [](float want, float have) { return have > 0 ? want / have : 1.0f; };
    const Color band{over(pale.r, tint.r), over(pale.g, tint.g), over(pale.b, tint.b), over(pale.a, tint.a)};

    mesh->positions.resize(static_cast<size_t>(4 * N));
    mesh->uvs.resize(static_cast<size_t>(4 * N));
    mesh->colors.assign(static_cast<size_t>(4 * N), Color::white());
    // Trims the list to the body's triangles, so that the band's are appended straight after them.
    mesh->indices.resize(static_cast<size_t>(6 * E));
    for (int i = 0; i < N; ++i) {
        // Only the bottom vertices are shaded; the surface ones keep white, so the darkening comes
        // from interpolation between the two.
        mesh->colors[2 * i] = kBottomShade;
        mesh->colors[2 * N + 2 * i] = mesh->colors[2 * N + 2 * i + 1] = band;
        const float u = static_cast<float>(i) / static_cast<float>(E);
        mesh->uvs[2 * N + 2 * i] = {u, 0};
        mesh->uvs[2 * N + 2 * i + 1] = {u, 1};
    }
    for (int j = 0; j < E; ++j) {
        const int b = 2 * N + 2 * j;  // cut as the body's quads are, for the same seamless fill
        mesh->indices.insert(mesh->indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    // The whole row is written once, because later steps write the band only inside the active
    // window and the new vertices elsewhere would stay at the origin.
    writeMesh(0, N);
}

// Copies the body whole from m_Vectors but moves the band only for nodes from first up to, not
// including, end. The vertex count alone tells whether there is a band.
void Water::writeMesh(int first, int end) {
    Mesh* mesh = m_Mesh.get();
    if (!mesh) return;
    const int N = m_NodeCount;
    const bool band = mesh->positions.size() == static_cast<size_t>(4 * N);
    if (!band) mesh->positions.resize(m_Vectors.size());
    std::copy(m_Vectors.begin(), m_Vectors.end(), mesh->positions.begin());
    if (!band) return;
    for (int i = first; i < end; ++i) {
        const float y = m_NodeYs[i];
        // The band must not hang below shallow water: with the surface at 1 and the bottom at 0.95
        // it ends at 0.95, not at 0.88.
        mesh->positions[2 * N + 2 * i] = {m_NodeXs[i], std::max(m_Bottoms[i], y - kSurfaceBand), 0};
        mesh->positions[2 * N + 2 * i + 1] = {m_NodeXs[i], y, 0};
    }
}

void Water::computeBounds() {
    const int N = m_NodeCount;
    if (N < 2 || static_cast<int>(m_NodeXs.size()) < N) return;
    m_NodeSpacing = m_NodeXs[1] - m_NodeXs[0];
    // The bounds reach half a window past the water: nodes 0.5 apart from -5 to 5 with
    // m_MaxActiveNodes 8 give -7 to 7. With the camera farther out, the window would hold no node.
    m_LeftBound = m_NodeXs[0] - m_NodeSpacing * static_cast<float>(m_MaxActiveNodes) / 2;
    m_RightBound = m_NodeXs[N - 1] + m_NodeSpacing * static_cast<float>(m_MaxActiveNodes) / 2;
}

// ---- The physics step ----

void Water::fixedUpdate() {
    if (m_Ready) {
        // The order matters: the window limits the loops of the later steps, the idle forces must
        // be set before the springs read them, and the mesh takes the heights that result.
        ComputeActiveWindow();
        ApplyIdleWaves();
        StepSprings();
        RefreshMesh();
    }
    if (m_UsePhysics) ApplyBuoyancy();
}

void Water::ComputeActiveWindow() {
    const int N = m_NodeCount;
    Camera* cam = m_Camera.get();
    if (!cam) {
        setWindowAll();
        return;
    }
    float c = transform().inverseTransformPoint(cam->transform().position()).x;
    if (c < m_LeftBound || c > m_RightBound) {
        // An empty window freezes the waves: the spring and mesh loops run zero times, and a
        // velocity given by Splash waits in its node until the camera returns.
        m_FirstActive = m_EndActive = 0;
        return;
    }
    const int M = m_MaxActiveNodes;
    if (N < M) {
        setWindowAll();
        return;
    }
    const float d = m_NodeSpacing, x0 = m_NodeXs[0];
    // Half the window lies on each side of the camera, cut off at the ends. With x0 = -10, d =
    // 0.5, M = 8 and 41 nodes, a camera at 0 gives nodes 16 to 23 (m_EndActive 24), and one at -10
    // gives 0 to 3.
    const float half = static_cast<float>(M) * d / 2;
    m_FirstActive = std::clamp(roundEven((c - half - x0) / d), 0, N);
    m_EndActive = std::clamp(roundEven((c + half - x0) / d), 0, N);
}

void Water::ApplyIdleWaves() {
    const int N = m_NodeCount, W = m_IdleWaveNum;
    const float F = m_IdleWaveForce;
    if (W * 10 > N || W < 1 || F <= 0) return;
    // Cleared at each step, so a push lasts for one step only.
    m_IdleForces.assign(N, 0.0f);
    // The row is split into W stretches of k nodes, and one position runs through all of them at
    // m_IdleWavesSpeed nodes per second. With 40 nodes and 4 waves k is 10 and the position goes
    // from 0 to 9; on reaching 3 it pushes nodes 3, 13, 23 and 33.
    const int k = N / W;
    const float target = static_cast<float>(k - 1);
    const float maxStep = Time::fixedDeltaTime() * m_IdleWavesSpeed;
    float delta = target - m_IdlePosition;
    m_IdlePosition = std::fabs(delta) <= maxStep ? target : m_IdlePosition + std::copysign(maxStep, delta);
    int p = static_cast<int>(m_IdlePosition);
    // A slow position stays on one index for several steps; the push is given only when the index
    // changes.
    if (p != m_IdleLastIndex) {
        for (int q = 0; q < W; ++q) {
            int at = p + q * k;
            // Negative here means upward, since StepSprings negates the whole sum: -F in this
            // array adds +F to the node's acceleration.
            if (at >= 0 && at < N) m_IdleForces[at] -= F;
        }
        m_IdleLastIndex = p;
    }
    if (m_IdlePosition == target) m_IdlePosition = 0;
}

void Water::StepSprings() {
    const int N = m_NodeCount;
    const int first = m_FirstActive, end = m_EndActive;
    if (static_cast<int>(m_IdleForces.size()) < N) m_IdleForces.assign(N, 0.0f);
    for (int i = first; i < end; ++i) {
        // A damped spring toward the rest height m_Tops. No time step enters, so velocities are
        // units per step and the tuning of tension, damping and spread holds for one fixed time
        // step only. A node 0.1 above rest with tension 0.02 and no velocity gets -0.002.
        float a = -(m_Tension * (m_NodeYs[i] - m_Tops[i]) + m_Damping * m_Velocities[i] + m_IdleForces[i]);
        m_Accelerations[i] = a;
        // The height moves by the old velocity, before this step's acceleration is added; swapping
        // the lines would change how the waves behave.
        m_NodeYs[i] += m_Velocities[i];
        m_Velocities[i] += a;
    }

    m_ScratchL.assign(N, 0.0f);
    m_ScratchR.assign(N, 0.0f);
    float* L = m_ScratchL.data();
    float* R = m_ScratchR.data();
    float* y = m_NodeYs.data();
    float* v = m_Velocities.data();
    const float S = m_Spread;
    // Each pass draws neighbours toward a node's height, so a disturbance travels farther along
    // the row with more passes. A node 0.2 above its neighbour with m_Spread 0.05 adds 0.01 to the
    // neighbour's velocity and then to its height.
    for (int pass = 0; pass < kSpreadPasses; ++pass) {
        for (int i = first; i < end; ++i) {
            if (i > 0) {
                L[i] = S * (y[i] - y[i - 1]);
                // The neighbour just outside the window has no spring step to damp it, so its
                // velocity is held at 0 instead of piling up until the window reaches it.
                if (i == first)
                    v[i - 1] = 0;
                else
                    v[i - 1] += L[i];
            }
            if (i < N - 1) {
                R[i] = S * (y[i] - y[i + 1]);
                if (i == end - 1)
                    v[i + 1] = 0;
                else
                    v[i + 1] += R[i];
            }
        }
        // Heights change only after all differences of the pass are taken; otherwise the result
        // would depend on the direction of the walk.
        for (int i = first; i < end; ++i) {
            if (i > 0) y[i - 1] += L[i];
            if (i < N - 1) y[i + 1] += R[i];
        }
    }
}

void Water::RefreshMesh() {
    for (int i = m_FirstActive; i < m_EndActive; ++i) {
        m_Vectors[2 * i] = {m_NodeXs[i], m_Bottoms[i], 0};
        m_Vectors[2 * i + 1] = {m_NodeXs[i], m_NodeYs[i], 0};
    }
    writeMesh(m_FirstActive, m_EndActive);
    // Runs after the mesh is written, so the eased heights are where the next step starts, not
    // what this one draws.
    EaseEdges();
}

// Holds the ends of the surface down: the outermost node is set to its rest height, and the next
// ones keep a share k / kEasedNodes of their displacement. It works on both ends at every step,
// wherever the window is. The right end can use m_Tops[k] because the shapes made by Build are
// symmetric about x = 0.
void Water::EaseEdges() {
    const int N = m_NodeCount;
    for (int k = 0; k < kEasedNodes && k < N; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(kEasedNodes);
        m_NodeYs[k] = m_Tops[k] + t * (m_NodeYs[k] - m_Tops[k]);
        int j = N - 1 - k;
        m_NodeYs[j] = m_Tops[k] + t * (m_NodeYs[j] - m_Tops[k]);
    }
}

// ---- Pushes and splashes ----

void Water::Splash(float x, Vec2 impulse) {
    const int N = m_NodeCount;
    // A detector can report a contact before start has prepared the node arrays.
    if (!m_Ready || N < 2) return;
    float vx = clampSym(impulse.x * m_VelocityScale.x, m_MaxVelocity.x);
    float vy = clampSym(impulse.y * m_VelocityScale.y, m_MaxVelocity.y);
    const float x0 = m_NodeXs[0], xn = m_NodeXs[N - 1];
    if (x < x0 || x > xn) return;
    // x is in the water's local space. With nodes at -5, -3, -1, 1, 3 and 5, x = -1.2 gives 1.9
    // and so node 2, at -1.
    int k = std::clamp(roundEven((x - x0) / (xn - x0) * static_cast<float>(N - 1)), 0, N - 1);
    // Sideways speed lifts the node whichever way the body moves, while vy keeps its sign: vy =
    // -0.5 with vx = 0.3 adds -0.4 + 0.06 = -0.34. Adding lets several contacts in one step build
    // up.
    m_Velocities[k] += 0.8f * vy + 0.2f * std::fabs(vx);

    // The droplets are optional; the node has had its push by now, with or without a template.
    if (m_Splash.empty() || !(Random::value() < m_SplashRate)) return;
    auto tpl = Resources::loadTemplate(m_Splash.path);
    if (!tpl) {
        Log::error("Water '" + name() + "': splash template '" + m_Splash.path + "' is missing or bad");
        return;
    }
    GameObject* copy = instantiate(*tpl);
    if (!copy) return;
    copy->transform().setPosition(transform().transformPoint({m_NodeXs[k], m_NodeYs[k] - 0.5f, 0}));
    copy->transform().setRotation(Quat::euler({45 * vx - 90, 90, -90}));
    copy->setParent(gameObject(), true);
    // Harder hits throw droplets faster and keep them longer: vx = 0.2 and vy = -0.5 give a life
    // of 2.9 seconds and a speed of 2.25 * 2.25 + 5, about 10.06. The copy is destroyed after the
    // same time.
    float life = 2 * std::fabs(vx) + 0.5f + 4 * std::fabs(vy);
    if (auto* ps = copy->getComponentInChildren<ParticleEmitter>()) {
        float s = std::fabs(2.5f * vy) + 1;
        ps->speed = s * s + 5;
        ps->lifetime = life;
        // One throw of the template's droplets (its maxParticles), which rise and fall back
        // within the lifetime: emitting at the template's rate for the whole lifetime left a
        // column of drops hanging over the water.
        ps->burst(ps->maxParticles);
    }
    destroy(copy, life);
}

// ---- Buoyancy ----

bool Water::Floats(const FloatingObject* o) const {
    for (const Member& m : m_Floating)
        if (m.box.get() == o) return true;
    return false;
}

void Water::OnTriggerEnter2D(Collider2D* other) {
    if (!other) return;
    GameObject* g = other->gameObject();
    auto* box = g->getComponent<FloatingObject>();
    // A body with several colliders can enter more than once but must be listed once, or
    // ApplyBuoyancy would push it twice in a step.
    if (!box || Floats(box)) return;
    auto* body = g->getComponent<Rigidbody2D>();
    // ApplyBuoyancy divides by height and density, so a box with either at zero or below is
    // refused here.
    const char* why = !body                 ? "has no Rigidbody2D on its own object"
                      : box->m_Size.y <= 0  ? "has no height"
                      : box->m_Density <= 0 ? "has no positive density"
                                            : nullptr;
    if (why) {
        Log::warning("Water '" + name() + "': the FloatingObject of '" + g->name() + "' " + why +
                     "; it does not float");
        return;
    }
    m_Floating.push_back({Weak<Rigidbody2D>(body), Weak<FloatingObject>(box)});
}

void Water::OnTriggerExit2D(Collider2D* other) {
    if (!other) return;
    auto* box = other->gameObject()->getComponent<FloatingObject>();
    if (!box) return;
    auto it = std::find_if(m_Floating.begin(), m_Floating.end(), [&](const Member& m) { return m.box.get() == box; });
    if (it != m_Floating.end()) m_Floating.erase(it);
}

void Water::ApplyBuoyancy() {
    const float level = transform().transformPoint({m_Size.x / 2, m_Size.y / 2, 0}).y;
    const float dt = Time::fixedDeltaTime();
    for (size_t i = 0; i < m_Floating.size();) {
        Rigidbody2D* b = m_Floating[i].body.get();
        FloatingObject* o = m_Floating[i].box.get();
        if (!b || !o) {
            // Gone with its object: drop it and look at the entry that moves into this place.
            m_Floating.erase(m_Floating.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const float H = o->m_Size.y;
        const float bottom = o->WorldCenter().y - H / 2;
        // Share of the box under water, from 0 to 1: with H = 2, the level at 0 and the bottom at
        // -0.5 it is 0.25. m_SinikDepth is taken off first, so the box must sit that much lower
        // for the same lift.
        const float f = std::clamp((level - bottom - o->m_SinikDepth) / H, 0.0f, 1.0f);
        const float mass = b->mass();
        // The lift equals the weight when f equals the density, so a box of density 0.5 comes to
        // rest half under. Above 1 it sinks, because f cannot exceed 1.
        Vec2 buoyancy{0, f * mass * b->gravityScale() * m_Gravity / o->m_Density};
        // Scaled by mass so that light and heavy bodies lose speed at the same rate.
        Vec2 drag = b->velocity() * (-m_Drag * mass);
        b->addForce(buoyancy + drag);
        if (o->m_FixRotation) {
            float z = wrapDegrees360(b->rotation());
            // Brings the angle to -180 to 180 so that the body turns back the short way: 350
            // becomes -10, and with a step of 0.02 the rotation goes to 350.2.
            if (z > 180) z -= 360;
            b->setRotation(b->rotation() - z * dt);
        }
        b->addTorque(-b->angularVelocity() * m_AngularDrag);
        ++i;
    }
}

// ---- Detectors and particle depth ----

void WaterDetector::describe(TypeBuilder<WaterDetector>& b) {
    b.message("OnTriggerEnter2D", &WaterDetector::OnTriggerEnter2D)
        .message("OnTriggerExit2D", &WaterDetector::OnTriggerExit2D);
}

void WaterDetector::start() {
    if (GameObject* p = gameObject()->parent()) m_Water = p->getComponent<Water>();
    m_LocalX = transform().localPosition().x;
}

// Going in and coming out both disturb the surface; the body's own velocity decides whether the
// node is pushed down or up.
void WaterDetector::OnTriggerEnter2D(Collider2D* other) { push(other); }
void WaterDetector::OnTriggerExit2D(Collider2D* other) { push(other); }

void WaterDetector::push(Collider2D* other) {
    if (!other) return;
    Water* water = m_Water.get();
    if (!water) {
        // A contact can come before the first frame of a detector made this frame.
        GameObject* p = gameObject()->parent();
        water = p ? p->getComponent<Water>() : nullptr;
        if (!water) return;
        m_Water = water;
        m_LocalX = transform().localPosition().x;
    }
    GameObject* g = other->gameObject();
    auto* body = g->getComponent<Rigidbody2D>();
    if (!body) return;
    // A negative index counts as a layer that does not exist, and then no body is ignored.
    int ignore = Layers::index("Water Ignore");
    if (ignore >= 0 && g->layer() == ignore) return;
    // The impulse grows with mass: a body of mass 50 falling at 4 gives -0.2 in y, which Splash
    // then scales and limits.
    water->Splash(m_LocalX, body->velocity() * (body->mass() * 0.001f));
}

void WaterParticleDepth::describe(TypeBuilder<WaterParticleDepth>& b) {
    b.field("m_SortingLayer", &WaterParticleDepth::m_SortingLayer)
        .field("m_OrderInLayer", &WaterParticleDepth::m_OrderInLayer);
}

// The sorting values are copied once, so a later change to the two fields does not reach the
// emitter.
void WaterParticleDepth::start() {
    if (auto* ps = getComponent<ParticleEmitter>()) {
        ps->sortingLayer = m_SortingLayer;
        ps->orderInLayer = m_OrderInLayer;
    }
}
