// The hills level "e_3" as a child plays it: the real scene through the menu scenarios' fixture
// (640 x 360 off-screen, scripted fingers, 1/60 s frames). From the level's start a held finger
// walks the Dino toward the cart; the child carries it into the cart and lets go there, keeps a
// finger down through the ride, and the Dino walks on through the barrier, over the spring
// bridge, over the chain bridge and through the doors to the destination. After every frame the
// Dino lies inside the camera's view and, once settled, stands within 20 degrees of upright
// (DinoWatch).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "engine/render/renderers.h"
#include "game/play/dino/dino.h"
#include "game/play/hills/car.h"
#include "game/play/hills/double_door.h"
#include "game/play/hills/stone_and_wood.h"
#include "game/play/level/meet.h"
#include "game/play/ropes/use_line_renderer.h"
#include "tests/game/play/levels/dino_watch.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

class HillsLevelTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        drawFrames = std::getenv("DT_E3_SHOTS") != nullptr;  // the pictures below
        start("e_3");
        dino = findObjectOfType<Dino>();
        step(30);
    }
    Vec3 dinoAt() const { return dino ? dino->transform().position() : Vec3{-1e9f, -1e9f, 0}; }
    // Top right of the screen: sky wherever the camera is, right of the Dino.
    static constexpr Vec2 kSkyRight{630, 340};

    Vec2 dinoOnScreen() const { return screenOf(dinoAt()); }
    // Steps until cond holds, at most `seconds`, watching the Dino after every frame.
    bool play(const std::function<bool()>& cond, double seconds) { return runUntil(cond, seconds); }
    void afterFrame() override {
        if (!dino) return;  // stepUntil fails the test
        watch.sample(*dino);
        shoot();
    }
    // Development aid: with DT_E3_SHOTS set to a folder, a picture every two seconds of play.
    void shoot() const {
        static const char* dir = std::getenv("DT_E3_SHOTS");
        if (!dir || watch.frame % 120) return;
        RenderSystem::get()->screenshot(std::string(dir) + "/e3_" + std::to_string(watch.frame / 120) + ".png");
    }
    // A finger goes down at the first point, moves evenly from point to point, `legFrames` frames
    // for each leg, and lifts at the last.
    void fingerPath(const std::vector<Vec2>& points, int legFrames) {
        ScriptedInput& s = fingers();
        s.touchDown(points[0]);
        int at = 1;
        for (size_t k = 1; k < points.size(); ++k)
            for (int i = 1; i <= legFrames; ++i, ++at)
                s.touchMove(points[k - 1] + (points[k] - points[k - 1]) * (static_cast<float>(i) / legFrames), 0, at);
        s.touchUp(0, at);
    }
    std::string where() const {
        return "x " + std::to_string(dinoAt().x) + ", y " + std::to_string(dinoAt().y) + ", state " +
               std::to_string(int(dino->GetState()));
    }
    DinoWatch watch;
};

TEST_F(HillsLevelTest, DroppedInTheCartItRidesDownAndAHeldFingerWalksItOverEveryMechanismToTheEnd) {
    Meet* meet = findObjectOfType<Meet>();
    Car* car = findObjectOfType<Car>();
    Weak<StoneAndWood> barrier(findObjectOfType<StoneAndWood>());  // gone 2 s after it breaks
    DoubleDoor* doors = findObjectOfType<DoubleDoor>();
    GameObject* deck = obj("Deck");
    GameObject* chain = obj("Chain");
    ASSERT_TRUE(meet && car && barrier && doors && deck && chain);
    const float cartX = car->transform().position().x;

    // Walk toward the cart and stop short of it.
    fingers().touchDown(kSkyRight);
    ASSERT_TRUE(play([&] { return dinoAt().x > cartX - 8; }, 8)) << where();
    fingers().touchUp();
    ASSERT_TRUE(play([&] { return dino->GetState() == Dino::State::Stop; }, 3)) << where();
    EXPECT_EQ(car->State(), Car::CarState::Up);

    // Carry it up, over into the cart and let go there; then a finger goes down and stays down.
    const Vec3 cart = obj("Cart")->transform().position();
    const Vec2 from = dinoOnScreen();
    const Vec2 over = screenOf(cart + Vec3{0, 2.5f, 0}), in = screenOf(cart + Vec3{0, 1.0f, 0});
    fingerPath({from, {from.x, over.y}, over, in}, 20);
    ASSERT_TRUE(play([&] { return car->State() == Car::CarState::UpToDownPre; }, 1.5))
        << "the drop did not board it: " << where();
    fingers().touchDown(kSkyRight);
    ASSERT_TRUE(play([&] { return car->State() == Car::CarState::Down; }, 10)) << where();

    // Let go at the lower stop, it walks on under the finger held through the ride.
    const float parkedX = car->transform().position().x;
    ASSERT_TRUE(play([&] { return dinoAt().x > parkedX + 4; }, 5)) << "did not walk on: " << where();

    // On to the end; each mechanism on the way does its thing.
    float deckTop = deck->transform().position().y, dinoTopOnDeck = -1e9f, lowestOnChain = 1e9f;
    bool doorsOpened = false;
    const float chainLeft = chain->children().front()->transform().position().x;
    const float chainRight = chain->children().back()->transform().position().x;
    const float chainY = chain->children().front()->transform().position().y;
    ASSERT_TRUE(play(
        [&] {
            const Vec3 p = dinoAt();
            if (std::fabs(p.x - deck->transform().position().x) < 3) dinoTopOnDeck = std::max(dinoTopOnDeck, p.y);
            doorsOpened |= doors->Open();
            if (p.x > chainLeft + 2 && p.x < chainRight - 2) lowestOnChain = std::min(lowestOnChain, p.y);
            return meet->Begun();
        },
        60))
        << "never reached the end: " << where();
    fingers().touchUp();
    EXPECT_TRUE(!barrier || !barrier->CanBreak()) << "walked through the barrier";
    EXPECT_GT(dinoTopOnDeck, deckTop + 2.0f) << "the spring bridge threw it up";
    EXPECT_TRUE(doorsOpened);
    EXPECT_GT(lowestOnChain, chainY - 1.2f) << "the chain bridge carried it";
    EXPECT_EQ(obj("new part"), nullptr) << "the chain bridge was never cut";
    EXPECT_EQ(watch.tiltFault, "") << "worst settled tilt " << watch.worstTilt;
    EXPECT_EQ(watch.viewFault, "");
    EXPECT_LT(watch.frame, 60 * 75) << "the walk takes a little over a minute at most";
}

}  // namespace
