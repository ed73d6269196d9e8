// The breakable barrier, the swinging doors, the rolling stone and the falling bone.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/layers.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/render/renderers.h"
#include "game/play/hills/double_door.h"
#include "game/play/hills/stone_and_wood.h"
#include "game/play/hills/stone_fall.h"
#include "tests/support/mechanism_fixture.h"

using namespace dt;

namespace {
// Loads one hill part at a time with the Dino nearby and checks how the part answers to the Dino's
// speed, state and touch. A test has to call load, directly or through DoorTest, before it uses
// the Dino's body or collider. Some tests walk or carry the Dino into the part over stepped
// frames, while others call the part's handler directly with a set velocity to hit a limit
// exactly. DoorTest adds the loaded doors, and DrawnDoorTest also draws the frames so that pixels
// can be read.
class HillPartsTest : public MechanismTest {
protected:
    // Builds a level entry as JSON text: "RollStone" at 0 becomes the template
    // Prefabs/Hills/RollStone at position [0.000000, 0, 0]. dinoX is where the Dino starts.
    void load(const char* tpl, float x, float dinoX = -6) {
        std::string t = std::string(R"({"template": "Prefabs/Hills/)") + tpl + R"(", "position": [)" +
                        std::to_string(x) + ", 0, 0]}";
        loadLevel(t, dinoX);
        dinoBody = dino->getComponent<Rigidbody2D>();
        dinoCollider = dino->getComponent<Collider2D>();
    }
    // Both belong to the Dino and are null until load has run.
    Rigidbody2D* dinoBody = nullptr;
    Collider2D* dinoCollider = nullptr;
};
}  // namespace

TEST_F(HillPartsTest, AWalkingDinoBreaksTheBarrierOnceAndItFadesAndGoes) {
    load("StoneAndWood", 0, -4);
    StoneAndWood* barrier = findObjectOfType<StoneAndWood>();
    ASSERT_TRUE(barrier);
    // The barrier goes away with its object during the test, so the end is checked through a weak
    // reference and not through the barrier pointer.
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
    // The fade starts after 1 s and the object is gone by 2 s, so at 1.5 s the alpha should be
    // near 0.5. The wide bounds leave room for a few frames either way.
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
    // The same collider that breaks the barrier when the Dino walks, so the Drag state alone makes
    // the difference.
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
    // Up, across and down, ending at x -1.3, just left of the barrier's own position at 0.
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
        // The Dino starts ten units away from the doorway, so a test that uses stay decides for
        // itself when the doors feel it.
        load("DoubleDoor", 0, -10);
        door = findObjectOfType<DoubleDoor>();
        ASSERT_TRUE(door);
    }
    // One physics step of the Dino standing in the doorway at that x speed.
    void stay(float vx) {
        // Set right before the call, so no physics step can change the speed the door reads.
        dinoBody->setVelocity({vx, 0});
        door->OnDoorStay(door->gameObject(), dinoCollider);
    }
    JointAngleLimits2D limits(HingeJoint2D* h) const { return h->limits(); }
    DoubleDoor* door = nullptr;
};
}  // namespace

TEST_F(DoorTest, ASlowDinoOpensTheDoorsAndTheyCloseTwoSecondsAfterItsLastSlowStep) {
    // Just under the limit: at 3 the doors stay shut, as the running test shows.
    stay(2.9f);
    EXPECT_TRUE(door->Open());
    EXPECT_FLOAT_EQ(limits(door->_LeftHinge.get()).max, 90);
    EXPECT_FLOAT_EQ(limits(door->_RightHinge.get()).max, -90);
    // The Dino's gravity is tripled while the doors are open and goes back to 1 when they close.
    EXPECT_FLOAT_EQ(dinoBody->gravityScale(), 3);
    EXPECT_EQ(sounds("open_container_plastic"), 1);

    step(60);  // 1 s later it is still there, slowly
    stay(1);
    // Now at frame 150. A timer counted from the first step would have closed the doors at frame
    // 120; counted from the second, at frame 60, it runs until frame 180.
    step(90);  // 2.5 s after the first step, 1.5 s after the last
    EXPECT_TRUE(door->Open()) << "closed under the Dino";
    // Frame 186, which is 2.1 s after the last slow step.
    step(36);
    EXPECT_FALSE(door->Open());
    EXPECT_FLOAT_EQ(limits(door->_LeftHinge.get()).max, 0);
    EXPECT_FLOAT_EQ(limits(door->_RightHinge.get()).max, 0);
    EXPECT_FLOAT_EQ(dinoBody->gravityScale(), 1);
}

