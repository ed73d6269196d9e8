// Point, box and ray queries: what they find, in which order, through which layer mask.
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixture.h"

using namespace dt;

class Queries : public dt::test::PhysicsTest {
protected:
    // Three overlapping static boxes around the origin; z and layer as given.
    Collider2D* at(const char* name, float x, float z, int layer, bool trigger = false) {
        GameObject* g = GameObject::create(name);
        g->transform().setPosition({x, 0, z});
        g->setLayer(layer);
        auto* c = g->addComponent<BoxCollider2D>();
        c->setSize({2, 2});
        c->setTrigger(trigger);
        return c;
    }
};

TEST_F(Queries, PointAndBoxResultsComeByDepthThenCreation) {
    Collider2D* back = at("back", 0, 5, 0);
    Collider2D* front = at("front", 0.5f, -1, 3, true);  // triggers are found too
    Collider2D* same1 = at("same1", -0.5f, 0, 0);
    Collider2D* same2 = at("same2", -0.4f, 0, 3);
    at("far", 10, -9, 0);

    EXPECT_EQ(Physics2D::overlapPointAll({0, 0}), (std::vector<Collider2D*>{front, same1, same2, back}));
    EXPECT_EQ(Physics2D::overlapPoint({0, 0}), front);
    EXPECT_EQ(Physics2D::overlapPointAll({0, 0}, 1u << 0), (std::vector<Collider2D*>{same1, back}));
    EXPECT_EQ(Physics2D::overlapPoint({0, 5}), nullptr);
    EXPECT_EQ(Physics2D::overlapBoxAll({0, 1.5f}, {0.5f, 2}, 0, 1u << 3), (std::vector<Collider2D*>{front, same2}));
    // A thin box turned by 90 degrees reaches up into the boxes from below; unturned it does not.
    EXPECT_EQ(Physics2D::overlapBox({0, -2.5f}, {4, 0.1f}, 90, 1u << 0), same1);
    EXPECT_EQ(Physics2D::overlapBox({0, -2.5f}, {4, 0.1f}, 0), nullptr);
}

TEST_F(Queries, CastsComeByDistanceAndSkipMaskedLayers) {
    Collider2D* a = at("a", 3, 0, 0);
    Collider2D* b = at("b", 6, 0, 4);
    Collider2D* c = at("c", 9, 0, 0);

    auto hits = Physics2D::raycastAll({0, 0}, {2, 0});  // direction need not be unit
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, a);
    EXPECT_EQ(hits[1].collider, b);
    EXPECT_EQ(hits[2].collider, c);
    EXPECT_NEAR(hits[0].distance, 2.0f, 1e-4f);
    EXPECT_NEAR(hits[0].point.x, 2.0f, 1e-4f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-4f);

    EXPECT_EQ(Physics2D::raycast({0, 0}, {1, 0}, 100, 1u << 4).collider, b);
    EXPECT_FALSE(Physics2D::raycast({0, 0}, {1, 0}, 1.5f));  // too short
    EXPECT_FALSE(Physics2D::raycast({0, 0}, {0, 0}));        // no direction
    EXPECT_EQ(Physics2D::linecast({12, 0}, {7, 0}).collider, c);
    EXPECT_EQ(Physics2D::linecast({12, 0}, {7.5f, 0}, ~(1u << 0)).collider, nullptr);
}

TEST_F(Queries, SeeObjectsWhereCodeJustPutThem) {
    Collider2D* mover = at("mover", 0, 0, 0);
    mover->gameObject()->addComponent<Rigidbody2D>()->setBodyType(RigidbodyType2D::Kinematic);
    steps();
    mover->transform().setPosition({20, 0, 0});
    EXPECT_EQ(Physics2D::overlapPoint({20, 0}), mover);
    EXPECT_EQ(Physics2D::overlapPoint({0, 0}), nullptr);
}
