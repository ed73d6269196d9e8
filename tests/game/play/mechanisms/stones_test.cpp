// The stone pile: who may start it, the walk, jump and break, the rewards, and the creatures
// that call the Dino and scare it.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/tweens.h"
#include "game/play/items/food.h"
#include "game/play/mechanisms/stones.h"
#include "tests/support/mechanism_fixture.h"

using namespace dt;
using SS = Stones::StonesState;

namespace {
// Plays a stone pile from the first press to its break and checks who may start it, what it leaves
// behind and how the creatures from it deal with the Dino. The pile goes from Anim to Click on an
// accepted press, to Stones when the Dino arrives and jumps, and to End when it lands in the pile.
// One helper loads a pile with chosen fields and another plays that whole path; some tests set the
// state or call the press directly to reach one step alone. The break starts timers of its own, so
// later checks step by fixed times.
class StonesTest : public MechanismTest {
protected:
    // A pile of the template at x, with field overrides of its Stones component.
    void loadPile(const char* tpl, float x, const std::string& fields = "{}", float dinoX = -6) {
        // The Stones entry next to the template replaces just the fields it names, so the default
        // of empty braces keeps the template's own values.
        loadLevel(std::string(R"({"template": "Prefabs/Meadow/)") + tpl + R"(", "position": [)" + std::to_string(x) +
                      R"(, 0, 0], "components": [{"type": "Stones", "fields": )" + fields + "}]}",
                  dinoX);
        pile = comp<Stones>("Stone Pile");
        ASSERT_TRUE(pile);
    }
    // Plays the pile from the tap to the break: the Dino walks, jumps and lands in it.
    void tapAndBreak() {
        tap(obj("Big Stone"));
        // A failed ASSERT leaves this helper but not the test that called it, so later failures in
        // the same test may be consequences of this one.
        ASSERT_TRUE(stepUntil([&] { return pile->State() == SS::Click; }, 10)) << "tap refused";
        // The limits are in frames: 600 are 10 s for the walk, 180 below are 3 s for the jump and
        // landing.
        ASSERT_TRUE(stepUntil([&] { return pile->State() == SS::Stones; }, 600)) << "never arrived";
        EXPECT_EQ(dino->GetState(), Dino::State::Jump);
        ASSERT_TRUE(stepUntil([&] { return pile->State() == SS::End; }, 180)) << "never landed in the pile";
    }
    Stones* pile = nullptr;
};
}  // namespace

TEST_F(StonesTest, TheDinoWalksJumpsAndBreaksThePileWhichLeavesALittleDino) {
    loadPile("StonePileLittleDino", 4);
    // The list is copied before the break because the pile object is destroyed while the test
    // still needs its stones.
    std::vector<Weak<GameObject>> stones = pile->_Stones;
    Weak<GameObject> pileObj(pile->gameObject());
    tapAndBreak();
    EXPECT_EQ(sounds("rock_hit") + sounds("rocks_break") + sounds("item_jump"), 3);
    EXPECT_FALSE(pile->getComponent<UITweenScale>()) << "the pulse is gone";
    for (auto& s : stones) {
        ASSERT_TRUE(s);
        // Each stone must now move by physics and be solid, so that the pieces tumble on the
        // ground before they fall through it.
        EXPECT_EQ(s->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Dynamic);
        EXPECT_TRUE(s->getComponent<Collider2D>()->enabled());
        EXPECT_FALSE(s->getComponent<Collider2D>()->isTrigger());
    }
    GameObject* little = obj("LittleDino(Clone)");
    ASSERT_TRUE(little);
    // Having no parent, the little dinosaur is not destroyed along with the pile.
    EXPECT_EQ(little->parent(), nullptr);
    EXPECT_GT(little->getComponent<Rigidbody2D>()->velocity().y, 5.0f) << "pops out upwards";

    // 1.05 s is just past the moment the stones stop being solid, and the 0.6 s after it makes
    // 1.65 s, just past the removal at 1.6 s.
    stepSeconds(1.05);
    for (auto& s : stones) EXPECT_TRUE(s->getComponent<Collider2D>()->isTrigger()) << "falls through the ground";
    stepSeconds(0.6);
    EXPECT_FALSE(pileObj) << "the pile is gone 1.6 s after the break";
    EXPECT_TRUE(stepUntil([&] { return sounds("apple_fall") > 0; }, 120)) << "the little dinosaur thuds on land";

    // The little dinosaur calls the Dino on a tap, once, and opens when it arrives.
    placeDino(-6);
    Weak<GameObject> lw(little);
    little->getComponent<UIEventListener>()->OnClick();
    EXPECT_EQ(dino->GetState(), Dino::State::AutoWalk);
    // The click handler removes itself, so an empty list proves that another tap has nothing to
    // call.
    EXPECT_EQ(little->getComponent<UIEventListener>()->clickCount(), 0u) << "a second tap does nothing";
    // The expected place is worked out from where the creature lies now, after it has landed, with
    // the offset its own class defines.
    const float standX = little->transform().position().x + StoneCreature::kStandOffset;
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Scare; }, 600));
    EXPECT_NEAR(dino->transform().position().x, standX, 0.5f);
    ASSERT_TRUE(lw);
    EXPECT_TRUE(little->getComponent<Animator>()->isName("Open"));
    // With the collider off nothing would hold a falling body up, so the body is Kinematic as well
    // and stays where it opened.
    EXPECT_FALSE(little->getComponent<Collider2D>()->enabled());
    EXPECT_EQ(little->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Kinematic);
}

