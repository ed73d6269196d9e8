// Picking up level items on the real meadow: the drag along the item's own axes, the drawing
// order while held and after, one finger per item, and the hand-off at the Dino's mouth.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/play/items/drag_object.h"
#include "tests/game/play/dino_level.h"

using namespace dt;

namespace {
// Plays finger presses and moves on items of the real level and reads the outcome from position,
// drawing order, body type and Dino state. The fixture looks up one melon and its DragObject
// before a test starts. Moves are queued for coming frames, so frames have to be stepped before a
// result can be read. Screen points come from screenOf shortly before a press, because the item
// shifts as it is dragged.
class DragObjectTest : public DinoLevelTest {
protected:
    void SetUp() override {
        DinoLevelTest::SetUp();
        melon = obj("Melon 1");
        ASSERT_TRUE(melon);
        item = melon->getComponent<DragObject>();
        ASSERT_TRUE(item);
    }
    // A finger that presses the item and moves by `by` pixels over `frames` frames, held there.
    void pressAndMove(Vec2 by, int frames, int finger = 0) {
        // Read before the press, so the finger lands on the item's centre. The finger stays down
        // afterwards, and letting go is up to the caller.
        const Vec2 at = screenOf(melon.get());
        dragHeld(at, at + by, frames, finger);
    }
    Weak<GameObject> melon;
    // Belongs to the melon, so it is valid only as long as the melon exists.
    DragObject* item = nullptr;
};
}  // namespace

TEST_F(DragObjectTest, ADragScaleOfOneAndNoneMovesTheItemOnlyAlongItsOwnX) {
    item->_DragScale = {1, 0};
    const Vec3 start = melon->transform().position();
    // World units per screen pixel: the view is twice orthographicSize high over 720 pixels, so a
    // size of 5 would give 10 / 720, about 0.014.
    const float perPixel = 2 * Camera::main()->orthographicSize / 720.0f;
    const Vec2 at = screenOf(melon.get());
    dragHeld(at, at + Vec2{100, 75}, 10);
    const Vec3 p = melon->transform().position();
    EXPECT_NEAR(p.y, start.y, 1e-3f) << "no movement along its y";
    EXPECT_GT(p.x, start.x + 0.5f);
    // Once it is being dragged, it follows the finger's x step for step.
    for (int i = 1; i <= 5; ++i) fingers().touchMove(at + Vec2{100 + 20.0f * i, 75 + 16.0f * i}, 0, i - 1);
    step(6);
    const Vec3 q = melon->transform().position();
    // The finger went from 100 to 200 pixels in x between the two readings. Comparing q with p
    // instead of start leaves out the distance lost before the drag took hold.
    EXPECT_NEAR(q.x - p.x, 100 * perPixel, 0.02f);
    EXPECT_NEAR(q.y, start.y, 1e-3f);
    fingers().touchUp();
}

TEST_F(DragObjectTest, HeldItIsDrawnOnTopAndLetGoItReturnsToItsBaseOrder) {
    auto* sprite = melon->getComponent<SpriteRenderer>();
    const int base = sprite->orderInLayer;
    // The second value, 33, differs from the order the level gave, so a release that simply
    // restored the first order would fail.
    for (int order : {base, 33}) {
        SCOPED_TRACE(order);
        item->SetSortingOrder(order);
        pressAndMove({0, 60}, 6);
        EXPECT_EQ(sprite->orderInLayer, 90);
        EXPECT_EQ(melon->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Kinematic);
        fingers().touchUp();
        step(2);
        EXPECT_EQ(sprite->orderInLayer, order);
        EXPECT_EQ(melon->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Dynamic);
        // 1.5 s for the melon to come down before the next round presses it again.
        step(90);
    }
}

