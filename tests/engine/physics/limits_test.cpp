// Numbers beyond what the simulation can hold: left out of scene files at load, and clamped or
// dropped when code makes them at run time, so that the simulation never sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/find.h"
#include "tests/engine/physics/physics_fixture.h"

using namespace dt;

class Limits : public dt::test::PhysicsTest {
protected:
    void loadScene(const std::string& text) { loadSceneText("limits", text); }
};

TEST_F(Limits, AnObjectBeyondThePhysicsIsLeftOutAndTheRestOfTheSceneRuns) {
    loadScene(R"({"objects":[
        {"name":"ground","position":[0,-0.5],"components":[{"type":"BoxCollider2D","fields":{"size":[40,1]}}]},
        {"name":"hugeBall","position":[0,2],"components":[{"type":"Rigidbody2D"},
            {"type":"CircleCollider2D","fields":{"radius":1e30}}]},
        {"name":"far","position":[1e30,2],"components":[{"type":"Rigidbody2D"},
            {"type":"CircleCollider2D","fields":{"radius":0.5}}]},
        {"name":"scaled","position":[-3,2],"scale":1e30,"components":[{"type":"Rigidbody2D"},
            {"type":"BoxCollider2D"}]},
        {"name":"fast","position":[6,2],"components":[{"type":"Rigidbody2D","fields":{"velocity":[1e9,0]}},
            {"type":"BoxCollider2D"}]},
        {"name":"heavy","position":[9,2],"components":[{"type":"Rigidbody2D","fields":{"mass":1e30}},
            {"type":"BoxCollider2D"}]},
        {"name":"crate","position":[3,2],"components":[{"type":"Rigidbody2D"},
            {"type":"BoxCollider2D","fields":{"size":[1,1]}}]}]})");
    const std::vector<std::string> keys = {
        "objects[1].components[1].fields.radius: 1e+30", "objects[2].position: 1e+30", "objects[3].scale: 1e+30",
        "objects[4].components[0].fields.velocity: 1e+09", "objects[5].components[0].fields.mass: 1e+30"};
    auto errors = log->texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(errors[i].starts_with("scene \"limits\": limits.json: " + keys[i] + " is beyond ±")) << errors[i];
    for (const char* gone : {"hugeBall", "far", "scaled", "fast", "heavy"}) EXPECT_EQ(findGameObject(gone), nullptr);

    steps(100);
    GameObject* crate = findGameObject("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f) << "the crate came to rest on the ground";
    EXPECT_EQ(physics->bodyCount(), 1u);
}

// Values made by code (a tween, a script) on their way to the simulation.
TEST_F(Limits, ValuesMadeAtRunTimeAreClampedOrDropped) {
    ground();
    GameObject* g = box("crate", {0, 2}, {1, 1}, RigidbodyType2D::Dynamic);
    auto* rb = g->getComponent<Rigidbody2D>();
    steps();
    rb->setVelocity({std::nanf(""), 0});
    ASSERT_EQ(log->texts(LogLevel::Error).size(), 1u);
    EXPECT_NE(log->texts(LogLevel::Error)[0].find("Rigidbody2D on \"crate\": velocity (nan, 0) is not finite"),
              std::string::npos)
        << log->texts(LogLevel::Error)[0];
    EXPECT_TRUE(std::isfinite(rb->velocity().x));
    rb->setVelocity({1e9f, -1e9f});
    EXPECT_EQ(rb->velocity(), (Vec2{kMaxPhysicsValue, -kMaxPhysicsValue}));
    rb->addForce({std::numeric_limits<float>::infinity(), 0});
    rb->setPosition({std::nanf(""), 0});
    steps();
    EXPECT_TRUE(std::isfinite(rb->position().x));

    // Moved far away by code while out of the simulation, then back in: the body starts at the
    // edge of the world, with a velocity it can hold.
    rb->setVelocity({0, 0});
    rb->setEnabled(false);
    g->transform().setPosition({1e30f, 0, 0});
    rb->setEnabled(true);
    EXPECT_EQ(rb->position().x, kMaxCoordinate);

    // Scaled by code beyond what the simulation holds: the shapes stay out of it, and the body
    // taken out and put back in goes on with what it had.
    GameObject* ball = box("ball", {4, 2}, {1, 1}, RigidbodyType2D::Dynamic);
    steps();
    log->clear();
    ball->transform().setLocalScale({1e30f, 1e30f, 1});
    steps(5);
    ASSERT_FALSE(log->texts(LogLevel::Error).empty());
    EXPECT_NE(log->texts(LogLevel::Error)[0].find(
                  "BoxCollider2D on \"ball\": a shape reaches beyond ±100000 m (its size times its object's scale)"),
              std::string::npos)
        << log->texts(LogLevel::Error)[0];
    auto* ballBody = ball->getComponent<Rigidbody2D>();
    ballBody->setEnabled(false);
    ballBody->setEnabled(true);
    steps(5);
    EXPECT_TRUE(std::isfinite(ballBody->velocity().x) && std::isfinite(ballBody->velocity().y));
}

// Objects moved by code between steps (a tween, a script setting the position): the step that
// teleports their bodies never takes a pose the simulation cannot hold.
TEST_F(Limits, ATeleportBeyondTheWorldIsClampedOrRefused) {
    ground();
    GameObject* crate = box("crate", {0, 2}, {1, 1}, RigidbodyType2D::Dynamic);
    GameObject* post = GameObject::create("post");  // a fixed collider, with no body of its own
    post->transform().setPosition({5, 0, 0});
    post->addComponent<BoxCollider2D>();
    steps();
    log->clear();

    crate->transform().setPosition({1e30f, 0, 0});
    post->transform().setPosition({0, 1e30f, 0});
    steps(3);
    auto* rb = crate->getComponent<Rigidbody2D>();
    EXPECT_LE(rb->position().x, kMaxCoordinate);
    auto errors = log->texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u) << "one line per object, not one per step";
    EXPECT_NE(errors[0].find("Rigidbody2D on \"crate\": position"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("BoxCollider2D on \"post\": position"), std::string::npos) << errors[1];

    log->clear();
    crate->transform().setPosition({std::nanf(""), 0, 0});
    post->transform().setPosition({std::nanf(""), 0, 0});
    steps(3);
    EXPECT_TRUE(std::isfinite(rb->position().x)) << "a non-finite move leaves the body where it was";
    EXPECT_TRUE(std::isfinite(rb->velocity().x) && std::isfinite(rb->velocity().y));
}
