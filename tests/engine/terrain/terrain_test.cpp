// Terrain from a scene file: ground that bodies stand on, tagged as the file says, and meshes
// that cover the area under the path.
#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/render/renderers.h"
#include "engine/terrain/terrain.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

class TerrainTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine->addModule(std::make_unique<Physics2D>());
        registerPhysicsComponents();
        registerRenderComponents();
        registerTerrainComponents();
        Layers::setName(13, "Ground");
    }
    GameObject* load(const std::string& objects) {
        std::string text = R"({"objects": [)" + objects + "]}";
        engine->scenes().setSceneSource([text](const std::string&) {
            return std::optional<std::pair<std::string, std::string>>({text, "terrain.json"});
        });
        engine->scenes().loadScene("t");
        step();
        auto& roots = engine->scenes().activeScene().roots();
        return roots.empty() ? nullptr : roots.front().get();
    }
};

TEST_F(TerrainTest, BuildsTaggedGroundThatBodiesStandOn) {
    GameObject* hill = load(R"({"name": "hill", "position": [10, 0],
        "components": [{"type": "Terrain2D", "fields": {
            "points": [[-6, 0], [-2, 0], [0, 2], [2, 0], [6, 0]], "depth": 2, "colliderTag": "Land",
            "colliderLayer": "Ground", "edgeWidth": 0.5, "orderInLayer": 3}}]})");
    ASSERT_TRUE(hill);
    Transform* col = hill->transform().find("Collider");
    ASSERT_TRUE(col);
    EXPECT_EQ(col->gameObject().tag(), "Land");
    EXPECT_EQ(col->gameObject().layer(), 13);

    // A ball dropped over the hill's top comes to rest on it, in world space.
    GameObject* ball = GameObject::create("ball");
    ball->transform().setPosition({10, 5, 0});
    ball->addComponent<Rigidbody2D>();
    ball->addComponent<CircleCollider2D>()->setRadius(0.25f);
    engine->step(100, Engine::kFixedStep);
    EXPECT_NEAR(ball->transform().position().x, 10.0f, 0.3f);
    EXPECT_GT(ball->transform().position().y, 1.8f);
    // Something pushed up from inside the ground comes out on top.
    GameObject* stone = GameObject::create("stone");
    stone->transform().setPosition({6, -0.5f, 0});
    auto* srb = stone->addComponent<Rigidbody2D>();
    stone->addComponent<CircleCollider2D>()->setRadius(0.2f);
    srb->setVelocity({0, 8});
    engine->step(150, Engine::kFixedStep);
    EXPECT_NEAR(stone->transform().position().y, 0.2f, 0.05f);
    RaycastHit2D hit = Physics2D::raycast({11, 5}, {0, -1}, 10, 1u << 13);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);  // halfway down the right slope

    // The fill reaches from the path down to 2 m under its lowest point, in 4 quads; the edge
    // strip lies on top of it.
    auto* tr = hill->getComponent<Terrain2D>();
    auto fill = tr->fillMesh();
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->indices.size(), 4u * 6u);
    Rect fb = *fill->localBounds();
    EXPECT_FLOAT_EQ(fb.y, -2.0f);
    EXPECT_FLOAT_EQ(fb.h, 4.0f);
    EXPECT_FLOAT_EQ(fb.w, 12.0f);
    Rect eb = *tr->edgeMesh()->localBounds();
    EXPECT_NEAR(eb.y + eb.h, 2.0f + 0.25f / std::cos(std::atan(1.0f)), 1e-3f);  // mitred at the top
    auto* edgeRenderer = hill->transform().find("Edge")->gameObject().getComponent<MeshRenderer>();
    EXPECT_EQ(edgeRenderer->orderInLayer, 4);
}

TEST_F(TerrainTest, AnUnusablePathBuildsNothingAndSaysWhy) {
    GameObject* flat =
        load(R"({"name": "flat", "components": [{"type": "Terrain2D", "fields": {"points": [[1, 1], [1, 1]]}}]})");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->transform().childCount(), 0u);
    EXPECT_EQ(log->count("terrain \"flat\": the path needs at least two distinct points"), 1);
}