TEST_F(StonesTest, ACreatureFromThePileCallsTheDinoByItselfAfterItAppears) {
    loadPile("StonePileWeiboDino", 4);
    tapAndBreak();
    GameObject* weibo = obj("WeiboDino(Clone)");
    ASSERT_TRUE(weibo);
    // The time is taken right after the break, since the delay before the call counts from the
    // creature's appearance.
    const float appeared = Time::time();
    placeDino(-6);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::AutoWalk; }, 120)) << "no call";
    // The tolerance of 0.05 s is three frames.
    EXPECT_NEAR(Time::time() - appeared, WeiboDino::kCallDelay, 0.05f);
    EXPECT_NEAR(weibo->getComponent<WeiboDino>()->StandPoint().x, weibo->transform().position().x + 5, 0.01f);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Scare; }, 600));
    EXPECT_TRUE(weibo->getComponent<Animator>()->isName("Open"));
}

namespace {
// One set of field overrides for the pile and its outcome. An expected name of nullptr means that
// no reward may appear, yet the stones must still break.
struct RewardCase {
    const char* name;
    const char* fields;
    const char* expected;  // clone name, or nullptr for none
    const char* logged;    // a log line's text, or nullptr for a quiet break
};
class StonesRewardTest : public StonesTest, public ::testing::WithParamInterface<RewardCase> {};
}  // namespace

TEST_P(StonesRewardTest, TheBreakGivesTheRewardOfItsTypeOrNone) {
    loadPile("StonePileFood", 4, GetParam().fields);
    Weak<GameObject> pileObj(pile->gameObject());
    // The Dino is put at the pile by hand because the test skips the walk and the jump.
    dino->transform().setPosition({pile->transform().position().x, 1.5f, 0});
    Log::setEnabled(true);  // the release build model of the game silences it
    // Setting End directly runs the break and its reward without the states before it.
    pile->SetState(SS::End);
    step();
    const char* expected = GetParam().expected;
    if (expected) {
        GameObject* r = obj(expected);
        ASSERT_TRUE(r);
        Vec3 big = obj("Big Stone")->transform().position();
        // The reward appears at the big stone, not at the pile's origin, and starts with an upward
        // speed.
        EXPECT_NEAR(r->transform().position().x, big.x, 0.2f);
        EXPECT_GT(r->getComponent<Rigidbody2D>()->velocity().y, 0.0f);
    }
    // The clones of the other rewards are looked for too, so a wrong reward fails the case even
    // when the right one is there.
    for (const char* n : {"Melon(Clone)", "Leaf(Clone)", "LittleDino(Clone)", "WeiboDino(Clone)"})
        if (!expected || std::string(n) != expected) {
            EXPECT_FALSE(obj(n)) << n;
        }
    if (GetParam().logged) {
        int lines = 0;
        // Each entry containing the text adds 1. Exactly one is wanted, so a repeated message
        // fails as well as a missing one.
        for (const LogEntry& e : log->entries()) lines += e.text.find(GetParam().logged) != std::string::npos;
        EXPECT_EQ(lines, 1) << "one line names the pile's template";
    }
    // 1.7 s is past the 1.6 s after which a broken pile is removed.
    stepSeconds(1.7);
    EXPECT_FALSE(pileObj) << "the stones break whatever the reward";
}

