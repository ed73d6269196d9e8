// One physics step of a busy level scene, through the engine layer and with raw Box2D calls in
// the same binary: 200 dynamic bodies falling into a walled pit, a 40-link hinged chain hanging
// from a world pin, 30 static triggers the bodies fall through, on a static ground.
//
// Each benchmark builds its scene outside the timed loop and steps it a fixed number of times
// from the same start, so both measure the same motion (falling, piling up, settling). The
// engine side runs whole engine frames of one physics step each: body sync, the Box2D step,
// pose write-back and contact dispatch (every object answers no contact message). After the
// run the ratio engine / raw is printed.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"

namespace {

constexpr int kSteps = 300;  // 6 s of play
constexpr int kBodies = 200, kLinks = 40, kTriggers = 30;

// Shared layout, so that both sides build the same world.
struct Layout {
    static dt::Vec2 body(int i) { return {-9.0f + (i % 20) * 0.9f, 3.0f + (i / 20) * 0.9f}; }
    static bool round(int i) { return i % 2 == 1; }
    static dt::Vec2 trigger(int i) { return {-14.5f + i * 1.0f, 1.5f}; }
    static dt::Vec2 link(int i) { return {20.2f + i * 0.4f, 15.0f}; }
    static constexpr dt::Vec2 pin{20.0f, 15.0f};
};

void BM_PhysicsStepEngine(benchmark::State& state) {
    dt::Log::setTerminalSink(false);
    auto engine = std::make_unique<dt::Engine>();
    engine->addModule(std::make_unique<dt::Physics2D>());
    auto staticBox = [](const char* name, dt::Vec2 at, dt::Vec2 size, bool trigger) {
        dt::GameObject* g = dt::GameObject::create(name);
        g->transform().setPosition(dt::Vec3(at));
        auto* c = g->addComponent<dt::BoxCollider2D>();
        c->setSize(size);
        c->setTrigger(trigger);
        c->setFriction(0.4f);
    };
    staticBox("ground", {0, 0}, {60, 1}, false);
    staticBox("wall", {-15.5f, 10}, {1, 20}, false);
    staticBox("wall", {15.5f, 10}, {1, 20}, false);
    for (int i = 0; i < kTriggers; ++i) staticBox("trigger", Layout::trigger(i), {0.8f, 2}, true);
    for (int i = 0; i < kBodies; ++i) {
        dt::GameObject* g = dt::GameObject::create("body");
        g->transform().setPosition(dt::Vec3(Layout::body(i)));
        auto* rb = g->addComponent<dt::Rigidbody2D>();
        rb->setUseAutoMass(true);
        if (Layout::round(i)) g->addComponent<dt::CircleCollider2D>()->setRadius(0.35f);
        else g->addComponent<dt::BoxCollider2D>()->setSize({0.7f, 0.7f});
    }
    dt::Rigidbody2D* prev = nullptr;
    for (int i = 0; i < kLinks; ++i) {
        dt::GameObject* g = dt::GameObject::create("link");
        g->transform().setPosition(dt::Vec3(Layout::link(i)));
        auto* rb = g->addComponent<dt::Rigidbody2D>();
        rb->setUseAutoMass(true);
        g->addComponent<dt::BoxCollider2D>()->setSize({0.4f, 0.1f});
        auto* h = g->addComponent<dt::HingeJoint2D>();
        h->setAnchor({-0.2f, 0});
        if (prev) h->setConnectedBody(prev);
        prev = rb;
    }
    engine->step(1, dt::Engine::kFixedStep);  // joints are made at the first step
    for (auto _ : state)
        for (int i = 0; i < kSteps; ++i) engine->step(1, dt::Engine::kFixedStep);
    state.SetItemsProcessed(state.iterations() * kSteps);
    engine.reset();
}

void BM_PhysicsStepRaw(benchmark::State& state) {
    b2World world(b2Vec2(0, -9.81f));
    auto staticBox = [&](b2Vec2 at, b2Vec2 size, bool trigger) {
        b2BodyDef bd;
        bd.position = at;
        b2Body* b = world.CreateBody(&bd);
        b2PolygonShape s;
        s.SetAsBox(size.x / 2, size.y / 2);
        b2FixtureDef fd;
        fd.shape = &s;
        fd.isSensor = trigger;
        fd.friction = 0.4f;
        b->CreateFixture(&fd);
    };
    staticBox({0, 0}, {60, 1}, false);
    staticBox({-15.5f, 10}, {1, 20}, false);
    staticBox({15.5f, 10}, {1, 20}, false);
    for (int i = 0; i < kTriggers; ++i) staticBox({Layout::trigger(i).x, Layout::trigger(i).y}, {0.8f, 2}, true);
    auto dynamicBody = [&](dt::Vec2 at, const b2Shape& s) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(at.x, at.y);
        bd.angularDamping = 0.05f;
        b2Body* b = world.CreateBody(&bd);
        b2FixtureDef fd;
        fd.shape = &s;
        fd.density = 1;
        fd.friction = 0.4f;
        b->CreateFixture(&fd);
        return b;
    };
    for (int i = 0; i < kBodies; ++i) {
        if (Layout::round(i)) {
            b2CircleShape c;
            c.m_radius = 0.35f;
            dynamicBody(Layout::body(i), c);
        } else {
            b2PolygonShape p;
            p.SetAsBox(0.35f, 0.35f);
            dynamicBody(Layout::body(i), p);
        }
    }
    b2BodyDef groundDef;
    b2Body* pin = world.CreateBody(&groundDef);
    b2Body* prev = pin;
    for (int i = 0; i < kLinks; ++i) {
        b2PolygonShape p;
        p.SetAsBox(0.2f, 0.05f);
        b2Body* link = dynamicBody(Layout::link(i), p);
        b2RevoluteJointDef jd;
        dt::Vec2 at = Layout::link(i) - dt::Vec2{0.2f, 0};
        jd.Initialize(prev, link, b2Vec2(at.x, at.y));
        world.CreateJoint(&jd);
        prev = link;
    }
    world.Step(dt::Engine::kFixedStep, 8, 3);
    for (auto _ : state)
        for (int i = 0; i < kSteps; ++i) world.Step(dt::Engine::kFixedStep, 8, 3);
    state.SetItemsProcessed(state.iterations() * kSteps);
}

// One run is one fixed sequence of steps from the start; repeated runs start afresh.
BENCHMARK(BM_PhysicsStepEngine)->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsStepRaw)->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond);

// Keeps the median CPU time of each benchmark to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> median;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median[r.run_name.function_name] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Interleave the runs of both sides so that a busy machine slows both alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto e = reporter.median.find("BM_PhysicsStepEngine");
    auto r = reporter.median.find("BM_PhysicsStepRaw");
    if (e != reporter.median.end() && r != reporter.median.end() && r->second > 0)
        std::printf("physics step, engine layer / raw Box2D (median CPU time of 15 runs of %d steps): %.3f\n", kSteps,
                    e->second / r->second);
    benchmark::Shutdown();
    return 0;
}
