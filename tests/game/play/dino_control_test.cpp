// The Dino under the child's fingers on the real level: walking toward a held finger and
// slowing down when it lifts, fingers on things that must not make it walk, picking it up and
// dropping it on land, soil and water.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "tests/game/play/dino_level.h"

using namespace dt;

namespace {
// Counts the level-end message on the object it sits on.
class MeetProbe : public Component {
    DT_COMPONENT(MeetProbe, Component)
public:
    static void describe(TypeBuilder<MeetProbe>& b) { b.message("MeetBegin", &MeetProbe::MeetBegin); }
    void MeetBegin() { ++count; }
    int count = 0;
};
}  // namespace
DT_DEFINE_COMPONENT(MeetProbe)

namespace {
struct WalkCase {
    const char* name;
    float standX;          // where the Dino starts: meadow, soil or pool
    Dino::MoveMode mode;   // the gait it has there
    bool right;            // finger on the right half of the screen
};

class FingerWalkTest : public DinoLevelTest, public ::testing::WithParamInterface<WalkCase> {};

// Empty sky on one side of the screen (nothing there to hit).
Vec2 skyPoint(bool right) { return right ? Vec2{1180, 660} : Vec2{300, 660}; }
}  // namespace

TEST_P(FingerWalkTest, HeldFingerWalksTowardItsSideAndLiftingSlowsToAStop) {
    const WalkCase& c = GetParam();
    placeDino(c.standX);
    ASSERT_EQ(dino->GetMoveMode(), c.mode);
    const float x0 = dino->transform().position().x;
    const float sign = c.right ? 1.0f : -1.0f;

    fingers().touchDown(skyPoint(c.right));
    step(20);
    EXPECT_EQ(dino->GetState(), Dino::State::Walk);
    EXPECT_EQ(dino->GetDirection().x, sign);
    EXPECT_FLOAT_EQ(dino->Speed(), dino->ModeSpeed());
    EXPECT_GT((dino->transform().position().x - x0) * sign, 0.2f);

    // A second finger coming and going does not slow the walk.
    fingers().tap(skyPoint(!c.right), 1);
    step(3);
    EXPECT_EQ(dino->GetState(), Dino::State::Walk);

    Animator* anim = dino->getComponent<Animator>();
    AnimatorStateInfo cycle = anim->currentState();
    fingers().touchUp(0);
    step(1);
    ASSERT_EQ(dino->GetState(), Dino::State::FadeToStop);
    const float full = dino->ModeSpeed();
    int frames = 0;
    bool stopped = stepUntil([&] { ++frames; return dino->GetState() == Dino::State::Stop; }, 200);
    ASSERT_TRUE(stopped);
    const float seconds = frames / 60.0f;
    if (c.mode == Dino::MoveMode::WalkFast) {
        // Full speed until the walk cycle in progress ends, then 0.6 s down to nothing.
        float rest = cycle.length * (1.0f - (cycle.normalizedTime - std::floor(cycle.normalizedTime)));
        EXPECT_NEAR(seconds, rest + 0.6f, 0.1f) << "cycle rest " << rest;
        EXPECT_GT(seconds, 0.6f);
    } else {
        // At once, over 0.8 s, with the walk animation slowed to 60 %.
        EXPECT_NEAR(seconds, 0.8f, 0.07f);
        EXPECT_NEAR(anim->speed, 0.6f, 0.02f);
    }
    EXPECT_EQ(dino->Speed(), 0.0f);
    EXPECT_LT(full, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Gaits, FingerWalkTest,
                         ::testing::Values(WalkCase{"LandRight", -6, Dino::MoveMode::WalkFast, true},
                                           WalkCase{"LandLeft", -4, Dino::MoveMode::WalkFast, false},
                                           WalkCase{"SoilRight", 19, Dino::MoveMode::WalkSlow, true},
                                           WalkCase{"PoolLeft", 35, Dino::MoveMode::Swim, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DinoLevelTest, FingersOnPropsControlsOrTheDinoDoNotWalk) {
    // A control tagged "UI" lying over the meadow.
    GameObject* button = GameObject::create("Test Button");
    button->setTag("UI");
    button->transform().setPosition({-3, 1, 0});
    button->addComponent<BoxCollider2D>()->setTrigger(true);
    step(2);

    for (const char* target : {"Test Button", "Dino", "Melon 1"}) {
        SCOPED_TRACE(target);
        fingers().touchDown(screenOf(obj(target)));
        step(10);
        EXPECT_EQ(dino->GetState(), Dino::State::Stop);
        EXPECT_EQ(dino->Speed(), 0.0f);
        fingers().touchUp();
        step(2);
        if (std::string(target) == "Melon 1") {
            EXPECT_EQ(dino->GetState(), Dino::State::AutoWalk) << "a tap on food calls the Dino";
            break;
        }
        // On the ground beside the Dino a finger does make it walk.
        fingers().touchDown(screenOf(Vec3{dino->transform().position().x - 2, -3.4f, 0}));
        step(5);
        EXPECT_EQ(dino->GetState(), Dino::State::Walk);
        EXPECT_EQ(dino->GetDirection().x, -1.0f);
        fingers().touchUp();
        ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120));
    }
}

namespace {
struct DropCase {
    const char* name;
    float x;
    Dino::MoveMode mode;
    const char* sound;  // effect-channel sound that marks the landing, or nullptr
};
class DropTest : public DinoLevelTest, public ::testing::WithParamInterface<DropCase> {};
}  // namespace

TEST_P(DropTest, PickedUpAndLetGoTheDinoLandsInTheGaitOfTheGround) {
    const DropCase& c = GetParam();
    placeDino(c.x);
    const float y0 = dino->transform().position().y;
    Vec2 at = screenOf(dino->gameObject());
    dragHeld(at, at + Vec2{0, 180}, 12);
    ASSERT_EQ(dino->GetState(), Dino::State::Drag);
    EXPECT_GT(dino->transform().position().y, y0 + 1.5f) << "follows the finger up";
    EXPECT_EQ(dino->getComponent<Rigidbody2D>()->gravityScale(), 0.0f);

    fingers().touchUp();
    step(1);
    EXPECT_EQ(dino->GetState(), Dino::State::FallDown);
    EXPECT_EQ(dino->getComponent<Rigidbody2D>()->gravityScale(), 1.0f);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 180));
    EXPECT_EQ(dino->GetMoveMode(), c.mode);
    if (c.sound) {
        AudioSource* s = App::GetMgrAudio()->FindAudio(c.sound);
        ASSERT_TRUE(s) << c.sound;
        EXPECT_TRUE(s->isPlaying());
    }
}

