// The hill cart: boarding rules at both stops and in the drop zone, the ride down under gravity
// and back up on the wheels, and when the Dino gets its control back.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "game/play/hills/car.h"
#include "tests/support/mechanism_fixture.h"

using namespace dt;
using CS = Car::CarState;

namespace {
// The template's ledge is at its origin's height; its lower run lies 4.7 below, on the level's
// ground.
constexpr float kLedge = 4.7f;

class CarTest : public MechanismTest {
protected:
    void SetUp() override {
        MechanismTest::SetUp();
        loadLevel(R"({"template": "Prefabs/Hills/Car", "position": [0, 4.7, 0]})", -20);
        car = comp<Car>("Cart");
        ASSERT_TRUE(car);
        cartBody = car->getComponent<Rigidbody2D>();
        dinoBody = dino->getComponent<Rigidbody2D>();
        dinoCollider = dino->getComponent<Collider2D>();
    }
    void walk(float dirX) {
        dino->SetDirection({dirX, 0, 0});
        dino->SetState(Dino::State::Walk);
    }
    bool aboard() const { return dino->gameObject()->parent() == car->gameObject(); }
    float leverAngle(const char* name) const {
        float a = obj(name)->transform().localEulerAngles().z;
        return a > 180 ? a - 360 : a;
    }
    Car* car = nullptr;
    Rigidbody2D* cartBody = nullptr;
    Rigidbody2D* dinoBody = nullptr;
    Collider2D* dinoCollider = nullptr;
};
}  // namespace

