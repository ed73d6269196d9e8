// Physics steps of a busy level scene through the engine layer, beside the same scene built with
// raw Box2D calls in the same binary, at several body counts. Both sides are built from one
// description (Scene below): N dynamic bodies, circles and boxes in rows of at least 20, dropped
// onto an edge ground that widens with the rows; a 40-link hinged chain hanging from a static
// anchor beside the pile; 30 static box triggers standing spread over the pile. Same gravity,
// friction, density, damping and step (0.02 s, 8 velocity and 3 position iterations).
//
// Each run builds its scene outside the timed part and steps it a fixed number of times from
// the same start, so both sides measure the same motion (falling, piling up, settling, then lying
// asleep where the swinging chain does not reach: there the layer's per-body and per-contact
// costs weigh most). The
// engine side runs whole engine frames of one physics step each: body sync, the Box2D step,
// pose write-back, contact dispatch and the component passes (no object answers a contact
// message). Runs of both sides and every count are interleaved so that a busy machine slows
// them alike; at the end the ratio of the median CPU times engine / raw is printed per count.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/interleaved.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"

namespace {

constexpr int kSteps = 600;  // 12 s of play: the drop, the pile settling, the rest
constexpr int kRuns = 7;     // per side and count
constexpr int kCounts[] = {50, 200, 800, 3200};

// The scene both sides build. Lengths in metres; boxes by full size.
struct Scene {
    static constexpr int kLinks = 40, kTriggers = 30;
    static constexpr float kFriction = 0.4f, kDensity = 1.0f, kAngularDamping = 0.05f;
    static constexpr float kRadius = 0.35f;      // round bodies
    static constexpr dt::Vec2 kBox{0.7f, 0.7f};  // square bodies
    static constexpr dt::Vec2 kTriggerSize{0.5f, 3.0f};
    static constexpr dt::Vec2 kLinkSize{0.4f, 0.1f};
    static constexpr float kSpacing = 0.9f, kLeft = -9.0f;

    int bodies = 200;
    // Rows of 20 up to 200 bodies; beyond, ten rows that grow wider.
    int columns() const { return std::max(20, bodies / 10); }
    float width() const { return static_cast<float>(columns()) * kSpacing; }
    dt::Vec2 body(int i) const {
        return {kLeft + static_cast<float>(i % columns()) * kSpacing,
                1.0f + static_cast<float>(i / columns()) * kSpacing};
    }
    static bool round(int i) { return i % 2 == 1; }
    dt::Vec2 trigger(int i) const {
        return {kLeft - 0.5f + static_cast<float>(i) * width() / static_cast<float>(kTriggers), 1.5f};
    }
    // The chain's static anchor, just right of the pile; links start level to its right, each
    // hinged at its left end, and swing down onto the pile's edge.
    dt::Vec2 anchor() const { return {kLeft + width() + 1.0f, 18.0f}; }
    dt::Vec2 link(int i) const { return {anchor().x + kLinkSize.x * (static_cast<float>(i) + 0.5f), anchor().y}; }
    dt::Vec2 hinge(int i) const { return {anchor().x + kLinkSize.x * static_cast<float>(i), anchor().y}; }
    dt::Vec2 groundFrom() const { return {-20, 0}; }
    dt::Vec2 groundTo() const { return {anchor().x + 10.0f, 0}; }
};

std::unique_ptr<dt::Engine> buildEngineScene(const Scene& scene) {
    dt::Log::setTerminalSink(false);
    auto engine = std::make_unique<dt::Engine>();
    engine->addModule(std::make_unique<dt::Physics2D>());
    auto object = [](const char* name, dt::Vec2 at) {
        dt::GameObject* g = dt::GameObject::create(name);
        g->transform().setPosition(dt::Vec3(at));
        return g;
    };
    auto* edge = object("ground", {0, 0})->addComponent<dt::EdgeCollider2D>();
    edge->setPoints({scene.groundFrom(), scene.groundTo()});
    edge->setFriction(Scene::kFriction);
    for (int i = 0; i < Scene::kTriggers; ++i) {
        auto* c = object("trigger", scene.trigger(i))->addComponent<dt::BoxCollider2D>();
        c->setSize(Scene::kTriggerSize);
        c->setTrigger(true);
        c->setFriction(Scene::kFriction);
    }
    auto dynamicBody = [&](const char* name, dt::Vec2 at) {
        dt::GameObject* g = object(name, at);
        auto* rb = g->addComponent<dt::Rigidbody2D>();
        rb->setUseAutoMass(true);
        rb->setAngularDrag(Scene::kAngularDamping);
        return rb;
    };
    for (int i = 0; i < scene.bodies; ++i) {
        dt::GameObject* g = dynamicBody("body", scene.body(i))->gameObject();
        dt::Collider2D* c = nullptr;
        if (Scene::round(i)) {
            auto* cc = g->addComponent<dt::CircleCollider2D>();
            cc->setRadius(Scene::kRadius);
            c = cc;
        } else {
            auto* bc = g->addComponent<dt::BoxCollider2D>();
            bc->setSize(Scene::kBox);
            c = bc;
        }
        c->setDensity(Scene::kDensity);
        c->setFriction(Scene::kFriction);
    }
    auto* anchor = object("anchor", scene.anchor())->addComponent<dt::Rigidbody2D>();
    anchor->setBodyType(dt::RigidbodyType2D::Static);
    dt::Rigidbody2D* prev = anchor;
    for (int i = 0; i < Scene::kLinks; ++i) {
        dt::Rigidbody2D* rb = dynamicBody("link", scene.link(i));
        auto* c = rb->gameObject()->addComponent<dt::BoxCollider2D>();
        c->setSize(Scene::kLinkSize);
        c->setDensity(Scene::kDensity);
        c->setFriction(Scene::kFriction);
        auto* h = rb->gameObject()->addComponent<dt::HingeJoint2D>();
        h->setAnchor({-Scene::kLinkSize.x / 2, 0});
        h->setConnectedBody(prev);
        prev = rb;
    }
    engine->step(1, dt::Engine::kFixedStep);  // joints are made at the first step
    return engine;
}

void BM_EqualSceneEngine(benchmark::State& state, Scene scene) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = buildEngineScene(scene);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) engine->step(1, dt::Engine::kFixedStep);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

