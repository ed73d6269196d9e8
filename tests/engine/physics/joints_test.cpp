// Joints: settings that survive disabling, world anchors, and joints built from scene files.
#include <gtest/gtest.h>

#include "engine/core/find.h"
#include "tests/engine/physics/physics_fixture.h"

using namespace dt;

class Joints : public dt::test::PhysicsTest {
protected:
    void loadScene(const std::string& text) { loadSceneText("test", text); }
    GameObject* named(const std::string& n) {
        for (auto& r : engine->scenes().activeScene().roots())
            if (r->name() == n) return r.get();
        return nullptr;
    }
};

TEST_F(Joints, ADisabledHingeComesBackWithItsSettings) {
    GameObject* door = box("door", {1, 0}, {2, 0.2f}, RigidbodyType2D::Dynamic);
    door->getComponent<Rigidbody2D>()->setGravityScale(0);
    auto* hinge = door->addComponent<HingeJoint2D>();
    hinge->setAnchor({-1, 0});  // the door's left end, pinned to the world there
    hinge->setUseLimits(true);
    hinge->setLimits({30, -30});  // either order
    hinge->setUseMotor(true);
    hinge->setMotor({90, 1000});
    steps(50);
    ASSERT_TRUE(hinge->isActive());
    EXPECT_NEAR(hinge->jointAngle(), 30.0f, 1.0f);
    EXPECT_NEAR(door->transform().angle(), 30.0f, 1.0f);

    hinge->setEnabled(false);
    EXPECT_FALSE(hinge->isActive());
    door->getComponent<Rigidbody2D>()->setVelocity({0, 5});
    steps(10);
    EXPECT_GT(door->transform().position().y, 1.0f);  // free of the pin

    // Back at the world pin with the same limits, motor and zero angle as first made.
    door->getComponent<Rigidbody2D>()->setVelocity({0, 0});
    door->getComponent<Rigidbody2D>()->setPosition({1, 0});
    door->getComponent<Rigidbody2D>()->setRotation(0);
    hinge->setEnabled(true);
    hinge->setMotor({-90, 1000});
    steps(60);
    EXPECT_NEAR(hinge->jointAngle(), -30.0f, 1.0f);
    Vec2 pin = door->transform().transformPoint({-1, 0, 0}).xy();
    EXPECT_NEAR(pin.x, 0.0f, 0.02f);
    EXPECT_NEAR(pin.y, 0.0f, 0.02f);
    EXPECT_EQ(hinge->limits().min, 30.0f);  // kept as given
}

