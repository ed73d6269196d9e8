// The Dino under the child's fingers on the real level: walking toward a held finger and
// slowing down when it lifts, fingers on things that must not make it walk, picking it up and
// dropping it on land, soil and water.
#include <gtest/gtest.h>

#include <algorithm>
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
    float standX;         // where the Dino starts: meadow, soil or pool
    Dino::MoveMode mode;  // the gait it has there
    bool right;           // finger on the right half of the screen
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
    const float full = dino->ModeSpeed();
    const float gaitSpeed = c.mode == Dino::MoveMode::WalkFast   ? dino->_WalkFastSpeed
                            : c.mode == Dino::MoveMode::WalkSlow ? dino->_WalkSlowSpeed
                                                                 : dino->_SwimSpeed;
    EXPECT_FLOAT_EQ(full, gaitSpeed) << "walks at the speed of the ground's gait";
    const float xLift = dino->transform().position().x;
    fingers().touchUp(0);
    step(1);
    ASSERT_EQ(dino->GetState(), Dino::State::FadeToStop);
    int frames = 0;
    float standingSlide = 0, lastX = dino->transform().position().x;
    int standingAtFullSpeed = 0;  // frames
    float slowestAnim = anim->speed;
    bool stopped = stepUntil(
        [&] {
            ++frames;
            const float x = dino->transform().position().x;
            if (anim->currentState().isName("Idle")) standingSlide += std::fabs(x - lastX);
            // The walk cycle plays on while the Dino still goes at full speed.
            if (dino->Speed() == full && !anim->currentState().isName("WalkFast") && c.mode == Dino::MoveMode::WalkFast)
                ++standingAtFullSpeed;
            lastX = x;
            if (dino->GetState() == Dino::State::FadeToStop) slowestAnim = std::min(slowestAnim, anim->speed);
            return dino->GetState() == Dino::State::Stop;
        },
        200);
    ASSERT_TRUE(stopped);
    const float seconds = frames / 60.0f;
    const float slid = std::fabs(dino->transform().position().x - xLift);
    if (c.mode == Dino::MoveMode::WalkFast) {
        // Full speed until the walk cycle in progress ends, then 0.6 s down to nothing.
        float rest = cycle.length * (1.0f - (cycle.normalizedTime - std::floor(cycle.normalizedTime)));
        EXPECT_NEAR(seconds, rest + 0.6f, 0.1f) << "cycle rest " << rest;
        EXPECT_GT(seconds, 0.6f);
        EXPECT_NEAR(slid, full * rest + full * 0.6f / 2, 0.35f);
        // The walk cycle ends and the slow-down starts within a frame or two of each other.
        EXPECT_LE(standingAtFullSpeed, 2) << "stands while it still goes at full speed";
        EXPECT_LT(standingSlide, full * 0.6f / 2 + 0.1f) << "glides standing";
    } else {
        // At once, over 0.8 s, with the walk animation slowed to 60 %.
        EXPECT_NEAR(seconds, 0.8f, 0.07f);
        EXPECT_NEAR(slid, full * 0.8f / 2, 0.25f);
        EXPECT_NEAR(slowestAnim, 0.6f, 0.03f);
    }
    EXPECT_EQ(dino->Speed(), 0.0f);
    EXPECT_EQ(anim->speed, 1.0f) << "standing plays at its own pace again";
}

// The child lifts the finger and puts it down again while the Dino slows: it walks on at full
// speed for as long as the finger stays (the slow-down pending on land, or its speed tween
// already running, ends at the touch).
TEST_P(FingerWalkTest, AFingerPutDownAgainDuringTheSlowDownWalksOnAtFullSpeed) {
    const WalkCase& c = GetParam();
    placeDino(c.standX);
    fingers().touchDown(skyPoint(c.right));
    step(10);
    ASSERT_EQ(dino->GetState(), Dino::State::Walk);
    const float full = dino->ModeSpeed();
    Animator* anim = dino->getComponent<Animator>();
    for (const bool slowing : {false, true}) {
        SCOPED_TRACE(slowing ? "down again once the speed falls" : "down again at once");
        fingers().touchUp();
        step(1);
        ASSERT_EQ(dino->GetState(), Dino::State::FadeToStop);
        if (slowing) {
            ASSERT_TRUE(stepUntil([&] { return dino->Speed() < full; }, 60)) << "it never slowed";
        }
        fingers().touchDown(skyPoint(c.right));
        // Longer than any slow-down: the rest of a 0.8 s walk cycle and 0.6 s, or 0.8 s (as long as
        // the ground stays the same).
        int slow = 0, watched = 0;
        for (; watched < 75 && dino->GetMoveMode() == c.mode; ++watched) {
            step();
            if (dino->GetState() != Dino::State::Walk || dino->Speed() != full || anim->speed != 1.0f) ++slow;
        }
        EXPECT_GE(watched, 30);
        EXPECT_LE(slow, 1) << "frames short of a full-speed walk under the finger";
    }
    fingers().touchUp();
}

