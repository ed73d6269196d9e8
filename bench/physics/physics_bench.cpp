// One physics step of a busy level scene through the engine layer, beside the same scene built
// with raw Box2D calls in the same binary. Both sides are built from one description (Scene
// below): 200 dynamic bodies, circles and boxes, dropped onto an edge ground; a 40-link hinged
// chain hanging from a static anchor; 30 static box triggers standing over the pile. Same
// gravity, friction, density, damping and step (0.02 s, 8 velocity and 3 position iterations).
//
// Each run builds its scene outside the timed part and steps it a fixed number of times from
// the same start, so both sides measure the same motion (falling, piling up, settling). The
// engine side runs whole engine frames of one physics step each: body sync, the Box2D step,
// pose write-back, contact dispatch and the component passes (no object answers a contact
// message). Runs of both sides are interleaved so that a busy machine slows both alike; at the
// end the ratio of the median CPU times engine / raw is printed.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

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

constexpr int kSteps = 300;  // 6 s of play
constexpr int kRuns = 9;     // per side

// The scene both sides build. Lengths in metres; boxes by full size.
struct Scene {
    static constexpr int kBodies = 200, kLinks = 40, kTriggers = 30;
    static constexpr float kFriction = 0.4f, kDensity = 1.0f, kAngularDamping = 0.05f;
    static constexpr dt::Vec2 kGroundFrom{-20, 0}, kGroundTo{20, 0};
    static constexpr float kRadius = 0.35f;      // round bodies
    static constexpr dt::Vec2 kBox{0.7f, 0.7f};  // square bodies
    static constexpr dt::Vec2 kTriggerSize{0.5f, 3.0f};
    static constexpr dt::Vec2 kLinkSize{0.4f, 0.1f};
    static constexpr dt::Vec2 kAnchor{10.0f, 18.0f};  // the chain's static anchor
    static dt::Vec2 body(int i) {
        return {-9.0f + static_cast<float>(i % 20) * 0.9f, 1.0f + static_cast<float>(i / 20) * 0.9f};
    }
    static bool round(int i) { return i % 2 == 1; }
    static dt::Vec2 trigger(int i) { return {-9.5f + static_cast<float>(i) * 0.6f, 1.5f}; }
    // Links start level, to the right of the anchor, each hinged at its left end.
    static dt::Vec2 link(int i) { return {kAnchor.x + kLinkSize.x * (static_cast<float>(i) + 0.5f), kAnchor.y}; }
    static dt::Vec2 hinge(int i) { return {kAnchor.x + kLinkSize.x * static_cast<float>(i), kAnchor.y}; }
};

std::unique_ptr<dt::Engine> buildEngineScene() {
    dt::Log::setTerminalSink(false);
    auto engine = std::make_unique<dt::Engine>();
    engine->addModule(std::make_unique<dt::Physics2D>());
    auto object = [](const char* name, dt::Vec2 at) {
        dt::GameObject* g = dt::GameObject::create(name);
        g->transform().setPosition(dt::Vec3(at));
        return g;
    };
    auto* edge = object("ground", {0, 0})->addComponent<dt::EdgeCollider2D>();
    edge->setPoints({Scene::kGroundFrom, Scene::kGroundTo});
    edge->setFriction(Scene::kFriction);
    for (int i = 0; i < Scene::kTriggers; ++i) {
        auto* c = object("trigger", Scene::trigger(i))->addComponent<dt::BoxCollider2D>();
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
    for (int i = 0; i < Scene::kBodies; ++i) {
        dt::GameObject* g = dynamicBody("body", Scene::body(i))->gameObject();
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
    auto* anchor = object("anchor", Scene::kAnchor)->addComponent<dt::Rigidbody2D>();
    anchor->setBodyType(dt::RigidbodyType2D::Static);
    dt::Rigidbody2D* prev = anchor;
    for (int i = 0; i < Scene::kLinks; ++i) {
        dt::Rigidbody2D* rb = dynamicBody("link", Scene::link(i));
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

void BM_EqualSceneEngine(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = buildEngineScene();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) engine->step(1, dt::Engine::kFixedStep);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

b2Vec2 b2v(dt::Vec2 v) { return {v.x, v.y}; }

std::unique_ptr<b2World> buildRawScene() {
    auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world->CreateBody(&groundDef);
    b2EdgeShape edge;
    edge.SetTwoSided(b2v(Scene::kGroundFrom), b2v(Scene::kGroundTo));
    b2FixtureDef gf;
    gf.shape = &edge;
    gf.friction = Scene::kFriction;
    ground->CreateFixture(&gf);
    for (int i = 0; i < Scene::kTriggers; ++i) {
        b2BodyDef bd;
        bd.position = b2v(Scene::trigger(i));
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
    for (int i = 0; i < Scene::kBodies; ++i) {
        if (Scene::round(i)) {
            b2CircleShape c;
            c.m_radius = Scene::kRadius;
            dynamicBody(Scene::body(i), c);
        } else {
            b2PolygonShape p;
            p.SetAsBox(Scene::kBox.x / 2, Scene::kBox.y / 2);
            dynamicBody(Scene::body(i), p);
        }
    }
    b2BodyDef anchorDef;
    anchorDef.position = b2v(Scene::kAnchor);
    b2Body* prev = world->CreateBody(&anchorDef);
    for (int i = 0; i < Scene::kLinks; ++i) {
        b2PolygonShape p;
        p.SetAsBox(Scene::kLinkSize.x / 2, Scene::kLinkSize.y / 2);
        b2Body* link = dynamicBody(Scene::link(i), p);
        b2RevoluteJointDef jd;
        jd.Initialize(prev, link, b2v(Scene::hinge(i)));
        world->CreateJoint(&jd);
        prev = link;
    }
    world->Step(dt::Engine::kFixedStep, 8, 3);
    return world;
}

void BM_EqualSceneRaw(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = buildRawScene();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) world->Step(dt::Engine::kFixedStep, 8, 3);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

// One run is one fixed sequence of steps from the start; repeated runs start afresh.
BENCHMARK(BM_EqualSceneEngine)->Iterations(1)->Repetitions(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualSceneRaw)->Iterations(1)->Repetitions(kRuns)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    dtbench::MedianReporter reporter;
    if (!dtbench::runInterleaved(argc, argv, reporter)) return 1;
    auto e = reporter.median.find("BM_EqualSceneEngine");
    auto r = reporter.median.find("BM_EqualSceneRaw");
    if (e != reporter.median.end() && r != reporter.median.end() && r->second > 0)
        std::printf(
            "equal scene, engine layer / raw Box2D: ratio of median CPU times of %d interleaved runs of %d "
            "steps each: %.3f\n",
            kRuns, kSteps, e->second / r->second);
    benchmark::Shutdown();
    return 0;
}
