// The spring bridge: which arrivals bounce the deck and throw the Dino, and the springs that
// follow the deck only while it is on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"
#include "game/play/hills/spring_bridge.h"
#include "tests/support/mechanism_fixture.h"

using namespace dt;

namespace {
// The fixture keeps raw pointers into the level that loadAt builds, so they are null until a test
// calls it. Each test picks its own bridge position, which decides whether the deck starts on
// screen.
class SpringBridgeTest : public MechanismTest {
protected:
    void loadAt(float x) {
        // The capital X is a placeholder. The next line replaces the first one in the text, so the
        // template path must not contain a capital X ahead of it.
        std::string t = R"({"template": "Prefabs/Hills/SpringBridge", "position": [X, 0, 0]})";
        t.replace(t.find('X'), 1, std::to_string(x));
        loadLevel(t, -20);
        bridge = comp<SpringBridge>("Spring Bridge(Clone)");
        if (!bridge) bridge = dt::findObjectOfType<SpringBridge>();
        ASSERT_TRUE(bridge);
        deck = obj("Deck")->getComponent<Rigidbody2D>();
        dinoBody = dino->getComponent<Rigidbody2D>();
    }
    SpringBridge* bridge = nullptr;
    Rigidbody2D* deck = nullptr;
    Rigidbody2D* dinoBody = nullptr;
};

// One arrival at the bridge and what must follow from it. The name becomes part of the test's
// name, so it has to be unique and made of characters gtest accepts there.
struct EntryCase {
    const char* name;
    Vec2 velocity;
    bool downTri;
    // The deck's mass straight after the handler returns, before any frame is stepped. A bounce
    // later replaces it with _UpMass.
    float massAtOnce;
    bool boing;
    bool thrown;
};
class SpringEntryTest : public SpringBridgeTest, public ::testing::WithParamInterface<EntryCase> {};
}  // namespace

TEST_P(SpringEntryTest, OnlyAFastOrFallingDinoBouncesTheDeckAndOnlyARunningOneIsThrown) {
    const EntryCase& c = GetParam();
    loadAt(0);
    bridge->_DownTri = c.downTri;
    bridge->_AddForce = {0, 9 * dinoBody->mass()};  // an upward kick of 9 units per second
    // The Dino stands far from the bridge, so only the handler and the throw move it.
    dinoBody->setVelocity(c.velocity);
    // The handler is called directly, so the result depends on the velocity and _DownTri set above
    // and not on a real contact.
    bridge->OnEnterTriEnter(nullptr, dino->getComponent<Collider2D>());
    EXPECT_FLOAT_EQ(deck->mass(), c.massAtOnce);
    const float y0 = dino->transform().position().y;
    // The peak is kept because a thrown Dino comes down again. It starts at y0, so a Dino that
    // only falls ends with a rise of 0 and counts as not thrown.
    float top = y0;
    for (int i = 0; i < 45; ++i) {
        step();
        top = std::max(top, dino->transform().position().y);
    }
    EXPECT_EQ(sounds("spring_boing"), c.boing ? 1 : 0);
    EXPECT_FLOAT_EQ(deck->mass(), c.boing ? bridge->_UpMass : c.massAtOnce);
    EXPECT_EQ(top > y0 + 1.0f, c.thrown) << "highest point " << top - y0 << " above the start";
}