INSTANTIATE_TEST_SUITE_P(Gaits, FingerWalkTest,
                         ::testing::Values(WalkCase{"LandRight", -6, Dino::MoveMode::WalkFast, true},
                                           WalkCase{"LandLeft", -4, Dino::MoveMode::WalkFast, false},
                                           WalkCase{"SoilRight", 19, Dino::MoveMode::WalkSlow, true},
                                           WalkCase{"PoolLeft", 35, Dino::MoveMode::Swim, false}),
                         [](const auto& p) { return std::string(p.param.name); });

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
                         [](const auto& p) { return std::string(p.param.name); });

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

// A finger put down on the level while the dropped Dino still falls is refused; held on, it
// walks the Dino once it has landed.
TEST_F(DinoLevelTest, AFingerHeldWhileTheDinoFallsWalksItOnceItLands) {
    const Vec2 at = screenOf(dino->gameObject());
    dragHeld(at, at + Vec2{0, 300}, 15);
    ASSERT_EQ(dino->GetState(), Dino::State::Drag);
    fingers().touchUp();
    step(2);
    ASSERT_EQ(dino->GetState(), Dino::State::FallDown);
    fingers().touchDown(skyPoint(true));
    step(2);
    EXPECT_EQ(dino->GetState(), Dino::State::FallDown) << "still falling";
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() != Dino::State::FallDown; }, 180)) << "never landed";
    step(5);
    EXPECT_EQ(dino->GetState(), Dino::State::Walk);
    EXPECT_EQ(dino->GetDirection().x, 1.0f);
    fingers().touchUp();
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
    // A finger held through the lock (a ride in the cart) walks the Dino once the lock ends.
    dino->UnlockControl();
    step(2);
    EXPECT_EQ(dino->GetState(), Dino::State::Walk);
    EXPECT_EQ(dino->GetDirection().x, 1.0f);
    fingers().touchUp();
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120));
    // One that went down on the Dino itself does not.
    dino->LockControl();
    fingers().touchDown(screenOf(dino->gameObject()));
    step(3);
    dino->UnlockControl();
    step(3);
    EXPECT_NE(dino->GetState(), Dino::State::Walk);
    fingers().touchUp();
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

namespace {
// A plate of the given tag floating right of the mud; the Dino is carried over it and let go.
class PlateTest : public DinoLevelTest, public ::testing::WithParamInterface<const char*> {};
}  // namespace