INSTANTIATE_TEST_SUITE_P(Grounds, DropTest,
                         ::testing::Values(DropCase{"Land", -5, Dino::MoveMode::WalkFast, "dino_down"},
                                           DropCase{"Soil", 21, Dino::MoveMode::WalkSlow, nullptr},
                                           DropCase{"Water", 35, Dino::MoveMode::Swim, "into_water"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DinoLevelTest, HeldAgainstTheGroundItIsNotPushedFurtherDown) {
    const float standY = dino->transform().position().y;
    Vec2 at = screenOf(dino->gameObject());
    dragHeld(at, at + Vec2{0, 60}, 10);
    ASSERT_EQ(dino->GetState(), Dino::State::Drag);
    // The finger goes far below the ground; the Dino stops on it.
    for (int i = 1; i <= 20; ++i) fingers().touchMove(at + Vec2{0, 60.0f - 20.0f * i}, 0, i - 1);
    step(25);
    EXPECT_TRUE(dino->DragGrounded());
    EXPECT_GT(dino->transform().position().y, standY - 0.3f);
    // Moving up lifts it again.
    for (int i = 1; i <= 10; ++i) fingers().touchMove(at + Vec2{0, -340.0f + 30.0f * i}, 0, i - 1);
    step(12);
    EXPECT_GT(dino->transform().position().y, standY + 1.0f);
}

TEST_F(DinoLevelTest, LockingControlDropsAHeldDinoAndIgnoresFingers) {
    Vec2 at = screenOf(dino->gameObject());
    dragHeld(at, at + Vec2{0, 150}, 10);
    ASSERT_EQ(dino->GetState(), Dino::State::Drag);
    dino->LockControl();
    EXPECT_EQ(dino->GetState(), Dino::State::FallDown);
    EXPECT_EQ(dino->getComponent<Rigidbody2D>()->gravityScale(), 1.0f);
    fingers().touchUp();
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 180));
    fingers().touchDown(skyPoint(true));
    step(5);
    EXPECT_EQ(dino->GetState(), Dino::State::Stop) << "locked: no walking";
    fingers().touchUp();
    step(2);
    dino->UnlockControl();
    fingers().touchDown(skyPoint(true));
    step(5);
    EXPECT_EQ(dino->GetState(), Dino::State::Walk);
}

TEST_F(DinoLevelTest, StayingInTheDestinationEndsTheLevel) {
    GameObject* meet = obj("Meet");
    ASSERT_TRUE(meet);
    auto* atFlag = obj("Destination")->addComponent<MeetProbe>();
    auto* atMeet = meet->addComponent<MeetProbe>();
    placeDino(obj("Destination")->transform().position().x - 5);
    fingers().touchDown(skyPoint(true));
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::End; }, 300));
    fingers().touchUp();
    GameObject* flag = obj("Destination");
    Weak<GameObject> dinoObj(dino->gameObject());
    // Fingers and drags are ignored from here on; the Dino walks to the flag and goes.
    dino->OnDragStart();
    EXPECT_EQ(dino->GetState(), Dino::State::End);
    ASSERT_TRUE(stepUntil([&] { return !dinoObj->activeSelf(); }, 600));
    EXPECT_NEAR(dinoObj->transform().position().x, flag->transform().position().x, 0.05f);
    EXPECT_EQ(atFlag->count, 1);
    EXPECT_EQ(atMeet->count, 1);
}