TEST_F(Joints, SceneFilesBuildJointsBetweenTheirBodies) {
    loadScene(R"({"objects": [
      {"name": "post", "id": "post", "position": [0, 5],
       "components": [{"type": "Rigidbody2D", "fields": {"bodyType": "Static"}},
                      {"type": "BoxCollider2D", "fields": {"size": [0.2, 0.2]}}]},
      {"name": "bob", "position": [3, 5],
       "components": [{"type": "Rigidbody2D", "fields": {"mass": 2}},
                      {"type": "CircleCollider2D", "fields": {"radius": 0.2}},
                      {"type": "DistanceJoint2D", "fields": {"connectedBody": {"ref": "post"}, "maxDistanceOnly": false}}]},
      {"name": "spring", "position": [10, 5],
       "components": [{"type": "Rigidbody2D"},
                      {"type": "CircleCollider2D"},
                      {"type": "SpringJoint2D", "fields": {"connectedAnchor": [10, 8], "autoConfigureConnectedAnchor": false,
                                                            "distance": 1, "autoConfigureDistance": false,
                                                            "frequency": 3, "dampingRatio": 1}}]},
      {"name": "cart", "position": [20, 5],
       "components": [{"type": "Rigidbody2D", "fields": {"bodyType": "Kinematic"}},
                      {"type": "WheelJoint2D", "fields": {"connectedBody": {"ref": "wheel"}, "anchor": [0, -1],
                                                           "useMotor": true, "motor": [-360, 1000],
                                                           "suspension": [1, 4, 90]}}]},
      {"name": "wheel", "id": "wheel", "position": [20, 4],
       "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "fields": {"radius": 0.3}}]}
    ]})");
    GameObject* bob = named("bob");
    GameObject* spring = named("spring");
    ASSERT_TRUE(bob && spring);
    auto* dj = bob->getComponent<DistanceJoint2D>();
    ASSERT_TRUE(dj->connectedBody());
    EXPECT_EQ(dj->connectedBody()->gameObject(), named("post"));
    steps();
    EXPECT_NEAR(dj->distance(), 3.0f, 1e-4f);  // measured when first made
    steps(43);                                 // a quarter swing of a 3 m pendulum
    EXPECT_NEAR(Vec2::distance(bob->transform().position().xy(), {0, 5}), 3.0f, 0.05f);
    EXPECT_LT(bob->transform().position().y, 2.5f);
    // The spring, critically damped, has settled about 1 m under its world point.
    EXPECT_NEAR(8 - spring->transform().position().y, 1.03f, 0.08f);
    // The wheel turns at its motor's speed and sags a little on its suspension.
    GameObject* wheel = named("wheel");
    EXPECT_NEAR(wheel->getComponent<Rigidbody2D>()->angularVelocity(), -360.0f, 1.0f);
    EXPECT_NEAR(named("cart")->getComponent<WheelJoint2D>()->jointSpeed(), -360.0f, 1.0f);
    EXPECT_LT(wheel->transform().position().y, 4.0f);
    EXPECT_GT(wheel->transform().position().y, 3.7f);
    EXPECT_NEAR(wheel->transform().position().x, 20.0f, 1e-3f);
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(Joints, JointsWaitForTheirBodiesAndDropWithThem) {
    GameObject* a = box("a", {0, 0}, {1, 1}, RigidbodyType2D::Dynamic);
    GameObject* b = box("b", {2, 0}, {1, 1}, RigidbodyType2D::Dynamic);
    auto* fixed = a->addComponent<FixedJoint2D>();
    fixed->setConnectedBody(b->getComponent<Rigidbody2D>());
    steps();
    EXPECT_TRUE(fixed->isActive());
    b->setActive(false);  // its body leaves the world and the joint with it
    steps();
    EXPECT_FALSE(fixed->isActive());
    b->setActive(true);
    steps();
    EXPECT_TRUE(fixed->isActive());
    destroy(b);
    steps(3);
    EXPECT_FALSE(fixed->isActive());
    EXPECT_FALSE(fixed->connectedBody());

    // A joint on an object without a body brings one.
    GameObject* c = GameObject::create("c");
    auto* target = c->addComponent<TargetJoint2D>();
    EXPECT_TRUE(c->getComponent<Rigidbody2D>());
    target->setTarget({0, 10});
    steps(100);
    EXPECT_NEAR(c->transform().position().y, 10.0f, 0.3f);
}

TEST_F(Joints, ASpringOnAKinematicBodyToTheWorldLeavesItsMotionAlone) {
    // Both ends massless: the spring has nothing to pull, and nothing must turn to NaN.
    GameObject* dragger = GameObject::create("dragger");
    auto* rb = dragger->addComponent<Rigidbody2D>();
    rb->setBodyType(RigidbodyType2D::Kinematic);
    dragger->addComponent<SpringJoint2D>()->setFrequency(5);
    GameObject* faller = box("faller", {5, 0}, {1, 1}, RigidbodyType2D::Dynamic);
    steps(3);
    ASSERT_TRUE(dragger->getComponent<SpringJoint2D>()->isActive());
    rb->setVelocity({1, 0});
    steps(10);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
    EXPECT_NEAR(dragger->transform().position().x, 0.2f, 1e-4f);
    EXPECT_LT(faller->transform().position().y, -0.1f);  // the world goes on
}