TEST_P(PlateTest, LetGoAboveAPlateTheDinoLandsByTheRuleOfItsTag) {
    const std::string tag = GetParam();
    GameObject* plate = GameObject::create("Test Plate");
    plate->setTag(tag);
    plate->transform().setPosition({25, -0.8f, 0});
    plate->addComponent<BoxCollider2D>()->setSize({2.4f, 0.3f});
    placeDino(21);
    ASSERT_EQ(dino->GetMoveMode(), Dino::MoveMode::WalkSlow) << "standing in the mud";
    // Up out of the mud, over to the plate, let go.
    const Vec2 at = screenOf(dino->gameObject()), up = screenOf(Vec3{21, 1.5f, 0}), over = screenOf(Vec3{25, 1.5f, 0});
    fingers().touchDown(at);
    for (int i = 1; i <= 20; ++i) fingers().touchMove(at + (up - at) * (i / 20.0f), 0, i);
    for (int i = 1; i <= 20; ++i) fingers().touchMove(up + (over - up) * (i / 20.0f), 0, 20 + i);
    step(42);
    ASSERT_EQ(dino->GetState(), Dino::State::Drag);
    fingers().touchUp();
    Animator* anim = dino->getComponent<Animator>();
    bool hitBall = false;
    ASSERT_TRUE(stepUntil(
        [&] {
            hitBall = hitBall || anim->isName("HitBall");
            return dino->transform().position().y < 0.6f && dino->getComponent<Rigidbody2D>()->velocity().y > -0.5f;
        },
        120))
        << "never came down on the plate";
    step(3);
    EXPECT_NEAR(dino->transform().position().x, 25, 1.3f) << "landed on the plate";
    if (tag == "Ball") {
        EXPECT_TRUE(hitBall) << "bumping a ball in the fall plays HitBall";
        EXPECT_EQ(dino->GetState(), Dino::State::FallDown) << "a ball is no ground to stand on";
    } else {
        EXPECT_FALSE(hitBall);
        EXPECT_EQ(dino->GetState(), Dino::State::Stop) << "a stone is ground";
        EXPECT_EQ(dino->GetMoveMode(), Dino::MoveMode::WalkFast);
        EXPECT_TRUE(anim->isName("FallDownEnd"));
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, PlateTest, ::testing::Values("Ball", "Stone"));

// Pressed down onto a stone and let go there: no contact begins after the drag, and the Dino
// lands all the same.
TEST_F(DinoLevelTest, LetGoLyingOnAStoneTheDinoLands) {
    GameObject* plate = GameObject::create("Test Plate");
    plate->setTag("Stone");
    plate->transform().setPosition({25, -0.8f, 0});
    plate->addComponent<BoxCollider2D>()->setSize({2.4f, 0.3f});
    placeDino(21);
    const Vec2 at = screenOf(dino->gameObject()), up = screenOf(Vec3{21, 1.5f, 0}), over = screenOf(Vec3{25, 1.5f, 0}),
               onto = screenOf(Vec3{25, -0.3f, 0});
    step(fingerAlong({at, up, over, onto}, 20) + 20);
    ASSERT_EQ(dino->GetState(), Dino::State::Drag);
    ASSERT_NEAR(dino->transform().position().y, 0.2f, 0.3f) << "held down on the stone";
    fingers().touchUp();
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 60)) << "still falling";
    EXPECT_EQ(dino->GetMoveMode(), Dino::MoveMode::WalkFast);
    EXPECT_NEAR(dino->transform().position().x, 25, 1.3f);
}

TEST_F(DinoLevelTest, WalkingIntoTheBorderKeepsTheDinoUpright) {
    // The meadow rises toward its left border: against the border the Dino stands straight.
    fingers().touchDown(skyPoint(false));
    ASSERT_TRUE(stepUntil([&] { return dino->transform().position().x < -10.9f; }, 300));
    float worst = 0;
    for (int i = 0; i < 60; ++i) {
        step();
        float a = dino->transform().angle();
        worst = std::max(worst, std::fabs(a > 180 ? a - 360 : a));
    }
    fingers().touchUp();
    EXPECT_LT(dino->transform().position().x, -10.5f) << "held at the border";
    EXPECT_LT(worst, 3.0f) << "the slope there would tilt it by 8 degrees or more";
}

TEST_F(DinoLevelTest, AJumpComingDownInTheMudEndsInASlide) {
    // Sent to a stand point before the mud, as a tapped stone pile sends it, and jumping from
    // there: the jump is in flight as it comes down in the mud. (A jump rising into water slides
    // too, but no level has a stand point where a jump meets the water that early.)
    placeDino(13.5f);
    dino->AutoWalkTo({16.5f, 0, 0}, nullptr, nullptr);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 200));
    step(60);
    ASSERT_EQ(dino->GetMoveMode(), Dino::MoveMode::WalkFast)
        << "the jump starts on land, at x " << dino->transform().position().x;
    dino->SetState(Dino::State::Jump);
    bool slid = false;
    Dino::MoveMode slidIn = Dino::MoveMode::WalkFast;
    ASSERT_TRUE(stepUntil(
        [&] {
            if (!slid && dino->GetState() == Dino::State::Slide) {
                slid = true;
                slidIn = dino->GetMoveMode();
            }
            return dino->GetState() == Dino::State::Stop;
        },
        240))
        << "still in state " << int(dino->GetState()) << " at x " << dino->transform().position().x;
    ASSERT_TRUE(slid);
    EXPECT_EQ(slidIn, Dino::MoveMode::WalkSlow) << "slid on coming down in the mud";
}
