// The Dino's state machine and physics step on the real level: the tilt clamp, the fall-out
// reset, auto-walk arrival, refused and repeated entries, idle animations and the control lock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "tests/game/play/dino_level.h"

using namespace dt;

namespace {
struct TiltCase {
    float set, expect;
};
class TiltTest : public DinoLevelTest, public ::testing::WithParamInterface<TiltCase> {};
}  // namespace

TEST_P(TiltTest, ThePhysicsStepClampsTheTiltToSixtyDegrees) {
    // Held still in the air so that only the clamp turns it.
    auto* rb = dino->getComponent<Rigidbody2D>();
    rb->setBodyType(RigidbodyType2D::Kinematic);
    dino->transform().setPosition({-5, 2, 0});
    dino->transform().setEulerAngles({0, 0, GetParam().set});
    step(3);
    EXPECT_NEAR(dino->transform().angle(), GetParam().expect, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Angles, TiltTest,
                         ::testing::Values(TiltCase{75, 60}, TiltCase{179, 60}, TiltCase{200, 300}, TiltCase{299, 300},
                                           TiltCase{350, 350}, TiltCase{30, 30}));

TEST_F(DinoLevelTest, FallingOutOfTheLevelPutsItBackAboveTheSameX) {
    dino->transform().setPosition({3, -31, 0});
    step(3);
    EXPECT_NEAR(dino->transform().position().x, 3, 0.1f);
    EXPECT_GT(dino->transform().position().y, 19.0f);
}

TEST_F(DinoLevelTest, AnAutoWalkStartedAtItsTargetArrivesAtTheNextStepWithoutTurning) {
    dino->SetDirection({-1, 0, 0});
    Vec3 p = dino->transform().position();
    int arrived = 0;
    dino->AutoWalkTo({p.x + 0.3f, p.y, 0}, nullptr, [&] {
        ++arrived;
        dino->SetState(Dino::State::Eat);  // callers leave AutoWalk at once
    });
    EXPECT_EQ(dino->GetState(), Dino::State::AutoWalk);
    EXPECT_TRUE(dino->ControlLocked());
    step(3);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(dino->GetDirection().x, -1.0f);
    // Without a callback the walk ends in Stop, facing what it was sent to look at.
    GameObject* melon = obj("Melon 1");
    dino->SetState(Dino::State::Stop);
    dino->AutoWalkTo({p.x - 2.0f, p.y, 0}, melon, nullptr);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 200));
    EXPECT_NEAR(dino->transform().position().x, p.x - 2.0f, 0.5f);
    EXPECT_EQ(dino->GetDirection().x, 1.0f) << "turned to the melon on its right";
}

TEST_F(DinoLevelTest, RefusedAndRepeatedEntriesChangeNothing) {
    // Re-entering Walk restarts neither the walk loop nor the speed.
    fingers().touchDown({1180, 660});
    step(30);
    ASSERT_EQ(dino->GetState(), Dino::State::Walk);
    AudioSource* loop = App::GetMgrAudio()->FindAudio("dino_walking_loop");
    ASSERT_TRUE(loop && loop->isPlaying());
    const float t = loop->time();
    ASSERT_GT(t, 0.1f);
    dino->SetState(Dino::State::Walk);
    EXPECT_GE(loop->time(), t);

    // FadeToStop twice starts one slow-down: on land it waits for the walk cycle to end, so a
    // second one would show as a second speed tween once the wait is over.
    fingers().touchUp();
    step(1);
    ASSERT_EQ(dino->GetState(), Dino::State::FadeToStop);
    const int tweens = Tween::count(dino->gameObject());
    dino->SetState(Dino::State::FadeToStop);
    EXPECT_EQ(Tween::count(dino->gameObject()), tweens);
    const float full = dino->Speed();
    ASSERT_TRUE(stepUntil([&] { return dino->Speed() < full; }, 60)) << "the slow-down never began";
    step(5);
    EXPECT_EQ(Tween::count(dino->gameObject()), tweens + 1) << "one speed tween, from one slow-down";
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120));

    // FadeToStop only comes from Walk; AutoWalk never from Eat or Jump.
    dino->SetState(Dino::State::FadeToStop);
    EXPECT_EQ(dino->GetState(), Dino::State::Stop);
    for (Dino::State busy : {Dino::State::Eat, Dino::State::Jump}) {
        dino->SetState(busy);
        dino->AutoWalkTo({10, 0, 0}, nullptr, nullptr);
        EXPECT_EQ(dino->GetState(), busy);
        EXPECT_FALSE(dino->ControlLocked());
        dino->SetState(Dino::State::Stop);
    }
}