// The cases sit on both sides of each limit: 3 across or 3 down is too slow, while 4 is enough.
// WalkingAtThree has _DownTri set and still does nothing, and a fall at 4 bounces the deck only
// with _DownTri set, without throwing the Dino.
INSTANTIATE_TEST_SUITE_P(
    Arrivals, SpringEntryTest,
    ::testing::Values(EntryCase{"Running", {4, 0}, false, SpringBridge::kLightMass, true, true},
                      EntryCase{"WalkingAtThree", {3, 0}, true, SpringBridge::kSlowMass, false, false},
                      EntryCase{"FallingWithDownTri", {0, -4}, true, SpringBridge::kLightMass, true, false},
                      EntryCase{"FallingWithoutDownTri", {0, -4}, false, SpringBridge::kSlowMass, false, false},
                      EntryCase{"FallingSlowly", {0, -3}, true, SpringBridge::kSlowMass, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpringBridgeTest, SpringsSitMidwayInTheirShareOfTheHeightWhileTheDeckIsOnScreen) {
    loadAt(0);
    step(3);
    GameObject* d = obj("Deck");
    const float base = obj("Base")->transform().position().y;
    const float top = d->transform().position().y;
    // Each pair sits in the middle of its own share. With a deck 2 units above the base, a is 1,
    // so springs 0 and 1 belong 0.5 below the deck and springs 2 and 3 belong 1.5 below it.
    const float a = (top - base) / 2;  // two pairs a side
    EXPECT_TRUE(deck->isAwake());
    for (auto& [springs, x] : {std::pair{&bridge->_LeftSprings, -2.4f}, {&bridge->_RightSprings, 2.4f}})
        for (size_t i = 0; i < springs->size(); ++i) {
            const Vec3 p = (*springs)[i]->transform().position();
            // Integer division comes before the cast, so both springs of a pair get the same k: 0,
            // 0, 1, 1.
            const float k = static_cast<float>(i / 2);
            EXPECT_NEAR(p.x, x, 1e-4f);
            EXPECT_NEAR(p.y, top - a / 2 - a * k, 0.02f) << "spring " << i;
        }
}

TEST_F(SpringBridgeTest, OffScreenTheBridgeSleepsAndItsSpringsStay) {
    loadAt(60);
    step(3);
    EXPECT_TRUE(deck->isSleeping());
    const Vec3 before = bridge->_LeftSprings[3]->transform().position();
    // By the spacing rule of the test above, a deck 0.5 lower over an unmoved base would bring
    // spring 3 down by 0.125, enough for the exact comparison to notice.
    obj("Deck")->transform().translate({0, -0.5f, 0});
    step(3);
    EXPECT_FLOAT_EQ(bridge->_LeftSprings[3]->transform().position().y, before.y);
}

TEST_F(SpringBridgeTest, AWalkingDinoIsCarriedByTheDeckAndThrownOnOverIt) {
    loadAt(0);
    GameObject* deckObj = obj("Deck");
    const float restY = deckObj->transform().position().y;
    placeDino(-12);
    // The hills level walks its Dino at 3.6 units per second, above the throw's 3.
    dino->_WalkFastSpeed = 3.6f;
    dino->SetMoveMode(Dino::MoveMode::WalkSlow);
    dino->SetMoveMode(Dino::MoveMode::WalkFast);
    dino->SetDirection({1, 0, 0});
    dino->SetState(Dino::State::Walk);
    // The start value lies below any real height. If the Dino is never seen within 3 units of the
    // bridge's centre, it stays there and the last check fails.
    float lowestDeck = restY, highestDino = -1e9f;
    // The condition also does the measuring: it records the deck's lowest point and the Dino's
    // highest point near the bridge each time it is evaluated, then tells whether the Dino is past
    // x 10.
    ASSERT_TRUE(stepUntil(
        [&] {
            lowestDeck = std::min(lowestDeck, deckObj->transform().position().y);
            if (std::fabs(dino->transform().position().x) < 3)
                highestDino = std::max(highestDino, dino->transform().position().y);
            return dino->transform().position().x > 10;
        },
        900))
        << "stuck at x " << dino->transform().position().x;
    EXPECT_FLOAT_EQ(deck->mass(), bridge->_UpMass) << "walking pace bounces it";
    // The springs carry the deck: it gives under the Dino but never sinks to its base, and it
    // is back at rest once the Dino has gone on.
    EXPECT_GT(lowestDeck, obj("Base")->transform().position().y + 0.4f);
    EXPECT_NEAR(deckObj->transform().position().y, restY, 0.05f);
    EXPECT_GT(highestDino, restY + 2.0f) << "thrown up off the deck";
}
