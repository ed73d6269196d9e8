// The breakable barrier, the swinging doors, the rolling stone and the falling bone.
#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/play/double_door.h"
#include "game/play/stone_and_wood.h"
#include "game/play/stone_fall.h"
#include "tests/support/mechanism_fixture.h"

using namespace dt;

namespace {
class HillPartsTest : public MechanismTest {
protected:
    void load(const char* tpl, float x, float dinoX = -6) {
        std::string t = std::string(R"({"template": "Prefabs/Hills/)") + tpl + R"(", "position": [)" +
                        std::to_string(x) + ", 0, 0]}";
        loadLevel(t, dinoX);
        dinoBody = dino->getComponent<Rigidbody2D>();
        dinoCollider = dino->getComponent<Collider2D>();
    }
    Rigidbody2D* dinoBody = nullptr;
    Collider2D* dinoCollider = nullptr;
};
}  // namespace

TEST_F(HillPartsTest, AWalkingDinoBreaksTheBarrierOnceAndItFadesAndGoes) {
    load("StoneAndWood", 0, -4);
    StoneAndWood* barrier = findObjectOfType<StoneAndWood>();
    ASSERT_TRUE(barrier);
    Weak<GameObject> root(barrier->gameObject());
    std::vector<Weak<GameObject>> parts;
    for (Rigidbody2D* rb : barrier->gameObject()->getComponentsInChildren<Rigidbody2D>())
        parts.push_back(rb->gameObject());
    ASSERT_FALSE(parts.empty());

    dino->SetDirection({1, 0, 0});
    dino->SetState(Dino::State::Walk);
    ASSERT_TRUE(stepUntil([&] { return !barrier->CanBreak(); }, 240)) << "never broke";
    EXPECT_EQ(sounds("wood_crash"), 1);
    for (auto& p : parts) {
        Rigidbody2D* rb = p->getComponent<Rigidbody2D>();
        EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Dynamic);
        EXPECT_FLOAT_EQ(rb->angularDrag(), 1);
        EXPECT_EQ(p->tag(), "Stone");
    }
    // A second touch changes nothing.
    barrier->OnTriggerEnter2D(dinoCollider);
    EXPECT_FALSE(barrier->CanBreak());

    step(20);  // 0.33 s
    EXPECT_EQ(root->getComponent<Collider2D>(), nullptr) << "its trigger goes after 0.3 s";
    EXPECT_FLOAT_EQ(parts[0]->getComponent<SpriteRenderer>()->color.a, 1) << "no fade in the first second";
    step(70);  // 1.5 s
    const float a = parts[0]->getComponent<SpriteRenderer>()->color.a;
    EXPECT_GT(a, 0.3f);
    EXPECT_LT(a, 0.7f);
    step(32);  // past 2 s
    EXPECT_FALSE(root);
}

TEST_F(HillPartsTest, ADraggedDinoDoesNotBreakTheBarrier) {
    load("StoneAndWood", 0);
    StoneAndWood* barrier = findObjectOfType<StoneAndWood>();
    dino->OnDragStart();
    ASSERT_EQ(dino->GetState(), Dino::State::Drag);
    barrier->OnTriggerEnter2D(dinoCollider);
    EXPECT_TRUE(barrier->CanBreak());
    EXPECT_EQ(sounds("wood_crash"), 0);
}

// Carried into the barrier's trigger it stays whole; let go there, the Dino breaks it without
// having to come in again.
TEST_F(HillPartsTest, CarriedIntoTheBarrierAndLetGoThereTheDinoBreaksIt) {
    load("StoneAndWood", 0);
    StoneAndWood* barrier = findObjectOfType<StoneAndWood>();
    ASSERT_TRUE(barrier);
    const Vec2 at = screenOf(dino->gameObject()), up = screenOf(Vec3{-6, 2.5f, 0}),
               over = screenOf(Vec3{-1.3f, 2.5f, 0}), in = screenOf(Vec3{-1.3f, 1.2f, 0});
    step(fingerAlong({at, up, over, in}, 20) + 5);
    ASSERT_EQ(dino->GetState(), Dino::State::Drag);
    EXPECT_TRUE(barrier->CanBreak()) << "held, the Dino breaks nothing";
    fingers().touchUp();
    EXPECT_TRUE(stepUntil([&] { return !barrier->CanBreak(); }, 60)) << "let go inside it, the Dino broke nothing";
}

