// Feeding the Dino on the real level: tapped food calls it to the near stand point, food
// dragged to the mouth is eaten at once, red balls take their neighbours, dropped food bounces
// off the land, the hanging apple comes loose before it can be taken.
#include <gtest/gtest.h>

#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "tests/game/play/dino_level.h"

using namespace dt;

namespace {
struct TapCase {
    const char* item;
    float dinoX;  // where the Dino waits, so that the item is on screen
};
class TapFoodTest : public DinoLevelTest, public ::testing::WithParamInterface<TapCase> {
protected:
    // Taps the item and plays until the Dino has eaten it; checks the stand point and facing.
    void tapAndEat(const char* item) {
        Weak<GameObject> food(obj(item));
        ASSERT_TRUE(food);
        const float foodX = food->transform().position().x;
        const bool fromLeft = dino->transform().position().x < foodX;
        fingers().tap(screenOf(food.get()));
        ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::AutoWalk; }, 10)) << "not called";
        EXPECT_TRUE(dino->ControlLocked());
        ASSERT_TRUE(stepUntil([&] { return dino->GetState() != Dino::State::AutoWalk; }, 600));
        EXPECT_EQ(dino->GetState(), Dino::State::Eat);
        EXPECT_NEAR(dino->transform().position().x, foodX + (fromLeft ? -3.5f : 3.5f), 0.5f);
        EXPECT_EQ(dino->GetDirection().x, fromLeft ? 1.0f : -1.0f) << "faces the food";
        step(40);
        EXPECT_FALSE(food) << "eaten";
        waitUntilFedAndFree();
    }
};
}  // namespace

TEST_P(TapFoodTest, TappedFoodCallsTheDinoToTheNearStandPoint) {
    placeDino(GetParam().dinoX);
    tapAndEat(GetParam().item);
}

INSTANTIATE_TEST_SUITE_P(Items, TapFoodTest,
                         ::testing::Values(TapCase{"Melon 1", -7}, TapCase{"Melon 1", 4}, TapCase{"Berry 2", 3}),
                         [](const auto& p) {
                             return std::string(p.param.item).substr(0, 5) +
                                    (p.param.dinoX < 0 ? "FromLeft" : "FromRight");
                         });

TEST_F(TapFoodTest, AHangingAppleIsTakenOnlyOnceItHasComeLoose) {
    placeDino(6);
    Weak<GameObject> apple(obj("Apple 1"));
    ASSERT_TRUE(apple);
    EXPECT_TRUE(apple->getComponent<HingeJoint2D>());
    fingers().tap(screenOf(apple.get()));
    step(10);
    EXPECT_EQ(dino->GetState(), Dino::State::Stop) << "refused while it hangs";
    EXPECT_FALSE(apple->getComponent<Apple>()->Released());
    step(130);  // 2 s after the press the hinge goes and the apple counts as released
    EXPECT_FALSE(apple->getComponent<HingeJoint2D>());
    EXPECT_TRUE(apple->getComponent<Apple>()->Released());
    ASSERT_TRUE(stepUntil([&] { return apple->getComponent<Rigidbody2D>()->velocity().length() < 0.05f; }, 300));
    tapAndEat("Apple 1");
}

TEST_F(DinoLevelTest, FoodDraggedToTheMouthIsEatenAtOnceAndStaysEaten) {
    Weak<GameObject> melon(obj("Melon 1"));
    auto* food = melon->getComponent<Food>();
    Vec2 from = screenOf(melon.get());
    Vec2 mouth = screenOf(dino->_MousePos.get());
    // Drag past the mouth in small steps; the melon trails the finger by its first step.
    dragHeld(from, mouth - Vec2{90, 0}, 60);
    EXPECT_EQ(dino->GetState(), Dino::State::Eat);
    ASSERT_TRUE(melon);
    EXPECT_TRUE(food->Eating());
    EXPECT_FALSE(food->enabled()) << "handed off";
    // Letting go of an item being eaten changes nothing: no physics, no bounce.
    fingers().touchUp();
    step(2);
    ASSERT_TRUE(melon);
    EXPECT_EQ(melon->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Kinematic);
    EXPECT_FALSE(melon->getComponent<Collider2D>()->enabled());
    step(30);
    EXPECT_FALSE(melon);
    waitUntilFedAndFree();
}

TEST_F(DinoLevelTest, ARedBallTakesItsNeighboursWithinOneUnit) {
    placeDino(-4);
    GameObject* first = obj("Red Ball 1");
    const Vec3 p = first->transform().position();
    std::vector<std::pair<Weak<GameObject>, bool>> balls;  // ball, expected to be eaten along
    for (const char* n : {"Red Ball 2", "Red Ball 3", "Red Ball 4"}) {
        GameObject* b = obj(n);
        balls.emplace_back(b, (b->transform().position() - p).length() < 1.0f);
    }
    ASSERT_TRUE(balls[0].second) << "the level has a neighbour within reach";
    ASSERT_FALSE(balls[1].second) << "and one beyond it";
    fingers().tap(screenOf(first));
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Eat; }, 600));
    step(40);
    for (auto& [ball, eaten] : balls) EXPECT_EQ(static_cast<bool>(ball), !eaten);
}