INSTANTIATE_TEST_SUITE_P(
    Types, StonesRewardTest,
    ::testing::Values(RewardCase{"Food", R"({"_FoodPrefabs": ["Prefabs/Food/Melon"]})", "Melon(Clone)", nullptr},
                      RewardCase{"EmptyFoodList", R"({"_FoodPrefabs": []})", nullptr, nullptr},
                      RewardCase{"MissingTemplate", R"({"_FoodPrefabs": ["Prefabs/Food/Nothing"]})", nullptr,
                                 "Prefabs/Food/Nothing"},
                      RewardCase{"UnknownType", R"({"_Type": 7})", nullptr, nullptr},
                      RewardCase{"Weibo", R"({"_Type": "WeiboDino"})", "WeiboDino(Clone)", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

namespace {
// One press with the Dino in a given state and at a given height difference. The limit itself
// belongs to the accepted range: 5 above or below starts the pile, 5.05 does not.
struct PressCase {
    const char* name;
    Dino::State state;
    float centerAbove;  // the pile's centre point above the Dino
    bool accepted;
};
class StonesPressTest : public StonesTest, public ::testing::WithParamInterface<PressCase> {};
}  // namespace

TEST_P(StonesPressTest, APressStartsThePileOnlyForAFreeDinoNearItsHeight) {
    const PressCase& c = GetParam();
    loadPile("StonePileFood", 4);
    // Only the centre point moves, measured from the Dino's actual height, so the case does not
    // depend on where the template puts it.
    obj("Center")->transform().setPosition({4, dino->transform().position().y + c.centerAbove, 0});
    dino->SetState(c.state);
    pile->OnPress(true);
    // A refused press must leave the pile in Anim, ready for a later one.
    EXPECT_EQ(pile->State(), c.accepted ? SS::Click : SS::Anim);
}

INSTANTIATE_TEST_SUITE_P(Dino, StonesPressTest,
                         ::testing::Values(PressCase{"Standing", Dino::State::Stop, 0, true},
                                           PressCase{"Walking", Dino::State::Walk, 0, true},
                                           PressCase{"SlowingDown", Dino::State::FadeToStop, 0, true},
                                           PressCase{"Eating", Dino::State::Eat, 0, false},
                                           PressCase{"Riding", Dino::State::Ferry, 0, false},
                                           PressCase{"Held", Dino::State::Drag, 0, false},
                                           PressCase{"ExactlyAtTheLimitAbove", Dino::State::Stop, 5.0f, true},
                                           PressCase{"ExactlyAtTheLimitBelow", Dino::State::Stop, -5.0f, true},
                                           PressCase{"TooFarAbove", Dino::State::Stop, 5.05f, false},
                                           PressCase{"TooFarBelow", Dino::State::Stop, -5.05f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(StonesTest, OnlyTheFirstPressCountsAndAnEarlyEntryDoesNotBreakThePile) {
    loadPile("StonePileFood", 4);
    pile->OnPress(true);
    ASSERT_EQ(pile->State(), SS::Click);
    EXPECT_EQ(sounds("touch_blinking"), 1);
    pile->OnPress(true);
    EXPECT_EQ(sounds("touch_blinking"), 1) << "a second tap does nothing";
    // The Dino is put into the pile's zone before it has arrived.
    dino->transform().setPosition({4, 1.2f, 0});
    // These frames let the zone report the Dino while the pile is still waiting for its arrival.
    // Entering the zone must not count as the landing that ends the pile.
    step(3);
    EXPECT_NE(pile->State(), SS::End);
    EXPECT_TRUE(obj("Stone Pile"));
}

TEST_F(StonesTest, ADinoAtThePilesXGoesToTheRightStandPoint) {
    // Pile and Dino share x -6, so neither side is nearer. The stand points lie 7 to each side, at
    // -6 + 7 = 1 and -6 - 7 = -13, and the right one must win.
    loadPile("StonePileFood", -6, "{}", -6);
    EXPECT_FLOAT_EQ(pile->StandRight().x, 1.0f);
    EXPECT_FLOAT_EQ(pile->StandLeft().x, -13.0f);
    pile->OnPress(true);
    ASSERT_TRUE(stepUntil([&] { return pile->State() == SS::Stones; }, 600));
    EXPECT_NEAR(dino->transform().position().x, pile->StandRight().x, 0.5f);
}

TEST_F(StonesTest, ThePilePulsesOnlyWhileItsBigStoneIsOnScreen) {
    loadPile("StonePileFood", 30);
    UITweenScale* pulse = pile->getComponent<UITweenScale>();
    // The pulse exists from the start and is switched on and off, so the checks read its enabled
    // flag and not its presence.
    ASSERT_TRUE(pulse);
    EXPECT_FALSE(pulse->enabled()) << "off screen";
    pile->transform().setPosition({3, 0, 0});
    step(2);
    EXPECT_TRUE(pulse->enabled());
    // Going off screen again shows that the pulse also stops after it has once run.
    pile->transform().setPosition({40, 0, 0});
    step(2);
    EXPECT_FALSE(pulse->enabled());
}