namespace {
class DoorTest : public HillPartsTest {
protected:
    void SetUp() override {
        HillPartsTest::SetUp();
        load("DoubleDoor", 0, -10);
        door = findObjectOfType<DoubleDoor>();
        ASSERT_TRUE(door);
    }
    // One physics step of the Dino standing in the doorway at that x speed.
    void stay(float vx) {
        dinoBody->setVelocity({vx, 0});
        door->OnDoorStay(door->gameObject(), dinoCollider);
    }
    JointAngleLimits2D limits(HingeJoint2D* h) const { return h->limits(); }
    DoubleDoor* door = nullptr;
};
}  // namespace

TEST_F(DoorTest, ASlowDinoOpensTheDoorsAndTheyCloseTwoSecondsAfterItsLastSlowStep) {
    stay(2.9f);
    EXPECT_TRUE(door->Open());
    EXPECT_FLOAT_EQ(limits(door->_LeftHinge.get()).max, 90);
    EXPECT_FLOAT_EQ(limits(door->_RightHinge.get()).max, -90);
    EXPECT_FLOAT_EQ(dinoBody->gravityScale(), 3);
    EXPECT_EQ(sounds("open_container_plastic"), 1);

    step(60);  // 1 s later it is still there, slowly
    stay(1);
    step(90);  // 2.5 s after the first step, 1.5 s after the last
    EXPECT_TRUE(door->Open()) << "closed under the Dino";
    step(36);
    EXPECT_FALSE(door->Open());
    EXPECT_FLOAT_EQ(limits(door->_LeftHinge.get()).max, 0);
    EXPECT_FLOAT_EQ(limits(door->_RightHinge.get()).max, 0);
    EXPECT_FLOAT_EQ(dinoBody->gravityScale(), 1);
}

TEST_F(DoorTest, ARunningDinoDoesNotOpenThem) {
    for (float vx : {3.0f, -3.0f, 6.0f}) {
        stay(vx);
        EXPECT_FALSE(door->Open()) << vx;
    }
    EXPECT_FLOAT_EQ(dinoBody->gravityScale(), 1);
    EXPECT_EQ(sounds("open_container_plastic"), 0);
}

TEST_F(HillPartsTest, TheRollStoneTurnsOnlyOnceTheDinoBumpsIt) {
    load("RollStone", 0, -10);
    RollStone* stone = findObjectOfType<RollStone>();
    Rigidbody2D* rb = stone->getComponent<Rigidbody2D>();
    EXPECT_TRUE(rb->freezeRotation());
    EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Dynamic);

    Collision2D other;
    other.gameObject = obj("Ground");
    stone->OnCollisionEnter2D(other);
    EXPECT_TRUE(rb->freezeRotation()) << "only the Dino frees it";

    dino->SetDirection({1, 0, 0});
    dino->SetState(Dino::State::Walk);
    ASSERT_TRUE(stepUntil([&] { return !rb->freezeRotation(); }, 300));
    EXPECT_EQ(sounds("stone_hit"), 1);
}

TEST_F(HillPartsTest, TheBoneFallsOnlyForATouchFasterThanTwo) {
    load("BoneFall", 0, -10);
    BoneFall* bone = findObjectOfType<BoneFall>();
    Collider2D* boneCollider = bone->getComponent<Collider2D>();
    bone->transform().setPosition({0, 9, 0});  // hanging high, clear of the Dino
    dinoBody->setVelocity({2, 0});
    bone->OnTriggerEnter2D(dinoCollider);
    EXPECT_FALSE(bone->Falling());
    EXPECT_TRUE(boneCollider->isTrigger());
    bone->OnTriggerEnter2D(obj("Ground")->getComponent<Collider2D>());  // no body of its own
    EXPECT_FALSE(bone->Falling());

    dinoBody->setVelocity({2.1f, 0});
    bone->OnTriggerEnter2D(dinoCollider);
    EXPECT_TRUE(bone->Falling());
    EXPECT_FALSE(boneCollider->isTrigger());
    EXPECT_EQ(bone->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_EQ(sounds("bone_touch"), 1);
    step(32);
    EXPECT_EQ(bone->gameObject()->layer(), Layers::index("Ignore"));
    EXPECT_TRUE(bone->gameObject()->activeSelf());
    const float y = bone->transform().position().y;
    step(20);
    EXPECT_LT(bone->transform().position().y, y) << "still falling after the layer change";
}

TEST_F(DoorTest, AWalkingDinoPushesThroughTheDoors) {
    placeDino(-5);
    dino->SetDirection({1, 0, 0});
    dino->SetState(Dino::State::Walk);
    ASSERT_TRUE(stepUntil([&] { return dino->transform().position().x > 3; }, 600))
        << "stuck at x " << dino->transform().position().x;
    EXPECT_TRUE(door->Open());
    ASSERT_TRUE(stepUntil([&] { return !door->Open(); }, 200));
}