TEST_F(DinoLevelTest, FoodDroppedIntoTheLandBouncesUpAndIsDrawnHigherForAWhile) {
    Weak<GameObject> melon(obj("Melon 1"));
    auto* food = melon->getComponent<Food>();
    auto* rb = melon->getComponent<Rigidbody2D>();
    auto* sprite = melon->getComponent<SpriteRenderer>();
    const int base = sprite->orderInLayer;
    Vec2 from = screenOf(melon.get());
    dragHeld(from, from - Vec2{0, 130}, 13);
    ASSERT_FALSE(food->Eating());
    EXPECT_EQ(sprite->orderInLayer, 90) << "drawn on top while dragged";
    fingers().touchUp();
    step(2);
    EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_GT(rb->velocity().y, 2.0f) << "pushed up off the land";
    EXPECT_FALSE(melon->getComponent<Collider2D>()->enabled());
    step(20);
    EXPECT_EQ(sprite->orderInLayer, base + 1);
    step(45);  // just over 1 s after the drop
    EXPECT_EQ(sprite->orderInLayer, base);
    EXPECT_TRUE(melon->getComponent<Collider2D>()->enabled());
}

TEST_F(DinoLevelTest, FoodThatGoesWhileTheDinoWalksToItLeavesTheDinoFree) {
    Weak<GameObject> melon(obj("Melon 1"));
    fingers().tap(screenOf(melon.get()));
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::AutoWalk; }, 10));
    destroy(melon.get());
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() != Dino::State::AutoWalk; }, 600));
    EXPECT_EQ(dino->GetState(), Dino::State::Stop);
    EXPECT_FALSE(dino->ControlLocked());
}

TEST_F(DinoLevelTest, AnAppleDroppedIntoTheLandIsPushedOutBeforeItTurnsSolid) {
    placeDino(6);
    Weak<GameObject> apple(obj("Apple 1"));
    auto* rb = apple->getComponent<Rigidbody2D>();
    auto* col = apple->getComponent<Collider2D>();
    fingers().tap(screenOf(apple.get()));  // comes loose, falls and rolls to rest
    step(130);
    ASSERT_TRUE(stepUntil([&] { return rb->velocity().length() < 0.05f; }, 300));
    auto inLand = [&] {
        for (Collider2D* c : Physics2D::overlapPointAll(apple->transform().position().xy()))
            if (c->gameObject()->compareTag("Land")) return true;
        return false;
    };
    ASSERT_FALSE(inLand());

    Vec2 from = screenOf(apple.get());
    dragHeld(from, from - Vec2{0, 160}, 16);
    ASSERT_TRUE(inLand()) << "pressed into the ground";
    fingers().touchUp();
    step(2);
    EXPECT_FALSE(col->enabled());
    EXPECT_NEAR(rb->velocity().y, 20.0f, 1.0f) << "pushed up while in the land";
    ASSERT_TRUE(stepUntil([&] { return col->enabled(); }, 120));
    EXPECT_FALSE(inLand()) << "solid again only once clear of the land";
}

TEST_F(DinoLevelTest, TappingFoodWhileTheDinoIsBusyDoesNothingAndTheFoodStaysTappable) {
    Weak<GameObject> melon(obj("Melon 1"));
    const Vec3 at = melon->transform().position();
    auto refused = [&](const char* busy) {
        SCOPED_TRACE(busy);
        const Dino::State before = dino->GetState();
        fingers().tap(screenOf(melon.get()), 1);
        step(3);
        EXPECT_EQ(dino->GetState(), before) << "the tap called the Dino";
        ASSERT_TRUE(melon);
        EXPECT_FALSE(melon->getComponent<Food>()->Eating());
        EXPECT_NEAR((melon->transform().position() - at).length(), 0, 0.05f);
    };
    // Eating, jumping and riding: the states the food, the stone pile and the tortoise set.
    for (Dino::State s : {Dino::State::Eat, Dino::State::Jump, Dino::State::Ferry}) {
        dino->SetDirection({-1, 0, 0});  // a jump goes away from the melon
        dino->SetState(s);
        refused(s == Dino::State::Eat ? "eating" : s == Dino::State::Jump ? "jumping" : "riding");
        dino->SetState(Dino::State::Stop);
        ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120));
        step(60);
    }
    // Held up by a finger while another finger taps.
    const Vec2 d = screenOf(dino->gameObject());
    dragHeld(d, d + Vec2{0, 120}, 12);
    ASSERT_EQ(dino->GetState(), Dino::State::Drag);
    refused("held");
    fingers().touchUp();
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 180));
    step(30);
    // Standing again, the same food answers the tap.
    fingers().tap(screenOf(melon.get()));
    EXPECT_TRUE(stepUntil(
        [&] { return dino->GetState() == Dino::State::AutoWalk || dino->GetState() == Dino::State::Eat; }, 10));
}