TEST_F(CarTest, RidesDownAndBackUpLettingTheDinoGoOneSecondAfterEachStop) {
    placeDino(-3, kLedge + 1);
    walk(1);
    ASSERT_TRUE(stepUntil([&] { return car->State() == CS::UpToDownPre; }, 300)) << "never boarded";
    EXPECT_TRUE(aboard());
    EXPECT_TRUE(dino->ControlLocked());
    EXPECT_EQ(sounds("handle_turn"), 1);
    EXPECT_EQ(cartBody->bodyType(), RigidbodyType2D::Static) << "the cart waits for the lever";

    ASSERT_TRUE(stepUntil([&] { return car->State() == CS::UpToDown; }, 70));
    EXPECT_NEAR(leverAngle("Upper Lever"), 0, 0.5f);
    EXPECT_EQ(cartBody->bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_TRUE(dinoBody->isKinematic());
    EXPECT_TRUE(dinoCollider->isTrigger());
    EXPECT_EQ(sounds("wheel_loop"), 1);

    ASSERT_TRUE(stepUntil([&] { return car->State() == CS::Down; }, 600)) << "never rolled down";
    EXPECT_LT(dino->transform().position().y, 2.0f) << "carried down the slope";
    // Parked, but the Dino stays aboard and the cart free until the release a second later.
    step(30);
    EXPECT_TRUE(aboard());
    EXPECT_TRUE(dino->ControlLocked());
    EXPECT_EQ(cartBody->bodyType(), RigidbodyType2D::Dynamic);
    ASSERT_TRUE(stepUntil([&] { return !dino->ControlLocked(); }, 60));
    EXPECT_FALSE(aboard());
    EXPECT_FALSE(dinoBody->isKinematic());
    EXPECT_FALSE(dinoCollider->isTrigger());
    EXPECT_EQ(cartBody->bodyType(), RigidbodyType2D::Static);
    EXPECT_NEAR(leverAngle("Lower Lever"), -90, 0.5f);

    // Back up: let go standing in the cart, the Dino turns to walk left and so boards.
    walk(-1);
    ASSERT_TRUE(stepUntil([&] { return car->State() == CS::DownToUpPre; }, 300)) << "never boarded below";
    ASSERT_TRUE(stepUntil([&] { return car->State() == CS::Up; }, 600)) << "never drove up";
    EXPECT_LT(car->transform().position().x, car->StartPosition().x);
    EXPECT_EQ(cartBody->bodyType(), RigidbodyType2D::Static) << "static at once at the upper stop";
    EXPECT_TRUE(dino->ControlLocked());
    step(45);
    EXPECT_TRUE(dino->ControlLocked());
    ASSERT_TRUE(stepUntil([&] { return !dino->ControlLocked(); }, 30));
    EXPECT_FALSE(aboard());
    EXPECT_NEAR(leverAngle("Lower Lever"), -1, 0.5f);
}

namespace {
struct BoardCase {
    const char* name;
    CS cart;
    bool lowerZone;  // the boarding zone at the lower stop, else the upper one
    Dino::State state;
    float facing;
    float tilt;  // degrees
    CS expected;
};
class CarBoardTest : public CarTest, public ::testing::WithParamInterface<BoardCase> {};
}  // namespace

TEST_P(CarBoardTest, BoardsOnlyAWalkingUprightDinoFacingAlongTheTrack) {
    const BoardCase& c = GetParam();
    car->m_State = c.cart;
    dino->SetDirection({c.facing, 0, 0});
    if (c.state == Dino::State::FadeToStop) dino->SetState(Dino::State::Walk);  // its only way in
    dino->SetState(c.state);
    dino->transform().setEulerAngles({0, 0, c.tilt});
    if (c.lowerZone)
        car->OnTri_LeftEnter(nullptr, dinoCollider);
    else
        car->OnTriEnter(nullptr, dinoCollider);
    EXPECT_EQ(car->State(), c.expected);
    EXPECT_EQ(aboard(), c.expected != c.cart);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, CarBoardTest,
    ::testing::Values(BoardCase{"WalkingRightAtTop", CS::Up, false, Dino::State::Walk, 1, 0, CS::UpToDownPre},
                      BoardCase{"SlowingDownAtTop", CS::Up, false, Dino::State::FadeToStop, 1, 0, CS::UpToDownPre},
                      BoardCase{"WalkingLeftAtTop", CS::Up, false, Dino::State::Walk, -1, 0, CS::Up},
                      BoardCase{"StandingAtTop", CS::Up, false, Dino::State::Stop, 1, 0, CS::Up},
                      BoardCase{"TiltedTenDegrees", CS::Up, false, Dino::State::Walk, 1, 10, CS::Up},
                      BoardCase{"Tilted356Degrees", CS::Up, false, Dino::State::Walk, 1, 356, CS::UpToDownPre},
                      BoardCase{"TopZoneWhileDown", CS::Down, false, Dino::State::Walk, 1, 0, CS::Down},
                      BoardCase{"WalkingLeftAtBottom", CS::Down, true, Dino::State::Walk, -1, 0, CS::DownToUpPre},
                      BoardCase{"WalkingRightAtBottom", CS::Down, true, Dino::State::Walk, 1, 0, CS::Down},
                      BoardCase{"BottomZoneWhileUp", CS::Up, true, Dino::State::Walk, -1, 0, CS::Up}),
    [](const auto& p) { return std::string(p.param.name); });

namespace {
struct DropCase {
    const char* name;
    CS cart;
    Dino::State state;
    float tilt;
    CS expected;
};
class CarDropTest : public CarTest, public ::testing::WithParamInterface<DropCase> {};
}  // namespace

TEST_P(CarDropTest, ADroppedDinoStartsTheRideOnlyAtAStop) {
    const DropCase& c = GetParam();
    car->m_State = c.cart;
    dino->SetState(c.state);
    dino->transform().setEulerAngles({0, 0, c.tilt});
    car->OnCenterEnter(nullptr, dinoCollider);
    EXPECT_EQ(car->State(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    DropZone, CarDropTest,
    ::testing::Values(DropCase{"AtTop", CS::Up, Dino::State::FallDown, 0, CS::UpToDownPre},
                      DropCase{"AtBottom", CS::Down, Dino::State::FallDown, 0, CS::DownToUpPre},
                      DropCase{"Tilted", CS::Up, Dino::State::FallDown, 20, CS::Up},
                      DropCase{"WalkingIn", CS::Up, Dino::State::Walk, 0, CS::Up},
                      DropCase{"RollingDown", CS::UpToDown, Dino::State::FallDown, 0, CS::UpToDown},
                      DropCase{"LeverTurning", CS::DownToUpPre, Dino::State::FallDown, 0, CS::DownToUpPre},
                      DropCase{"DrivingUp", CS::DownToUp, Dino::State::FallDown, 0, CS::DownToUp}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CarTest, DraggedIntoTheCartAtTheLowerStopAndLetGoItDrivesUpLikeAWalkIn) {
    placeDino(-3, kLedge + 1);
    walk(1);
    ASSERT_TRUE(stepUntil([&] { return car->State() == CS::Down; }, 700));
    ASSERT_TRUE(stepUntil([&] { return !dino->ControlLocked(); }, 70));
    // It walks on out of the cart and stops beside it.
    walk(1);
    step(60);
    dino->SetState(Dino::State::FadeToStop);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() == Dino::State::Stop; }, 120));
    ASSERT_GT(dino->transform().position().x, car->transform().position().x + 2.5f) << "out of the cart";
    // The level's camera follows the Dino down to the lower stop; this level's stands still.
    const Vec3 cart = car->transform().position();
    obj("Main Camera")->transform().setPosition({cart.x, cart.y + 2, -10});
    // A finger picks it up, carries it over the cart, lowers it in and lets go there: it is let
    // go inside the drop zone, which it entered held.
    const Vec2 from = screenOf(dino->transform().position());
    const Vec2 over = screenOf(cart + Vec3{0, 2.5f, 0}), in = screenOf(cart + Vec3{0, 1.0f, 0});
    ScriptedInput& f = fingers();
    f.touchDown(from);
    int at = 1;
    for (auto [a, b] : {std::pair{from, Vec2{from.x, over.y}}, {Vec2{from.x, over.y}, over}, {over, in}})
        for (int i = 1; i <= 20; ++i, ++at) f.touchMove(a + (b - a) * (i / 20.0f), 0, at);
    f.touchUp(0, at);
    bool carried = false;
    ASSERT_TRUE(stepUntil(
        [&] {
            carried = carried || dino->GetState() == Dino::State::Drag;
            return car->State() == CS::DownToUpPre;
        },
        at + 60))
        << "not boarded by the drop";
    EXPECT_TRUE(carried);
    EXPECT_EQ(dino->GetState(), Dino::State::FallDown) << "boarded as it was let go, before it landed";
    EXPECT_TRUE(aboard());
    ASSERT_TRUE(stepUntil([&] { return car->State() == CS::Up; }, 600));
}

TEST_F(CarTest, SettingTheCurrentStateAgainDoesNothing) {
    dino->LockControl();
    car->SetState(CS::Up);
    step(80);
    EXPECT_TRUE(dino->ControlLocked()) << "no release was scheduled";
    EXPECT_EQ(sounds("handle_turn"), 0);
    EXPECT_EQ(car->State(), CS::Up);
    EXPECT_NEAR(leverAngle("Upper Lever"), 90, 0.01f);
}

TEST_F(CarTest, ANumberOutsideTheEnumerationIsOnlyStored) {
    car->SetState(static_cast<CS>(9));
    step(80);
    EXPECT_EQ(static_cast<int>(car->State()), 9);
    EXPECT_EQ(sounds("handle_turn"), 0);
    EXPECT_EQ(cartBody->bodyType(), RigidbodyType2D::Static);
}

// Fed in the cart: the meal's end gives back no control that the cart holds, so the Dino rides
// down aboard (it cannot be picked out of the cart) and is let go at the lower stop as always.
TEST_F(CarTest, FedInTheCartTheDinoStaysAboardUntilTheCartLetsItGo) {
    loadLevel(R"({"template": "Prefabs/Hills/Car", "position": [0, 4.7, 0]},
                 {"template": "Prefabs/Food/Melon", "name": "Melon", "position": [-6, 5.2, 0]})",
              -20);
    car = comp<Car>("Cart");
    ASSERT_TRUE(car);
    placeDino(-3, kLedge + 1);
    walk(1);
    ASSERT_TRUE(stepUntil([&] { return car->State() == CS::UpToDownPre; }, 300)) << "never boarded";
    // The melon carried to the mouth of the Dino in the cart, the finger following the mouth.
    Weak<GameObject> melon(obj("Melon"));
    Vec2 finger = screenOf(melon.get());
    fingers().touchDown(finger);
    step();
    for (int i = 0; i < 180 && dino->GetState() != Dino::State::Eat; ++i) {
        const Vec2 d = screenOf(dino->_MousePos.get()) - screenOf(melon.get());
        finger += d.length() > 12 ? d * (12 / d.length()) : d;
        fingers().touchMove(finger);
        step();
    }
    fingers().touchUp();
    ASSERT_EQ(dino->GetState(), Dino::State::Eat) << "never fed";
    EXPECT_NE(car->State(), CS::Up);
    ASSERT_TRUE(stepUntil([&] { return dino->GetState() != Dino::State::Eat; }, 300)) << "still eating";
    EXPECT_TRUE(aboard());
    EXPECT_TRUE(dino->ControlLocked()) << "the meal gave back the cart's control";
    ASSERT_TRUE(stepUntil([&] { return car->State() == CS::Down; }, 600)) << "never rolled down";
    EXPECT_TRUE(aboard());
    ASSERT_TRUE(stepUntil([&] { return !dino->ControlLocked(); }, 90));
    EXPECT_FALSE(aboard());
    EXPECT_FALSE(dino->getComponent<Collider2D>()->isTrigger());
}