TEST_F(DragObjectTest, ASecondFingerNeitherTakesTheItemOverNorLetsItGo) {
    // Where the first finger will end up, noted before the melon moves. The melon trails that
    // finger, so its later position could not stand in for this one.
    const Vec2 first = screenOf(melon.get()) + Vec2{0, 80};
    pressAndMove({0, 80}, 8, 0);
    ASSERT_TRUE(item->Pressed());
    const Vec2 held = screenOf(melon.get());
    fingers().touchDown(held, 1);
    for (int i = 1; i <= 6; ++i) fingers().touchMove(held + Vec2{12.0f * i, 0}, 1, i);
    step(7);
    fingers().touchUp(1);
    step(2);
    EXPECT_TRUE(item->Pressed()) << "the second finger let it go";
    EXPECT_NEAR(screenOf(melon.get()).x, held.x, 2) << "the second finger moved it";
    EXPECT_EQ(melon->getComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Kinematic);
    // The first finger still carries it.
    const Vec2 now = screenOf(melon.get());
    for (int i = 1; i <= 5; ++i) fingers().touchMove(first + Vec2{0, 10.0f * i}, 0, i - 1);
    step(6);
    // Five moves of 10 pixels make 50. Measuring from the melon's own last position cancels its
    // lag behind the finger.
    EXPECT_NEAR(screenOf(melon.get()).y, now.y + 50, 2);
    fingers().touchUp(0);
}

TEST_F(DragObjectTest, AtTheMouthOfAnEatingDinoTheItemWaitsUntilTheDinoHasEaten) {
    dino->SetState(Dino::State::Eat);
    const Vec2 from = screenOf(melon.get()), mouth = screenOf(dino->_MousePos.get());
    // The finger goes a little past the mouth: the item trails it by the drag threshold.
    const Vec2 last = from + (mouth - from) * (43 / 40.0f);
    fingers().touchDown(from);
    for (int i = 1; i <= 43; ++i) fingers().touchMove(from + (mouth - from) * (i / 40.0f), 0, i);
    step(44);
    // Without this check the next two would also pass for a melon that had not arrived.
    ASSERT_LT((melon->transform().position().xy() - dino->_MousePos->transform().position().xy()).length(), 0.5f);
    EXPECT_TRUE(item->enabled()) << "handed off to an eating Dino";
    EXPECT_FALSE(melon->getComponent<Food>()->Eating());
    dino->SetState(Dino::State::Stop);
    // The next drag step at the mouth hands it off.
    fingers().touchMove(last + Vec2{2, 0});
    step(2);
    EXPECT_FALSE(item->enabled());
    EXPECT_TRUE(melon->getComponent<Food>()->Eating());
    // The state was set to Stop above, so Eat can only come from the hand-off.
    EXPECT_EQ(dino->GetState(), Dino::State::Eat);
    fingers().touchUp();
}

TEST_F(DragObjectTest, AnItemNothingCanEatIsASetUpErrorNamedInTheLog) {
    GameObject* stick = GameObject::create("Plain Stick");
    stick->setTag("Prop");
    stick->transform().setPosition(melon->transform().position() + Vec3{0, 1.5f, 0});
    stick->addComponent<SpriteRenderer>()->sprite = melon->getComponent<SpriteRenderer>()->sprite;
    // Kinematic bodies ignore gravity, so the stick stays where it was put until the finger takes
    // it.
    stick->addComponent<Rigidbody2D>()->setBodyType(RigidbodyType2D::Kinematic);
    stick->addComponent<BoxCollider2D>()->setSize({1, 1});
    stick->addComponent<DragObject>();
    step(2);
    Log::setEnabled(true);
    LogCapture capture;
    const Vec2 from = screenOf(stick), mouth = screenOf(dino->_MousePos.get());
    fingers().touchDown(from);
    for (int i = 1; i <= 46; ++i) fingers().touchMove(from + (mouth - from) * (i / 40.0f), 0, i);
    step(47);
    EXPECT_FALSE(stick->getComponent<DragObject>()->enabled()) << "never reached the mouth";
    fingers().touchUp();
    step(2);
    std::vector<std::string> errors = capture.texts(LogLevel::Error);
    // Exactly one: the moves left after the hand-off and the release must not log the error again.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Plain Stick"), std::string::npos) << errors[0];
    EXPECT_NE(dino->GetState(), Dino::State::Eat);
}
