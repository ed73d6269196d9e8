// The winter level "e_4" played from its start as a child would (see level_play.h).
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/render/renderers.h"
#include "game/play/items/food.h"
#include "game/play/level/meet.h"
#include "game/play/mechanisms/dan_gao.h"
#include "game/play/mechanisms/props.h"
#include "game/play/mechanisms/sheng_dan.h"
#include "game/play/water/water.h"
#include "tests/game/play/levels/level_play.h"

using namespace dt;

namespace {

using WinterLevelTest = LevelPlayTest;

TEST_F(WinterLevelTest, PlayedFromTheStartTheDinoEatsACakeAndAnOrnamentWadesThePondAndReachesTheFlagUpright) {
    startLevel("e_4");

    // The cake machine behind the start: a tap makes a cake, dragged to the mouth it is eaten,
    // and the machine's button makes the next cake at once.
    DanGao* machine = findObjectOfType<DanGao>();
    ASSERT_TRUE(machine);
    GameObject* button = obj("Play Button");
    tapAt(button);
    wait(2 / 60.0);
    ASSERT_EQ(machine->Cakes().size(), 1u);
    wait(1.2);  // out of the machine and on the belt
    Weak<GameObject> cake(machine->Cakes().front()->gameObject());
    dragToMouth(cake.get());
    ASSERT_EQ(dino->GetState(), Dino::State::Eat) << "the cake was not handed off";
    ASSERT_TRUE(play([&] { return !cake; }, 1)) << "eaten";
    ASSERT_TRUE(play([&] { return standingFree(); }, 5)) << status();
    tapAt(button);
    wait(2 / 60.0);
    EXPECT_EQ(machine->Cakes().size(), 1u) << "the button is dead after a cake eaten at the mouth";

    // The Christmas tree: an ornament pressed off the tree and tapped again feeds the Dino.
    ASSERT_TRUE(walkRightUntil([&] { return dinoX() > 6; }, 10)) << status();
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Stop; }, 2));
    Weak<GameObject> ornament(obj("Gingerbread"));
    ASSERT_TRUE(ornament);
    tapAt(ornament.get());
    ASSERT_TRUE(play([&] { return ornament->getComponent<ShengDan>()->Released(); }, 4)) << "never came off";
    wait(0.5);
    tapAt(ornament.get());
    ASSERT_TRUE(play([&] { return !ornament; }, 12)) << "the Dino never ate the ornament; " << status();
    ASSERT_TRUE(play([&] { return standingFree(); }, 5)) << status();

    // On to the flag: the firework goes off as the Dino passes, the Dino wades the pond.
    Firework* firework = findObjectOfType<Firework>();
    ASSERT_TRUE(firework);
    Meet* meet = findObjectOfType<Meet>();
    bool swam = false;
    ASSERT_TRUE(walkRightUntil(
        [&] {
            swam = swam || dino->GetMoveMode() == Dino::MoveMode::Swim;
            return meet->Begun();
        },
        40))
        << status();
    EXPECT_TRUE(swam) << "the Dino wades through the pond";
    EXPECT_TRUE(firework->getComponent<Animator>()->enabled()) << "the firework never went off";

    // The level end shows a cheering Dino, then the star.
    wait(0.3);
    EXPECT_FALSE(dino->gameObject()->activeSelf());
    EXPECT_EQ(meet->getComponent<SpriteRenderer>()->color.a, 1.0f);
    ASSERT_TRUE(play([&] { return meet->m_Mask->activeSelf(); }, 2));

    EXPECT_EQ(watch.tiltFault, "") << "worst settled tilt " << watch.worstTilt;
    EXPECT_EQ(watch.viewFault, "");
    EXPECT_LT(watch.frame, 60 * 60) << "the level takes longer than a minute";
}

// A child's uneven walking from the start takes the Dino into the pond and out at its far end.
TEST_F(WinterLevelTest, AnUnevenWalkFromTheStartGetsTheDinoThroughThePond) {
    startLevel("e_4");
    const Water* pond = findObjectOfType<Water>();
    ASSERT_TRUE(pond);
    const float farEnd = pond->transform().position().x + pond->m_Size.x / 2;
    bool swam = false;
    EXPECT_TRUE(unevenWalkUntil(
        [&] {
            swam = swam || dino->GetMoveMode() == Dino::MoveMode::Swim;
            return swam && dinoX() > farEnd + 4;  // well up the far bank
        },
        25))
        << "still in the pond; " << status();
    EXPECT_EQ(watch.viewFault, "");
}

}  // namespace