b2Vec2 b2v(dt::Vec2 v) { return {v.x, v.y}; }

std::unique_ptr<b2World> buildRawScene(const Scene& scene) {
    auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world->CreateBody(&groundDef);
    b2EdgeShape edge;
    edge.SetTwoSided(b2v(scene.groundFrom()), b2v(scene.groundTo()));
    b2FixtureDef gf;
    gf.shape = &edge;
    gf.friction = Scene::kFriction;
    ground->CreateFixture(&gf);
    for (int i = 0; i < Scene::kTriggers; ++i) {
        b2BodyDef bd;
        bd.position = b2v(scene.trigger(i));
        b2Body* b = world->CreateBody(&bd);
        b2PolygonShape s;
        s.SetAsBox(Scene::kTriggerSize.x / 2, Scene::kTriggerSize.y / 2);
        b2FixtureDef fd;
        fd.shape = &s;
        fd.isSensor = true;
        fd.friction = Scene::kFriction;
        b->CreateFixture(&fd);
    }
    auto dynamicBody = [&](dt::Vec2 at, const b2Shape& s) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position = b2v(at);
        bd.angularDamping = Scene::kAngularDamping;
        b2Body* b = world->CreateBody(&bd);
        b2FixtureDef fd;
        fd.shape = &s;
        fd.density = Scene::kDensity;
        fd.friction = Scene::kFriction;
        b->CreateFixture(&fd);
        return b;
    };
    for (int i = 0; i < scene.bodies; ++i) {
        if (Scene::round(i)) {
            b2CircleShape c;
            c.m_radius = Scene::kRadius;
            dynamicBody(scene.body(i), c);
        } else {
            b2PolygonShape p;
            p.SetAsBox(Scene::kBox.x / 2, Scene::kBox.y / 2);
            dynamicBody(scene.body(i), p);
        }
    }
    b2BodyDef anchorDef;
    anchorDef.position = b2v(scene.anchor());
    b2Body* prev = world->CreateBody(&anchorDef);
    for (int i = 0; i < Scene::kLinks; ++i) {
        b2PolygonShape p;
        p.SetAsBox(Scene::kLinkSize.x / 2, Scene::kLinkSize.y / 2);
        b2Body* link = dynamicBody(scene.link(i), p);
        b2RevoluteJointDef jd;
        jd.Initialize(prev, link, b2v(scene.hinge(i)));
        world->CreateJoint(&jd);
        prev = link;
    }
    world->Step(dt::Engine::kFixedStep, 8, 3);
    return world;
}

void BM_EqualSceneRaw(benchmark::State& state, Scene scene) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = buildRawScene(scene);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) world->Step(dt::Engine::kFixedStep, 8, 3);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

std::string name(const char* side, int bodies) {
    return std::string("BM_EqualScene") + side + "/" + std::to_string(bodies);
}

// One run is one fixed sequence of steps from the start; repeated runs start afresh.
const bool kRegistered = [] {
    for (int n : kCounts) {
        Scene scene;
        scene.bodies = n;
        benchmark::RegisterBenchmark(name("Engine", n).c_str(), BM_EqualSceneEngine, scene)
            ->Iterations(1)
            ->Repetitions(kRuns)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("Raw", n).c_str(), BM_EqualSceneRaw, scene)
            ->Iterations(1)
            ->Repetitions(kRuns)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    dtbench::MedianReporter reporter;
    if (!dtbench::runInterleaved(argc, argv, reporter)) return 1;
    std::printf(
        "\nequal scene, engine layer / raw Box2D: ratio of median CPU times of %d interleaved runs of %d steps\n",
        kRuns, kSteps);
    std::printf("%8s %12s %12s %7s\n", "bodies", "engine ms", "raw ms", "ratio");
    for (int n : kCounts) {
        auto e = reporter.median.find(name("Engine", n));
        auto r = reporter.median.find(name("Raw", n));
        if (e == reporter.median.end() || r == reporter.median.end() || !(r->second > 0)) continue;
        std::printf("%8d %12.2f %12.2f %7.3f\n", n, e->second, r->second, e->second / r->second);
    }
    benchmark::Shutdown();
    return 0;
}
