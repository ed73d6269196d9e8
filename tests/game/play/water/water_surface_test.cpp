// The water surface: building, the simulated window, idle waves, springs, edge easing, pushes
// from detectors and splashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/render/renderers.h"
#include "game/play/water/water.h"
#include "tests/game/play/water/water_fixture.h"

using namespace dt;

namespace {
// A water object named "Pool" at (0, 3) with the given Water fields (JSON object members).
std::string pool(const std::string& fields, const std::string& extra = "") {
    return R"({"name": "Pool", "tag": "Water", "position": [0, 3, 0], "components": [
      {"type": "MeshRenderer"}, {"type": "Water", "fields": {)" +
           fields + "}}" + extra + "]}";
}
}  // namespace

class WaterSurfaceTest : public WaterTest {
protected:
    Water* water() { return comp<Water>("Pool"); }
    void moveCameraTo(float x) {
        Vec3 p = Camera::main()->transform().position();
        Camera::main()->transform().setPosition({x, p.y, p.z});
    }
    std::vector<GameObject*> detectors() {
        std::vector<GameObject*> v;
        for (auto& c : obj("Pool")->children())
            if (!c->destroyPending() && c->getComponent<WaterDetector>()) v.push_back(c.get());
        return v;
    }
};

TEST_F(WaterSurfaceTest, BuildShapesNodesMeshCollidersAndDetectors) {
    struct Case {
        const char* shape;
        float top0, bottom0, topMid, bottomMid;
    };
    // Size 20 x 4, 10 edges: nodes 2 units apart, the middle node 5 at x 0.
    for (Case c :
         {Case{"Rectangle", 2, -2, 2, -2}, Case{"BottomEllipse", 2, 2, 2, -2}, Case{"TopEllipse", -2, -2, 2, -2}}) {
        SCOPED_TRACE(c.shape);
        loadLevel(pool(std::string(R"("m_Shape": ")") + c.shape + R"(", "m_Size": [20, 4], "m_EdgeCount": 10)"));
        Water* w = water();
        ASSERT_TRUE(w);
        ASSERT_EQ(w->NodeCount(), 11);
        EXPECT_FLOAT_EQ(w->m_NodeXs[0], -10);
        EXPECT_FLOAT_EQ(w->m_NodeXs[5], 0);
        EXPECT_FLOAT_EQ(w->m_NodeXs[10], 10);
        EXPECT_NEAR(w->m_Tops[0], c.top0, 1e-4);
        EXPECT_NEAR(w->m_Tops[10], c.top0, 1e-4);
        EXPECT_NEAR(w->m_Bottoms[0], c.bottom0, 1e-4);
        EXPECT_NEAR(w->m_Tops[5], c.topMid, 1e-4);
        EXPECT_NEAR(w->m_Bottoms[5], c.bottomMid, 1e-4);
        // A flat surface stays at rest through the builder's pre-roll (an arch slumps a little).
        if (c.top0 == c.topMid) {
            for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(w->m_NodeYs[i], w->m_Tops[i]) << i;
        }

        auto mesh = w->SurfaceMesh();
        ASSERT_TRUE(mesh);
        EXPECT_EQ(obj("Pool")->getComponent<MeshRenderer>()->mesh, mesh);
        // The body's 2N vertices and 6E indices, then those of the surface band.
        ASSERT_EQ(mesh->positions.size(), 44u);
        ASSERT_EQ(mesh->indices.size(), 120u);
        // Segment 3's quad, cut from its bottom-left to its top-right corner.
        EXPECT_EQ((std::vector<int>(mesh->indices.begin() + 18, mesh->indices.begin() + 24)),
                  (std::vector<int>{6, 7, 9, 6, 9, 8}));
        if (c.top0 == c.topMid) {
            EXPECT_EQ(mesh->positions[7], Vec3(w->m_NodeXs[3], w->m_Tops[3], 0));
        }
        EXPECT_EQ(mesh->positions[6], Vec3(w->m_NodeXs[3], w->m_Bottoms[3], 0));
        EXPECT_FLOAT_EQ(mesh->uvs[7].x, 0.3f);
        EXPECT_FLOAT_EQ(mesh->uvs[7].y, 1);

        auto* box = obj("Pool")->getComponent<BoxCollider2D>();
        auto* poly = obj("Pool")->getComponent<PolygonCollider2D>();
        ASSERT_TRUE(box && poly);
        EXPECT_TRUE(box->isTrigger());
        EXPECT_TRUE(poly->isTrigger());
        if (std::string(c.shape) == "TopEllipse") {
            EXPECT_TRUE(poly->enabled());
            ASSERT_EQ(poly->points().size(), 11u);
            EXPECT_NEAR(poly->points()[5].y, 2, 1e-4);
        } else {
            EXPECT_EQ(box->size(), Vec2(20, 4));
            EXPECT_FALSE(poly->enabled()) << "a stray default square would be a second water region";
        }

        auto d = detectors();
        ASSERT_EQ(d.size(), 10u);
        for (int j = 0; j < 10; ++j) {
            EXPECT_EQ(d[j]->name(), "Trigger");
            EXPECT_NEAR(d[j]->transform().localPosition().x, -10 + 2 * (j + 0.5f), 1e-4);
            EXPECT_NEAR(d[j]->transform().localPosition().y, w->m_Tops[j] - 0.5f, 1e-4);
            EXPECT_EQ(d[j]->transform().localScale(), Vec3(2, 1, 1));
            EXPECT_TRUE(d[j]->getComponent<BoxCollider2D>()->isTrigger());
            EXPECT_EQ(w->m_Detectors[j].get(), d[j]);
        }
    }
}

TEST_F(WaterSurfaceTest, RebuildReplacesTheDetectorsOfTheEarlierBuild) {
    loadLevel(pool(R"("m_Size": [20, 4], "m_EdgeCount": 10)"));
    water()->m_EdgeCount = 12;
    water()->Build();
    EXPECT_EQ(detectors().size(), 12u);
    EXPECT_EQ(obj("Pool")->children().size(), 12u);
    EXPECT_EQ(water()->m_NodeXs.size(), 13u);
}

TEST_F(WaterSurfaceTest, StoredArraysOfAnotherEdgeCountAreRebuiltAndTooFewEdgesStayStill) {
    // Arrays of a 5-edge build stored with an edge count of 10.
    loadLevel(pool(R"("m_Size": [20, 4], "m_EdgeCount": 10, "m_NodeXs": [0,1,2,3,4,5], "m_NodeYs": [0,0,0,0,0,0],
                      "m_Velocities": [0,0,0,0,0,0], "m_Accelerations": [0,0,0,0,0,0], "m_Tops": [0,0,0,0,0,0],
                      "m_Bottoms": [0,0,0,0,0,0])"));
    EXPECT_EQ(log->count("Water 'Pool'"), 1);
    EXPECT_EQ(water()->m_NodeXs.size(), 11u);
    EXPECT_EQ(detectors().size(), 10u);

    log->clear();
    loadLevel(pool(R"("m_Size": [20, 4], "m_EdgeCount": 3)"));
    EXPECT_EQ(log->count("Water 'Pool'"), 1);
    EXPECT_TRUE(detectors().empty());
    water()->Splash(0, {1, 1});
    step(10);
    EXPECT_EQ(water()->NodeCount(), 0);
}

TEST_F(WaterSurfaceTest, ActiveWindowFollowsTheCamera) {
    // 40 edges 1 unit apart from x -20; a window of 10 nodes; bounds at -25 and 25.
    loadLevel(pool(R"("m_Size": [40, 2], "m_EdgeCount": 40, "m_MaxActiveNodes": 10)"));
    Water* w = water();
    EXPECT_FLOAT_EQ(w->LeftBound(), -25);
    EXPECT_FLOAT_EQ(w->RightBound(), 25);
    struct Case {
        float cameraX;
        int first, end;
    };
    for (Case c : {Case{0, 15, 25}, Case{0.5f, 16, 26}, Case{1.5f, 16, 26}, Case{-24, 0, 1}, Case{23, 38, 41},
                   Case{-25.5f, 0, 0}, Case{25.5f, 0, 0}}) {
        moveCameraTo(c.cameraX);
        w->ComputeActiveWindow();
        EXPECT_EQ(w->FirstActive(), c.first) << "camera x " << c.cameraX;
        EXPECT_EQ(w->EndActive(), c.end) << "camera x " << c.cameraX;
    }

    // Fewer nodes than the window: all of them, wherever the camera is within the bounds.
    loadLevel(pool(R"("m_Size": [40, 2], "m_EdgeCount": 40)"));
    for (float x : {0.0f, -110.0f, 110.0f}) {
        moveCameraTo(x);
        water()->ComputeActiveWindow();
        EXPECT_EQ(water()->FirstActive(), 0);
        EXPECT_EQ(water()->EndActive(), 41);
    }
}

TEST_F(WaterSurfaceTest, CameraBeyondTheBoundsFreezesAllButTheEasedEdges) {
    loadLevel(pool(R"("m_Size": [40, 2], "m_EdgeCount": 40, "m_MaxActiveNodes": 10)"));
    Water* w = water();
    moveCameraTo(30);
    w->m_NodeYs[20] = w->m_Tops[20] + 0.5f;
    w->m_Velocities[20] = 0.1f;
    w->m_NodeYs[2] = w->m_Tops[2] + 0.6f;
    w->m_NodeYs[38] = w->m_Tops[2] + 0.6f;
    w->m_NodeYs[0] = w->m_Tops[0] + 1;
    step(30);
    EXPECT_FLOAT_EQ(w->m_NodeYs[20], w->m_Tops[20] + 0.5f);
    EXPECT_FLOAT_EQ(w->m_Velocities[20], 0.1f);
    EXPECT_FLOAT_EQ(w->m_NodeYs[0], w->m_Tops[0]);
    EXPECT_NEAR(w->m_NodeYs[2], w->m_Tops[2], 1e-4);
    EXPECT_NEAR(w->m_NodeYs[38], w->m_Tops[2], 1e-4);

    // One easing keeps k/6 of the displacement of the k-th node from either end.
    w->m_NodeYs[2] = w->m_Tops[2] + 0.6f;
    w->m_NodeYs[35] = w->m_Tops[5] + 0.6f;
    w->EaseEdges();
    EXPECT_NEAR(w->m_NodeYs[2], w->m_Tops[2] + 0.2f, 1e-5);
    EXPECT_NEAR(w->m_NodeYs[35], w->m_Tops[5] + 0.5f, 1e-5);
}

TEST_F(WaterSurfaceTest, SpringsSpreadAPushEvenlyAndDieDown) {
    loadLevel(pool(R"("m_Size": [40, 2], "m_EdgeCount": 40)"));
    Water* w = water();
    w->m_NodeYs[20] += 1;
    w->ComputeActiveWindow();
    w->StepSprings();
    float left = w->m_NodeYs[19] - w->m_Tops[19], right = w->m_NodeYs[21] - w->m_Tops[21];
    EXPECT_GT(left, 0.05f);
    EXPECT_NEAR(left, right, 1e-5);
    EXPECT_LT(w->m_NodeYs[20] - w->m_Tops[20], 1);
    EXPECT_LT(w->m_Accelerations[20], 0) << "the spring pulls a raised node down";

    step(60 * 20);
    for (int i = 0; i < 41; ++i) {
        EXPECT_NEAR(w->m_NodeYs[i], w->m_Tops[i], 0.01f) << i;
        EXPECT_TRUE(std::isfinite(w->m_Velocities[i]));
    }
    EXPECT_FLOAT_EQ(w->m_NodeYs[0], w->m_Tops[0]);
    EXPECT_FLOAT_EQ(w->m_NodeYs[40], w->m_Tops[0]);
}

TEST_F(WaterSurfaceTest, IdlePushersKickNodesOncePerPassAndFastOnesSkip) {
    struct Case {
        float speed;  // nodes per second; one physics step is 0.02 s
        std::vector<int> firstCycle;
    };
    std::vector<int> every(20);
    for (int p = 0; p < 20; ++p) every[p] = p;
    for (Case c : {Case{25, every}, Case{100, {2, 4, 6, 8, 10, 12, 14, 16, 18, 19}}}) {
        SCOPED_TRACE(c.speed);
        // N = 41, two pushers 20 nodes apart.
        loadLevel(pool(R"("m_Size": [40, 2], "m_EdgeCount": 40, "m_IdleWaveNum": 2, "m_IdleWaveForce": 0.01,
                          "m_IdleWavesSpeed": )" +
                       std::to_string(c.speed)));
        Water* w = water();
        std::vector<int> kicked;
        for (int n = 0; n < 200; ++n) {
            w->ApplyIdleWaves();
            std::vector<int> now;
            for (int i = 0; i < 41; ++i)
                if (w->IdleForces()[i] != 0) now.push_back(i);
            if (now.empty()) continue;
            ASSERT_EQ(now.size(), 2u);
            EXPECT_EQ(now[1], now[0] + 20);
            EXPECT_FLOAT_EQ(w->IdleForces()[now[0]], -0.01f);
            kicked.push_back(now[0]);
        }
        // The pushers have been running since the level started: follow the cycle from where
        // they stand.
        ASSERT_GT(kicked.size(), 2 * c.firstCycle.size());
        auto at = std::find(c.firstCycle.begin(), c.firstCycle.end(), kicked[0]);
        ASSERT_NE(at, c.firstCycle.end()) << kicked[0];
        size_t offset = static_cast<size_t>(at - c.firstCycle.begin());
        for (size_t i = 0; i < kicked.size(); ++i)
            EXPECT_EQ(kicked[i], c.firstCycle[(i + offset) % c.firstCycle.size()]) << "kick " << i;
    }
}

TEST_F(WaterSurfaceTest, IdleWavesNeedTenNodesPerPusher) {
    // N = 11 with two pushers: off.
    loadLevel(pool(R"("m_Size": [10, 2], "m_EdgeCount": 10, "m_IdleWaveNum": 2, "m_IdleWaveForce": 0.05,
                      "m_IdleWavesSpeed": 10)"));
    step(60);
    for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(water()->m_NodeYs[i], water()->m_Tops[i]);
}

TEST_F(WaterSurfaceTest, PushReachesTheNearestNodeWithinTheSurface) {
    // 10 edges from x -5 to 5.
    loadLevel(pool(R"("m_Size": [10, 2], "m_EdgeCount": 10, "m_MaxVelocity": [1, 1])"));
    struct Case {
        float x;
        Vec2 impulse;
        int node;  // -1: no node moves
        float dv;
    };
    for (Case c :
         {Case{-5, {0.5f, 0.25f}, 0, 0.3f}, Case{5, {0.5f, 0.25f}, 10, 0.3f}, Case{-5.01f, {0.5f, 0.25f}, -1, 0},
          Case{5.01f, {0.5f, 0.25f}, -1, 0}, Case{0.49f, {0, 0.5f}, 5, 0.4f}, Case{0.5f, {0, 0.5f}, 6, 0.4f},
          Case{1.5f, {0, 0.5f}, 6, 0.4f}, Case{0, {-3, -4}, 5, -0.6f}}) {
        Water* w = water();
        std::fill(w->m_Velocities.begin(), w->m_Velocities.end(), 0.0f);
        w->Splash(c.x, c.impulse);
        for (int i = 0; i < 11; ++i)
            EXPECT_NEAR(w->m_Velocities[i], i == c.node ? c.dv : 0, 1e-6) << "x " << c.x << " node " << i;
    }

    // The default clamp of (0, 0) stops every push.
    loadLevel(pool(R"("m_Size": [10, 2], "m_EdgeCount": 10)"));
    water()->Splash(0, {5, 5});
    for (float v : water()->m_Velocities) EXPECT_EQ(v, 0);
}

TEST_F(WaterSurfaceTest, ABodyCrossingTheSurfacePushesOnceGoingInAndOnceComingOut) {
    // Springs, damping and spread off, so that a node's velocity is the sum of its pushes. A
    // 2 kg box sinks at 2 units per second through the detector of segment 5 (x 0 to 1), whose
    // push lands on node 6 (5.5 rounds to the even 6): impulse 2 * 2 * 0.001 = 0.004, scaled by
    // 100 to 0.4 (inside the clamp of 1), each push 0.8 * 0.4 downward.
    const std::string level = pool(R"("m_Size": [10, 4], "m_EdgeCount": 10, "m_Tension": 0, "m_Damping": 0,
                                      "m_Spread": 0, "m_VelocityScale": [100, 100], "m_MaxVelocity": [1, 1])");
    struct Case {
        const char* name;
        const char* layer;
        float push;
    };
    for (Case c : {Case{"body", "Default", -0.32f}, Case{"Water Ignore", "Water Ignore", 0}}) {
        SCOPED_TRACE(c.name);
        loadLevel(level + R"(, {"name": "Crate", "layer": ")" + c.layer + R"(", "position": [0.5, 7, 0], "components": [
                      {"type": "Rigidbody2D", "fields": {"mass": 2, "gravityScale": 0, "velocity": [0, -2]}},
                      {"type": "BoxCollider2D", "fields": {"size": [0.6, 0.6]}}]})");
        Water* w = water();
        std::fill(w->m_Velocities.begin(), w->m_Velocities.end(), 0.0f);
        // In: its bottom reaches the detector's top (y 5) at 0.85 s; out: its top leaves the
        // detector's bottom (y 4) at 1.65 s.
        ASSERT_TRUE(stepUntil([&] { return obj("Crate")->transform().position().y < 5.4f; }, 120));
        EXPECT_NEAR(obj("Crate")->getComponent<Rigidbody2D>()->velocity().y, -2, 1e-4);
        for (float v : w->m_Velocities) EXPECT_EQ(v, 0) << "not in yet";
        stepSeconds(0.3);
        for (int i = 0; i < 11; ++i) EXPECT_NEAR(w->m_Velocities[i], i == 6 ? c.push : 0, 1e-5) << "in, node " << i;
        stepSeconds(0.8);
        for (int i = 0; i < 11; ++i)
            EXPECT_NEAR(w->m_Velocities[i], i == 6 ? 2 * c.push : 0, 1e-5) << "out, node " << i;
    }

    // A collider without a body of its own, moved through a detector by code.
    loadLevel(pool(R"("m_Size": [10, 4], "m_EdgeCount": 10, "m_VelocityScale": [100, 100], "m_MaxVelocity": [1, 1])") +
              R"(, {"name": "Post", "position": [0.3, 8, 0], "components": [{"type": "BoxCollider2D"}]})");
    step(2);
    obj("Post")->transform().setPosition({0.3f, 4.6f, 0});
    step(10);
    obj("Post")->transform().setPosition({0.3f, 8, 0});
    step(10);
    for (float v : water()->m_Velocities) EXPECT_EQ(v, 0);
}

class WaterPictureTest : public WaterSurfaceTest {
protected:
    WaterPictureTest() { drawFrames = true; }  // reads the rendered picture
};

TEST_F(WaterPictureTest, TheWaterIsDrawnWithoutSeams) {
    // Node columns at fractional pixel positions (20.3 units over 37 edges, 60 pixels a unit):
    // every pixel of a row under the flat surface is water, none the background between them.
    loadLevel(pool(R"("m_Size": [20.3, 4], "m_EdgeCount": 37)"));
    step();
    auto frame = RenderSystem::get()->lastFrame();
    ASSERT_TRUE(frame);
    const Color sky = frame->pixel(static_cast<int>(screenOf(Vec3{0, 4, 0}).x), frame->height - 5);
    int seams = 0;
    for (float y : {3.0f, 4.0f, 4.8f}) {
        const Vec2 at = screenOf(Vec3{0, y, 0});
        const Color water = frame->pixel(static_cast<int>(at.x), static_cast<int>(at.y));
        ASSERT_FALSE(water == sky) << "the water is drawn at y " << y;
        for (float x = -9.9f; x < 9.9f; x += 1.0f / 60) {
            const Vec2 p = screenOf(Vec3{x, y, 0});
            seams += frame->pixel(static_cast<int>(p.x), static_cast<int>(p.y)) == water ? 0 : 1;
        }
    }
    EXPECT_EQ(seams, 0);
}

TEST_F(WaterSurfaceTest, SplashThrowsParticlesThatGoWithTheirLifetime) {
    loadLevel(pool(R"("m_Size": [10, 2], "m_EdgeCount": 10, "m_MaxVelocity": [1, 1],
                      "m_Splash": "Prefabs/River/WaterSplash", "m_SplashRate": 1)"));
    Water* w = water();
    w->Splash(0, {1, 1});
    GameObject* copy = nullptr;
    for (auto& c : obj("Pool")->children())
        if (c->getComponentInChildren<ParticleEmitter>()) copy = c.get();
    ASSERT_TRUE(copy);
    auto* ps = copy->getComponentInChildren<ParticleEmitter>();
    EXPECT_FLOAT_EQ(ps->speed, 3.5f * 3.5f + 5);
    EXPECT_FLOAT_EQ(ps->lifetime, 2 + 0.5f + 4);
    // One throw of its droplets, not a stream for the whole lifetime.
    EXPECT_EQ(static_cast<int>(ps->particleCount()), ps->maxParticles);
    EXPECT_FALSE(ps->isPlaying());
    // Emission leans 45 degrees toward +x per unit of sideways push.
    Vec3 axis = copy->transform().rotation().rotate({0, 0, 1});
    EXPECT_NEAR(axis.x, std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(axis.y, std::sqrt(0.5f), 1e-4);
    Vec3 at = copy->transform().position();
    EXPECT_NEAR(at.x, 0, 1e-4);
    EXPECT_NEAR(at.y, 3 + w->m_NodeYs[5] - 0.5f, 1e-4);

    Weak<GameObject> gone(copy);
    stepSeconds(6.6);
    EXPECT_FALSE(gone.get());

    // A missing template: one line, the push still happens.
    w->m_Splash.path = "Prefabs/River/NoSuchSplash";
    std::fill(w->m_Velocities.begin(), w->m_Velocities.end(), 0.0f);
    w->Splash(0, {0, 1});
    EXPECT_EQ(log->count("NoSuchSplash"), 1);
    EXPECT_NEAR(w->m_Velocities[5], 0.8f, 1e-6);
}

// The surface is drawn as one pale band that rides the waves: over the crest of a push and
// over the still water beside it the topmost water is paler than the water under it, the band
// stands higher at the crest, and below the band the water only darkens toward the bottom.
TEST_F(WaterPictureTest, TheSurfaceIsOnePaleBandRidingTheWaves) {
    loadLevel(R"({"name": "Pool", "tag": "Water", "position": [0, 3, 0], "components": [
      {"type": "MeshRenderer", "fields": {"color": "#3FB6F2B0"}},
      {"type": "Water", "fields": {"m_Size": [20, 4], "m_EdgeCount": 40, "m_MaxVelocity": [1, 1]}}]})");
    Water* w = water();
    w->Splash(0, {0, 1});
    step(2);
    const float crest = w->m_NodeYs[20], still = w->m_NodeYs[32];
    ASSERT_GT(crest, still + 0.3f) << "the push raised the surface";
    auto frame = RenderSystem::get()->lastFrame();
    ASSERT_TRUE(frame);
    auto light = [&](float x, float y) {
        const Vec2 p = screenOf(Vec3{x, y, 0});
        const Color c = frame->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
        return c.r + c.g + c.b;
    };
    const float sky = light(-8, 6);
    for (float x : {0.0f, 6.0f}) {
        SCOPED_TRACE(x);
        const float top = 3 + (x == 0 ? crest : still);
        EXPECT_EQ(light(x, top + 0.08f), sky) << "nothing drawn above the surface";
        const float band = light(x, top - 0.05f);
        EXPECT_GT(band, light(x, top - 0.3f) + 0.1f) << "the band is paler than the water under it";
        float last = light(x, top - 0.3f);
        for (float depth = 0.6f; depth < 3.9f; depth += 0.3f) {
            const float l = light(x, top - depth);
            EXPECT_LE(l, last + 0.02f) << "a second pale slab " << depth << " under the surface";
            last = l;
        }
    }
    EXPECT_NE(light(0, 3 + crest - 0.05f), light(6, 3 + crest - 0.05f)) << "the band follows the crest";
}