TEST_F(DinoLevelTest, CallingTheDinoWhileItWalksReachesTheStandPoint) {
    // A finger walks the Dino right; a second finger taps the melon ahead of it.
    dino->transform().setPosition({-8, dino->transform().position().y, 0});
    step(10);
    fingers().touchDown({1180, 660}, 0);
    step(10);
    ASSERT_EQ(dino->GetState(), Dino::State::Walk);
    GameObject* melon = obj("Melon 1");
    const float stand = melon->transform().position().x - 3.5f;
    fingers().tap(screenOf(melon), 1);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::AutoWalk; }, 10));
    fingers().touchUp(0);  // ignored: the walk to the food holds the control
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() != Dino::State::AutoWalk; }, 400));
    EXPECT_EQ(dino->GetState(), Dino::State::Eat);
    EXPECT_NEAR(dino->transform().position().x, stand, 0.5f);
    waitUntilFedAndFree();
}

// Standing on land the Dino idles now and then: the long idle "Idle2" after a wait of more than
// 6 s, one of the short ones after a shorter wait. Walking, or standing in the water, it never
// idles.
TEST_F(DinoLevelTest, IdleAnimationsPlayOnlyWhileStandingOutOfTheWater) {
    Animator* anim = dino->getComponent<Animator>();
    auto idle = [&] {
        std::string s = anim->currentState().name;
        return s.rfind("Idle", 0) == 0 && s != "Idle" ? s : std::string();
    };
    // Idles start at the repeater's draws, 3 to 7 s apart (each idle is over within 2.5 s).
    int frame = 0, lastStart = -1, longIdles = 0, shortIdles = 0;
    std::string was;
    for (; frame < 60 * 60; ++frame) {
        step();
        const std::string now = idle();
        if (!now.empty() && was.empty()) {
            const float waited = (frame - lastStart) / 60.0f;
            if (lastStart >= 0) {
                if (std::fabs(waited - 6) > 0.1f) {  // a frame's rounding either way
                    EXPECT_EQ(now == "Idle2", waited > 6) << now << " after " << waited << " s";
                }
                ++(now == "Idle2" ? longIdles : shortIdles);
            }
            lastStart = frame;
        }
        was = now;
    }
    EXPECT_GT(longIdles, 0);
    EXPECT_GT(shortIdles, 0);

    // Walking: a running idle gives way at once, and no other starts.
    auto watch = [&](int frames) {
        bool seen = false;
        for (int i = 0; i < frames; ++i) {
            step();
            seen = seen || !idle().empty();
        }
        return seen;
    };
    fingers().touchDown({1180, 660});
    step(3);
    EXPECT_FALSE(watch(450)) << "idled walking";  // longer than the longest repeater interval
    fingers().touchUp();

    // Standing in the pool.
    placeDino(35);
    ASSERT_EQ(dino->GetMoveMode(), Dino::MoveMode::Swim);
    EXPECT_FALSE(watch(450)) << "idled in the water";
}

