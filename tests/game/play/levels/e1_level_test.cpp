// The meadow level "e_1" played from its start as a child would (see level_play.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/renderers.h"
#include "game/play/items/food.h"
#include "game/play/level/meet.h"
#include "game/play/mechanisms/stones.h"
#include "game/play/mechanisms/up_down_bridge.h"
#include "tests/game/play/levels/level_play.h"

using namespace dt;

namespace {

class MeadowLevelTest : public LevelPlayTest {
protected:
    void tapPile(const char* name) {
        GameObject* pile = obj(name);
        ASSERT_TRUE(pile);
        for (const auto& ch : pile->children())
            if (ch->name() == "Big Stone") tapAt(ch.get());
    }
};

TEST_F(MeadowLevelTest, PlayedFromTheStartTheDinoEatsBreaksBothPilesMeetsTheLittleDinoAndReachesTheFlagUpright) {
    startLevel("e_1");

    // Food in the first screen: a tap on the melon calls the Dino to eat it.
    Weak<GameObject> melon(obj("Melon 1"));
    tapAt(melon.get());
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Eat; }, 5)) << "the melon called no Dino";
    ASSERT_TRUE(play([&] { return standingFree(); }, 5)) << status();
    EXPECT_FALSE(melon) << "eaten";

    // A red ball dragged to the mouth is eaten at once, alone.
    Weak<GameObject> ball(obj("Red Ball 3")), neighbour(obj("Red Ball 2"));
    dragToMouth(ball.get());
    ASSERT_EQ(dino->GetState(), Dino::State::Eat) << "not handed off at the mouth";
    ASSERT_TRUE(play([&] { return standingFree(); }, 5)) << status();
    EXPECT_FALSE(ball);
    EXPECT_TRUE(neighbour) << "a dragged red ball takes no neighbours";

    // Over the bone and into the mud, then a tap on the food pile ahead.
    ASSERT_TRUE(walkRightUntil([&] { return dinoX() > 17.5f; }, 12)) << status();
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Stop; }, 2));
    auto* foodPile = obj("Stone Pile Food")->getComponent<Stones>();
    const std::vector<Food*> foodBefore = findObjectsOfType<Food>();
    bool slow = false;
    tapPile("Stone Pile Food");
    ASSERT_TRUE(play(
        [&] {
            slow = slow || dino->GetMoveMode() == Dino::MoveMode::WalkSlow;
            return foodPile->State() == Stones::StonesState::End;
        },
        15))
        << "the food pile never broke; " << status();
    EXPECT_TRUE(slow) << "its stand point lies in the mud";
    bool reward = false;
    for (Food* f : findObjectsOfType<Food>())
        reward |= std::find(foodBefore.begin(), foodBefore.end(), f) == foodBefore.end();
    EXPECT_TRUE(reward) << "a food reward pops out";
    ASSERT_TRUE(play([&] { return standingFree(); }, 5)) << status();

    // The melon by the pool is eaten at a tap before the walk pushes it into the water.
    Weak<GameObject> melon2(obj("Melon 2"));
    tapAt(melon2.get());
    ASSERT_TRUE(play([&] { return !melon2; }, 8)) << "the melon by the pool was not eaten; " << status();
    ASSERT_TRUE(play([&] { return standingFree(); }, 5)) << status();

    // Through the pool, past the little dino's pile; tapped from its right, it breaks too.
    bool swam = false;
    ASSERT_TRUE(walkRightUntil(
        [&] {
            swam = swam || dino->GetMoveMode() == Dino::MoveMode::Swim;
            return dinoX() > 53.5f;
        },
        25))
        << status();
    EXPECT_TRUE(swam) << "the Dino wades through the pool";
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Stop; }, 2));
    auto* littlePile = obj("Stone Pile Little Dino")->getComponent<Stones>();
    tapPile("Stone Pile Little Dino");
    ASSERT_TRUE(play([&] { return littlePile->State() == Stones::StonesState::End; }, 15))
        << "the little dino's pile never broke; " << status();
    LittleDino* little = nullptr;
    ASSERT_TRUE(play([&] { return (little = findObjectOfType<LittleDino>()) != nullptr; }, 1));
    ASSERT_TRUE(play([&] { return standingFree(); }, 5)) << status();
    // It lands by the Dino; a step to the right uncovers it for the tap.
    ASSERT_TRUE(walkRightUntil([&] { return dinoX() > little->transform().position().x + 2.5f; }, 3)) << status();
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Stop; }, 2));
    tapAt(little->gameObject());
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Scare; }, 8)) << "the little dino called no Dino";
    ASSERT_TRUE(play([&] { return standingFree(); }, 5)) << status();

    // Up the ramp, over the lift bridge, to the flag.
    Meet* meet = findObjectOfType<Meet>();
    auto* bridge = findObjectOfType<UpDownBridge>();
    ASSERT_TRUE(walkRightUntil([&] { return meet->Begun(); }, 40)) << status();
    EXPECT_EQ(bridge->State(), UpDownBridge::BridgeState::Down) << "a walk into the lower landing lowers the deck";

    // The level end celebrates where the Dino went: a cheering Dino, then the star.
    wait(0.3);
    EXPECT_FALSE(dino->gameObject()->activeSelf());
    auto* cheer = meet->getComponent<SpriteRenderer>();
    ASSERT_TRUE(cheer);
    EXPECT_EQ(cheer->color.a, 1.0f) << "nothing shows at the flag while the closing animation plays";
    GameObject* star = meet->m_Mask.get();
    ASSERT_TRUE(star);
    EXPECT_FALSE(star->activeSelf());
    ASSERT_TRUE(play([&] { return star->activeSelf(); }, 2));

    EXPECT_EQ(watch.tiltFault, "") << "worst settled tilt " << watch.worstTilt;
    EXPECT_EQ(watch.viewFault, "");
    EXPECT_LT(watch.frame, 60 * 100) << "the level takes longer than 100 s";
}

}  // namespace
