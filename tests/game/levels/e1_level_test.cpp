// The meadow level "e_1" played as a child would: the real scene, the game's own modules
// (headless), scripted fingers at screen pixels and the manual clock (1/60 s frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/core/find.h"
#include "game/play/dino.h"
#include "game/play/meet.h"
#include "game/play/stones.h"
#include "game/play/up_down_bridge.h"
#include "tests/game/play/dino_level.h"

using namespace dt;

namespace {

class MeadowLevelTest : public DinoLevelTest {
protected:
    float dinoX() const { return dino->transform().position().x; }
};

TEST_F(MeadowLevelTest, AFingerHeldOnTheRightWalksFromTheStartOverTheLiftBridgeToTheEnd) {
    Meet* meet = findObjectOfType<Meet>();
    ASSERT_NE(meet, nullptr);
    auto* bridge = findObjectOfType<UpDownBridge>();
    ASSERT_NE(bridge, nullptr);
    const float bridgeX = bridge->transform().position().x;

    // Right edge, high in the sky: nothing there to hit.
    fingers().touchDown({1180, 660});
    float furthest = dinoX();
    bool crossed = false;
    // Food, stones, creatures and the bridge may stop the walk for a moment, never for good:
    // the Dino always gets further within a few seconds.
    while (!meet->Begun()) {
        const float before = furthest;
        ASSERT_TRUE(stepUntil([&] { return meet->Begun() || dinoX() > before + 1; }, 60 * 8))
            << "stuck at x " << dinoX() << " in state " << int(dino->GetState());
        furthest = std::max(furthest, dinoX());
        if (dinoX() > bridgeX + 4) crossed = true;
    }
    fingers().touchUp();
    EXPECT_TRUE(crossed) << "the end lies past the lift bridge";
    EXPECT_EQ(bridge->State(), UpDownBridge::BridgeState::Down) << "a walk into the lower landing lowers the deck";
}

struct PileCase {
    const char* name;
    const char* pile;  // object name in the level
    float dinoX;       // where the Dino waits when the pile is tapped
};
class MeadowPileTest : public MeadowLevelTest, public ::testing::WithParamInterface<PileCase> {};

TEST_P(MeadowPileTest, ATapOnThePileSendsTheDinoToJumpInAndBreakIt) {
    const PileCase& c = GetParam();
    GameObject* pileObj = findGameObject(c.pile);
    ASSERT_TRUE(pileObj);
    auto* pile = pileObj->getComponent<Stones>();
    ASSERT_TRUE(pile);
    placeDino(c.dinoX);
    step(120);  // the camera catches up with the Dino

    GameObject* bigStone = nullptr;
    for (const auto& ch : pileObj->children())
        if (ch->name() == "Big Stone") bigStone = ch.get();
    ASSERT_TRUE(bigStone);
    fingers().tap(screenOf(bigStone));
    ASSERT_TRUE(stepUntil([&] { return pile->State() == Stones::StonesState::Click; }, 10)) << "tap refused";
    EXPECT_NE(dino->GetState(), Dino::State::Walk) << "a tap on the pile is no walking finger";
    ASSERT_TRUE(stepUntil([&] { return pile->State() == Stones::StonesState::End; }, 60 * 15))
        << "never broke; the Dino is at x " << dinoX();
}

INSTANTIATE_TEST_SUITE_P(Piles, MeadowPileTest,
                         ::testing::Values(PileCase{"FoodFromTheLeft", "Stone Pile Food", 22},
                                           PileCase{"LittleDinoFromTheLeft", "Stone Pile Little Dino", 42},
                                           PileCase{"LittleDinoFromTheRight", "Stone Pile Little Dino", 52}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