TEST_F(DinoLevelTest, AJumpFliesLandsInASlideAndEndsStanding) {
    // As a stone pile sends it: a walk to a stand point (here at once reached), then the jump.
    const float x0 = dino->transform().position().x;
    auto* rb = dino->getComponent<Rigidbody2D>();
    dino->AutoWalkTo({x0 + 0.3f, 0, 0}, nullptr, [&] { dino->SetState(Dino::State::Jump); });
    ASSERT_TRUE(dino->ControlLocked());
    step();
    ASSERT_EQ(dino->GetState(), Dino::State::Jump);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::JumpFly; }, 60)) << "AE_JumpFly";
    EXPECT_GT(rb->velocity().x, 1.0f) << "AE_Jump pushes along the facing";
    EXPECT_GT(rb->velocity().y, 1.0f);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Slide; }, 180)) << "touching land";
    EXPECT_GT(dino->transform().position().x, x0);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120)) << "AE_ResetState";
    EXPECT_FALSE(dino->ControlLocked());
}

// The ground's walk loop sounds only while the Dino goes along it. Standing, a change of ground
// plays the ground's one-shot and no loop (on the meadow a Swim gait turns back into WalkFast at
// the next touch of land, as when the Dino is set ashore); walking, it swaps the loop.
TEST_F(DinoLevelTest, AChangeOfGroundStartsAWalkLoopOnlyWhileTheDinoMoves) {
    auto loops = [&] { return playing("dino_walking_loop") + playing("water_splash_loop"); };
    struct Change {
        Dino::MoveMode mode;
        const char* oneShot;
    };
    for (Change c : {Change{Dino::MoveMode::WalkSlow, "water_dirty"}, Change{Dino::MoveMode::Swim, "into_water"},
                     Change{Dino::MoveMode::WalkFast, nullptr}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        dino->SetMoveMode(c.mode);
        step(10);
        EXPECT_EQ(dino->GetState(), Dino::State::Stop);
        EXPECT_EQ(loops(), 0);
        if (c.oneShot) {
            EXPECT_GE(sounds(c.oneShot), 1);
        }
    }
    ASSERT_EQ(dino->GetMoveMode(), Dino::MoveMode::WalkFast);
    fingers().touchDown({1180, 660});
    step(5);
    EXPECT_EQ(playing("dino_walking_loop"), 1);
    dino->SetMoveMode(Dino::MoveMode::WalkSlow);
    step(2);
    EXPECT_EQ(playing("water_splash_loop"), 1);
    EXPECT_EQ(playing("dino_walking_loop"), 0);
    fingers().touchUp();
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120));
    EXPECT_EQ(loops(), 0);
}

// In the pool: standing, the Dino splashes ("water_splash_loop2"); wading, the wading loop plays
// instead; stopped in the water it splashes again; out of the pool onto the far bank the wading
// loop gives way to the walking loop.
TEST_F(DinoLevelTest, InThePoolItSplashesStandingWadesWalkingAndWalksOutToTheWalkingLoop) {
    placeDino(33);
    ASSERT_EQ(dino->GetMoveMode(), Dino::MoveMode::Swim);
    EXPECT_EQ(playing("water_splash_loop2"), 1) << "dropped into the water";
    EXPECT_EQ(playing("water_splash_loop"), 0);
    fingers().touchDown({1180, 660});
    step(20);
    EXPECT_EQ(playing("water_splash_loop2"), 0);
    EXPECT_EQ(playing("water_splash_loop"), 1) << "wading";
    fingers().touchUp();
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120));
    ASSERT_EQ(dino->GetMoveMode(), Dino::MoveMode::Swim);
    EXPECT_EQ(playing("water_splash_loop2"), 1) << "stopped in the water";
    EXPECT_EQ(playing("water_splash_loop"), 0);
    fingers().touchDown({1180, 660});
    ASSERT_TRUE(stepUntil(
        [&] { return dino->GetMoveMode() == Dino::MoveMode::WalkFast && dino->transform().position().x > 40.5f; }, 600))
        << "never walked out at x " << dino->transform().position().x;
    step(5);
    EXPECT_EQ(playing("water_splash_loop"), 0) << "out of the water";
    EXPECT_EQ(playing("dino_walking_loop"), 1);
    EXPECT_EQ(playing("water_splash_loop2"), 0);
    fingers().touchUp();
}
