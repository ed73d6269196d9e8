// The lift bridge: a ride carries a standing Dino to the other height and lets it go; walking
// or being dragged into the far landing brings the deck over at once.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "game/play/mechanisms/up_down_bridge.h"
#include "tests/support/mechanism_fixture.h"

using namespace dt;
using BS = UpDownBridge::BridgeState;

namespace {
class BridgeTest : public MechanismTest {
protected:
    void SetUp() override {
        MechanismTest::SetUp();
        loadLevel(R"({"template": "Prefabs/Meadow/LiftBridge", "position": [0, 0, 0]})", -9);
        bridge = comp<UpDownBridge>("Bridge Deck");
        ASSERT_TRUE(bridge);
    }
    float deckY() const { return bridge->transform().position().y; }
    // Walks the Dino to x by itself and lets it stand there with its control back.
    void walkTo(float x) {
        Weak<Dino> d(dino);
        dino->AutoWalkTo({x, 0, 0}, nullptr, [d] {
            d->SetState(Dino::State::Stop);
            d->UnlockControl();
        });
    }
    UpDownBridge* bridge = nullptr;
};
}  // namespace

TEST_F(BridgeTest, AStandingDinoRidesUpOnceAndMustStepOnAgainForTheNextRide) {
    EXPECT_EQ(bridge->State(), BS::Down);
    walkTo(0);
    ASSERT_TRUE(stepUntil([&] { return bridge->State() == BS::Change; }, 400)) << "no ride";
    EXPECT_EQ(sounds("bridge_change"), 1);
    EXPECT_EQ(dino->gameObject()->parent(), bridge->gameObject());
    EXPECT_TRUE(dino->ControlLocked());
    // Landing zones do nothing while the deck moves.
    Collider2D* dinoCollider = dino->getComponent<Collider2D>();
    bridge->OnUpTriEnter(nullptr, dinoCollider);
    bridge->OnDownTriEnter(nullptr, dinoCollider);
    EXPECT_EQ(bridge->State(), BS::Change);

    ASSERT_TRUE(stepUntil([&] { return bridge->State() != BS::Change; }, 120));
    EXPECT_EQ(bridge->State(), BS::Up);
    EXPECT_FLOAT_EQ(deckY(), bridge->_UpPos) << "lands exactly on the upper height";
    EXPECT_EQ(dino->gameObject()->parent(), nullptr);
    EXPECT_FALSE(dino->ControlLocked());
    EXPECT_GT(dino->transform().position().y, 3.0f) << "carried up";

    // Still standing on the deck: no second ride until the Dino has entered it again.
    step(120);
    EXPECT_EQ(bridge->State(), BS::Up);
    EXPECT_FLOAT_EQ(deckY(), bridge->_UpPos);
}

namespace {
struct LandingCase {
    const char* name;
    BS deck;            // where the deck rests first
    Dino::State state;  // the Dino's state as it arrives
    Vec2 at;            // where it arrives (world)
    BS expected;
};
class BridgeLandingTest : public BridgeTest, public ::testing::WithParamInterface<LandingCase> {};

// Landing zones of the template: walking ones at the landing height, drag zones above them.
constexpr Vec2 kDownLanding{-4.5f, 0.85f}, kDownDrag{-4.5f, 4.0f}, kUpLanding{5.5f, 3.85f}, kUpDrag{5.5f, 7.0f};
}  // namespace

TEST_P(BridgeLandingTest, ALandingBringsTheDeckOnlyForTheRightKindOfArrival) {
    const LandingCase& c = GetParam();
    bridge->SetState(c.deck);
    step(2);
    dino->SetState(c.state);
    dino->transform().setPosition({c.at.x, c.at.y, 0});
    step(2);
    EXPECT_EQ(bridge->State(), c.expected);
    EXPECT_FLOAT_EQ(deckY(), c.expected == BS::Up ? bridge->_UpPos : bridge->_DownPos);
    EXPECT_EQ(sounds("bridge_change"), 0) << "jumps are silent";
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, BridgeLandingTest,
    ::testing::Values(LandingCase{"WalkIntoLowerWhileUp", BS::Up, Dino::State::Walk, kDownLanding, BS::Down},
                      LandingCase{"StandInLowerWhileUp", BS::Up, Dino::State::Stop, kDownLanding, BS::Down},
                      LandingCase{"AutoWalkIntoUpperWhileDown", BS::Down, Dino::State::AutoWalk, kUpLanding, BS::Up},
                      LandingCase{"WalkIntoUpperWhileUp", BS::Up, Dino::State::Walk, kUpLanding, BS::Up},
                      LandingCase{"DraggedIntoWalkingLanding", BS::Up, Dino::State::Drag, kDownLanding, BS::Up},
                      LandingCase{"DraggedIntoLowerDragZone", BS::Up, Dino::State::Drag, kDownDrag, BS::Down},
                      LandingCase{"DraggedIntoUpperDragZone", BS::Down, Dino::State::Drag, kUpDrag, BS::Up},
                      LandingCase{"WalkingInDragZone", BS::Down, Dino::State::Walk, kUpDrag, BS::Down},
                      LandingCase{"EatingInLanding", BS::Up, Dino::State::Eat, kDownLanding, BS::Up}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BridgeTest, AStateOutsideTheEnumerationIsOnlyStored) {
    const float y = deckY();
    bridge->SetState(static_cast<BS>(7));
    EXPECT_EQ(static_cast<int>(bridge->State()), 7);
    EXPECT_FLOAT_EQ(deckY(), y);
}