TEST_F(DoorTest, ARunningDinoDoesNotOpenThem) {
    // 3 itself is already too fast, and -3 shows that the size of the speed counts: compared with
    // its sign, it would pass as slow.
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
    // A hand-made collision with just the other object filled in, enough to tell the ground from
    // the Dino.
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
    // Exactly 2 is not enough; the 2.1 further down is.
    dinoBody->setVelocity({2, 0});
    bone->OnTriggerEnter2D(dinoCollider);
    EXPECT_FALSE(bone->Falling());
    EXPECT_TRUE(boneCollider->isTrigger());
    // With no body there is no speed to read, and the bone has to stay up.
    bone->OnTriggerEnter2D(obj("Ground")->getComponent<Collider2D>());  // no body of its own
    EXPECT_FALSE(bone->Falling());

    dinoBody->setVelocity({2.1f, 0});
    bone->OnTriggerEnter2D(dinoCollider);
    EXPECT_TRUE(bone->Falling());
    EXPECT_FALSE(boneCollider->isTrigger());
    EXPECT_EQ(bone->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_EQ(sounds("bone_touch"), 1);
    // About half a second, after which the bone has changed layer but is still active.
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
    // 200 frames are 3.3 s, more than the 2 s the doors wait after the last slow step.
    ASSERT_TRUE(stepUntil([&] { return !door->Open(); }, 200));
}

namespace {
struct WalkCase {
    const char* name;
    float walkSpeed;  // the Dino's _WalkFastSpeed: the template's, or the hills level's faster one
    float from;       // where it starts; it walks toward the other side of the doors at 0
};
// The doors drawn: the picture shows whether the frame stays in view while the leaves swing.
class DrawnDoorTest : public DoorTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    // Set in the constructor because gtest runs it before SetUp, where the level is loaded.
    DrawnDoorTest() { drawFrames = true; }
    // Degrees a leaf has turned from shut, -180 to 180 (positive: its foot swung to the right).
    static float turn(const GameObject* leaf) {
        const float a = leaf->transform().angle();
        // Turns past half a circle count the other way: 350 becomes -10.
        return a > 180 ? a - 360 : a;
    }
};
}  // namespace

TEST_P(DrawnDoorTest, AHeldFingerWalksTheDinoThroughLeavesThatSwingAheadOfItAndShutBehindIt) {
    const WalkCase& c = GetParam();
    GameObject* leaves[] = {obj("Left Door"), obj("Right Door")};
    const Vec3 arch = obj("Door Frame")->transform().position();
    placeDino(c.from);
    // Its speed taken up as a walk starts.
    dino->_WalkFastSpeed = c.walkSpeed;
    dino->SetMoveMode(Dino::MoveMode::WalkSlow);
    dino->SetMoveMode(Dino::MoveMode::WalkFast);
    // 1 when walking right, -1 when walking left. Turns and positions are multiplied by it, so one
    // set of checks serves both directions: for a Dino walking left, a leaf at -60 counts as 60
    // ahead.
    const float ahead = c.from < 0 ? 1 : -1;
    fingers().touchDown({ahead > 0 ? 1250.0f : 30.0f, 600});  // sky, on the side it walks to
    float widest[2] = {0, 0}, wrongWay[2] = {0, 0}, lowest = 1e9f;
    int frameHidden = 0;
    auto watch = [&] {
        for (int i = 0; i < 2; ++i) {
            widest[i] = std::max(widest[i], turn(leaves[i]) * ahead);
            wrongWay[i] = std::min(wrongWay[i], turn(leaves[i]) * ahead);
            // The bottom edge of the leaf's collider box, kept at its lowest over the whole walk.
            lowest = std::min(lowest, leaves[i]->getComponent<Collider2D>()->bounds().y);
        }
        const Vec2 p = screenOf(arch + Vec3{0, -0.05f, 0});  // the middle of the arch
        const Color px = RenderSystem::get()->lastFrame()->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
        if (!(px.g > px.b)) ++frameHidden;  // the arch is green, the leaves blue
    };
    // Through the doorway and a second beyond it, the finger held.
    ASSERT_TRUE(stepUntil(
        [&] {
            // Sampled inside the condition, so the frames on the way are watched and not just the
            // last one.
            watch();
            return dino->transform().position().x * ahead > 3.5f;
        },
        600))
        << "stuck at x " << dino->transform().position().x;
    // Watches the current frame first and then steps, for 60 frames or 1 s.
    for (int i = 0; i < 60; ++i, step()) watch();
    fingers().touchUp();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(leaves[i]->name());
        EXPECT_GT(widest[i], 40) << "pushed open ahead of the Dino";
        EXPECT_LT(widest[i], 85) << "no higher than the Dino needs";
        EXPECT_GT(wrongWay[i], -5) << "never swung against the Dino";
        EXPECT_NEAR(turn(leaves[i]), 0, 3) << "shut behind it, not left up in the air";
    }
    EXPECT_GT(lowest, -0.05f) << "no leaf lies on the ground";
    EXPECT_EQ(frameHidden, 0) << "frames in which a leaf covered the arch";
    // The close finds the leaves shut already: nothing snaps.
    ASSERT_TRUE(stepUntil([&] { return !door->Open(); }, 180));
    // Tighter than the 3 degrees allowed above, since by now the doors have closed and the leaves
    // should be at rest.
    for (GameObject* leaf : leaves) EXPECT_NEAR(turn(leaf), 0, 1) << leaf->name();
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Walks, DrawnDoorTest,
                         ::testing::Values(WalkCase{"Slowly", 3.0f, -4}, WalkCase{"AtHillsSpeed", 3.6f, -4},
                                           WalkCase{"BackAtHillsSpeed", 3.6f, 4}),
                         [](const auto& p) { return std::string(p.param.name); });
