// Bodies and shapes: keeping objects and bodies in step, mass, and shapes built from the
// object's scale and outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/engine/physics/physics_fixture.h"

using namespace dt;

class Bodies : public dt::test::PhysicsTest {};

namespace {
// The physics layer's outline segments, each handed to a function.
struct Segments final : PhysicsDebugDraw {
    explicit Segments(std::function<void(Vec2, Vec2, Color)> f) : fn(std::move(f)) {}
    void segment(Vec2 a, Vec2 b, Color c) override { fn(a, b, c); }
    std::function<void(Vec2, Vec2, Color)> fn;
};
}  // namespace

TEST_F(Bodies, DynamicBodiesWriteTheirPoseAndCodeMovesTeleportThem) {
    GameObject* g = box("crate", {0, 5}, {1, 1}, RigidbodyType2D::Dynamic);
    g->transform().setPosition({0, 5, 3});  // z is the object's own
    auto* rb = g->getComponent<Rigidbody2D>();
    rb->setAngularVelocity(90);
    steps(10);
    Vec3 p = g->transform().position();
    EXPECT_LT(p.y, 5.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    EXPECT_NEAR(rb->position().y, p.y, 1e-5f);
    EXPECT_NEAR(g->transform().angle(), 18.0f, 0.5f);  // 90 deg/s for 0.2 s, little angular drag

    g->transform().setPosition({7, 5, 3});
    steps();
    EXPECT_NEAR(rb->position().x, 7.0f, 1e-4f);
    EXPECT_NEAR(g->transform().position().x, 7.0f, 1e-4f);
}

TEST_F(Bodies, BodiesFollowMovingParents) {
    // A kinematic body under a parent moved by code, and one under a falling dynamic body.
    GameObject* carrier = GameObject::create("carrier");
    GameObject* rider = box("rider", {1, 0}, {0.5f, 0.5f}, RigidbodyType2D::Kinematic);
    rider->setParent(carrier);
    GameObject* faller = box("faller", {10, 10}, {1, 1}, RigidbodyType2D::Dynamic);
    GameObject* seat = box("seat", {10, 11}, {0.5f, 0.5f}, RigidbodyType2D::Kinematic);
    seat->setParent(faller);
    steps();

    carrier->transform().setPosition({5, 2, 0});
    carrier->transform().setLocalEulerAngles({0, 0, 90});
    steps();
    Rigidbody2D* rb = rider->getComponent<Rigidbody2D>();
    EXPECT_NEAR(rb->position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(rb->position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(rb->rotation(), 90.0f, 1e-3f);
    EXPECT_EQ(Physics2D::overlapPoint({5, 3}), rider->getComponent<Collider2D>());

    steps(20);
    float fallerY = faller->getComponent<Rigidbody2D>()->position().y;
    EXPECT_LT(fallerY, 9.5f);
    EXPECT_NEAR(seat->transform().position().y, fallerY + 1, 1e-4f);
    Physics2D::syncTransforms();  // the step's own sync brings the body there too
    EXPECT_NEAR(seat->getComponent<Rigidbody2D>()->position().y, fallerY + 1, 1e-4f);
}

TEST_F(Bodies, ChildCollidersJoinTheNearestBodyAbove) {
    GameObject* cart = box("cart", {0, 0}, {2, 0.5f}, RigidbodyType2D::Dynamic);
    GameObject* mid = GameObject::create("mid", cart);
    GameObject* zone = GameObject::create("zone", mid);
    zone->transform().setLocalPosition({0, 1, 0});
    auto* zc = zone->addComponent<CircleCollider2D>();
    Rigidbody2D* cartBody = cart->getComponent<Rigidbody2D>();
    EXPECT_EQ(zc->attachedRigidbody(), cartBody);
    EXPECT_EQ(cartBody->attachedColliders().size(), 2u);

    // A body added in between takes the collider over; removed, the collider goes back up,
    // and without any body above it stands on its own.
    auto* midBody = mid->addComponent<Rigidbody2D>();
    EXPECT_EQ(zc->attachedRigidbody(), midBody);
    destroyImmediate(midBody);
    EXPECT_EQ(zc->attachedRigidbody(), cartBody);
    zone->setParent(nullptr);
    steps();
    EXPECT_EQ(zc->attachedRigidbody(), nullptr);
    EXPECT_TRUE(zc->overlapPoint(zone->transform().position().xy()));
}

TEST_F(Bodies, LongConcaveOutlinesAreTiledByTheirPieces) {
    // A strip of level ground: a flat bottom, a wavy top of 160 points with a pit in the middle.
    std::vector<Vec2> outline = {{0, -3}, {32, -3}};
    for (int i = 160; i >= 0; --i) {
        float x = 0.2f * static_cast<float>(i);
        float y = 0.8f * std::sin(x) + 0.1f * std::sin(7.0f * x);
        if (x > 14 && x < 18) y = -2;  // the pit
        outline.push_back({x, y});
    }
    GameObject* g = GameObject::create("ground");
    auto* poly = g->addComponent<PolygonCollider2D>();
    poly->setPoints(outline);
    ASSERT_GE(poly->fixtures().size(), 2u);

    // The pieces cover the outline exactly once: their areas add up to its area (a piece left
    // out, two overlapping or one not convex, which the simulation would take by its hull,
    // would not), and a point is in a piece exactly when it is inside the outline.
    float pieces = 0, whole = 0;
    Segments areas([&](Vec2 a, Vec2 b, Color) { pieces += Vec2::cross(a, b) / 2; });
    physics->drawShapes(areas);
    for (size_t i = 0; i < outline.size(); ++i) whole += Vec2::cross(outline[i], outline[(i + 1) % outline.size()]) / 2;
    EXPECT_NEAR(pieces, whole, 1e-5f * whole);
    auto inside = [&](Vec2 p) {
        bool in = false;
        for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            Vec2 a = outline[i], b = outline[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
        }
        return in;
    };
    auto nearOutline = [&](Vec2 p) {
        for (size_t i = 0; i < outline.size(); ++i) {
            Vec2 a = outline[i], d = outline[(i + 1) % outline.size()] - a;
            float t = std::clamp(Vec2::dot(p - a, d) / Vec2::dot(d, d), 0.0f, 1.0f);
            if ((a + d * t - p).length() < 0.02f) return true;
        }
        return false;
    };
    int tested = 0;
    for (float x = 0.05f; x < 32; x += 0.3f)
        for (float y = -2.95f; y < 1.2f; y += 0.13f) {
            Vec2 p{x, y};
            if (nearOutline(p)) continue;
            ++tested;
            EXPECT_EQ(poly->overlapPoint(p), inside(p)) << "at " << x << ", " << y;
        }
    EXPECT_GT(tested, 2500);
}

TEST_F(Bodies, ExplicitMassOverridesDensity) {
    GameObject* g = box("crate", {0, 0}, {2, 2}, RigidbodyType2D::Dynamic);
    auto* rb = g->getComponent<Rigidbody2D>();
    rb->setGravityScale(0);
    g->getComponent<BoxCollider2D>()->setDensity(10);
    rb->setMass(2);
    EXPECT_FLOAT_EQ(rb->mass(), 2.0f);
    rb->addForce({4, 0}, ForceMode2D::Impulse);
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-5f);
    g->transform().setLocalScale({2, 2, 1});  // a bigger shape keeps the mass
    steps();
    EXPECT_FLOAT_EQ(rb->mass(), 2.0f);

    rb->setUseAutoMass(true);
    EXPECT_NEAR(rb->mass(), 10 * 16.0f, 1e-2f);  // 4 x 4 m at density 10

    rb->setUseAutoMass(false);
    rb->setCenterOfMass({0.5f, 0});
    EXPECT_NEAR(rb->worldCenterOfMass().x, g->transform().position().x + 1.0f, 1e-4f);  // scaled by 2
}

TEST_F(Bodies, ShapesFollowScaleMirrorAndOutline) {
    // A right triangle with its right angle at the origin, pointing to +x.
    GameObject* g = GameObject::create("wedge");
    auto* poly = g->addComponent<PolygonCollider2D>();
    poly->setPoints({{0, 0}, {2, 0}, {0, 1}});
    EXPECT_TRUE(poly->overlapPoint({1.5f, 0.1f}));
    g->transform().setLocalScale({-1, 1, 1});
    steps();
    EXPECT_FALSE(poly->overlapPoint({1.5f, 0.1f}));
    EXPECT_TRUE(poly->overlapPoint({-1.5f, 0.1f}));
    g->transform().setLocalScale({-2, 1, 1});
    steps();
    EXPECT_TRUE(poly->overlapPoint({-3.5f, 0.05f}));

    // A concave outline of 12 points, a U: the arms are solid, the notch is not.
    GameObject* u = GameObject::create("u");
    u->transform().setPosition({20, 0, 0});
    auto* up = u->addComponent<PolygonCollider2D>();
    up->setPoints({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 1}});
    EXPECT_GE(up->fixtures().size(), 2u);
    for (Vec2 p : {Vec2{20.5f, 1.5f}, Vec2{22.5f, 1.5f}, Vec2{21.5f, 0.5f}}) EXPECT_TRUE(up->overlapPoint(p));
    EXPECT_FALSE(up->overlapPoint({21.5f, 1.5f}));

    // Degenerate outlines build nothing rather than a made-up shape.
    up->setPoints({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_TRUE(up->fixtures().empty());
}

TEST_F(Bodies, LinesStopBodiesFromTheSidesTheyAreSolidOn) {
    struct Case {
        const char* name;
        bool oneSided, fromBelow, mirrored;
        float restY;  // NAN: passes through
    };
    const float through = std::nanf("");
    const Case cases[] = {
        {"two-sided, from above", false, false, false, 0.75f},
        {"two-sided, from below", false, true, false, 0.25f},
        {"one-sided, from above", true, false, false, 0.75f},
        {"one-sided, from below", true, true, false, through},
        {"one-sided mirrored, from above", true, false, true, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* line = GameObject::create("line");
        if (c.mirrored) line->transform().setLocalScale({-1, 1, 1});
        auto* chain = line->addComponent<ChainCollider2D>();
        chain->setOneSided(c.oneSided);
        chain->setPoints({{5, 0}, {0, 0.5f}, {-5, 0}});  // right to left: solid on top when one-sided
        GameObject* ball = GameObject::create("ball");
        ball->transform().setPosition({0, c.fromBelow ? -2.0f : 2.0f, 0});
        auto* rb = ball->addComponent<Rigidbody2D>();
        rb->setGravityScale(c.fromBelow ? -1 : 1);
        ball->addComponent<CircleCollider2D>()->setRadius(0.25f);
        steps(60);
        float y = ball->transform().position().y;
        // Resting against the peak of the line (y 0.5) with its 0.25 radius, or gone past it.
        if (std::isnan(c.restY))
            EXPECT_GT(y, 2.0f);
        else
            EXPECT_NEAR(y, c.restY, 0.03f);
        destroyImmediate(ball);
        destroyImmediate(line);
    }
}

TEST_F(Bodies, EveryOutlineSegmentGoesToTheDrawerInItsKindsColour) {
    std::vector<Color> colours;
    Segments out([&](Vec2, Vec2, Color c) { colours.push_back(c); });
    box("crate", {0, 0}, {1, 1}, RigidbodyType2D::Static);
    box("sensor", {3, 0}, {1, 1}, RigidbodyType2D::Static, true);
    physics->drawShapes(out);
    ASSERT_EQ(colours.size(), 8u);
    EXPECT_NE(colours.front(), colours.back()) << "a trigger is told from a solid collider";
}

TEST_F(Bodies, ForcesAndImpulsesInWorldAndBodySpace) {
    // A 2 kg body turned by 90 degrees, without gravity: what one step of each push leaves.
    struct Case {
        const char* name;
        std::function<void(Rigidbody2D&)> push;
        Vec2 velocity;
        float spin;  // deg/s
    };
    const Case cases[] = {
        {"world impulse",
         [](Rigidbody2D& rb) {
             rb.addForce({4, 0}, ForceMode2D::Impulse);
         },
         {2, 0},
         0},
        {"body impulse",
         [](Rigidbody2D& rb) {
             rb.addRelativeForce({4, 0}, ForceMode2D::Impulse);
         },
         {0, 2},
         0},
        {"force for one step",
         [](Rigidbody2D& rb) {
             rb.addForce({100, 0});
         },
         {100 * 0.02f / 2, 0},
         0},
        {"torque impulse",
         [](Rigidbody2D& rb) { rb.addTorque(rb.inertia() * kDeg2Rad * 90, ForceMode2D::Impulse); },
         {0, 0},
         90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = box("b", {0, 0}, {1, 1}, RigidbodyType2D::Dynamic);
        g->transform().setLocalEulerAngles({0, 0, 90});
        auto* rb = g->getComponent<Rigidbody2D>();
        rb->setGravityScale(0);
        rb->setAngularDrag(0);
        rb->setMass(2);
        steps();  // picks up the turn
        c.push(*rb);
        steps();
        EXPECT_NEAR(rb->velocity().x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(rb->velocity().y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(rb->angularVelocity(), c.spin, 1e-2f);
        rb->sleep();
        EXPECT_TRUE(rb->isSleeping());
        rb->wakeUp();
        EXPECT_FALSE(rb->isSleeping());
        destroyImmediate(g);
    }
}
