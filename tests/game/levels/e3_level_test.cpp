// The hills level "e_3" as a child plays it: the real scene through the menu scenarios' fixture
// (640 x 360 off-screen, scripted fingers, 1/60 s frames). A finger held to the right takes the
// Dino down in the cart, through the barrier, over the spring bridge, through the doors and over
// the chain bridge to the destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/render/render.h"
#include "game/play/car.h"
#include "game/play/dino.h"
#include "game/play/meet.h"
#include "game/play/stone_and_wood.h"
#include "tests/game/menus/menus_fixture.h"

using namespace dt;

namespace {

class HillsLevelTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        drawFrames = std::getenv("DT_E3_SHOTS") != nullptr;  // the pictures below
        start("e_3");
        step(60);
    }
    Dino* dino() const { return findObjectOfType<Dino>(); }
    float dinoX() const { return dino() ? dino()->transform().position().x : -1e9f; }
    // Top right of the screen: sky wherever the camera is, right of the Dino.
    static constexpr Vec2 kSkyRight{630, 340};

    // Steps until cond holds, at most `seconds`; a vanished Dino is a failure.
    bool stepUntil(const std::function<bool()>& cond, double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60); i < n; ++i) {
            if (!dino()) {
                ADD_FAILURE() << "the Dino is gone";
                return false;
            }
            if (cond()) return true;
            step();
            shoot();
        }
        return cond();
    }
    // Development aid: with DT_E3_SHOTS set to a folder, a picture every two seconds of play.
    void shoot() {
        static const char* dir = std::getenv("DT_E3_SHOTS");
        if (!dir || ++frames % 120) return;
        RenderSystem::get()->screenshot(std::string(dir) + "/e3_" + std::to_string(frames / 120) + ".png");
    }
    int frames = 0;
};

TEST_F(HillsLevelTest, AFingerHeldRightRidesTheCartAndCrossesEveryMechanismToTheDestination) {
    Meet* meet = findObjectOfType<Meet>();
    Car* car = findObjectOfType<Car>();
    StoneAndWood* barrier = findObjectOfType<StoneAndWood>();
    ASSERT_TRUE(meet && car && barrier);
    const float startX = dinoX();

    input->script().touchDown(kSkyRight);
    bool rode = false;
    float furthest = dinoX();
    // The cart ride, the barrier, the bridges and the doors may hold the Dino for a moment,
    // never for good: it always gets further within a few seconds.
    // A ride locks the control, so the finger held through it no longer counts: a child puts
    // it down again once the Dino stands still.
    while (!meet->Begun()) {
        const float before = furthest;
        auto gotFurther = [&] {
            rode |= car->State() == Car::CarState::UpToDown;
            return meet->Begun() || dinoX() > before + 1;
        };
        if (!stepUntil(gotFurther, 4) && dino() && dino()->GetState() == Dino::State::Stop) {
            input->script().touchUp();
            step(2);
            input->script().touchDown(kSkyRight);
        }
        ASSERT_TRUE(stepUntil(gotFurther, 8))
            << "stuck at x " << dinoX() << ", y " << dino()->transform().position().y << " in state "
            << int(dino()->GetState()) << ", the cart in state " << int(car->State());
        furthest = std::max(furthest, dinoX());
    }
    input->script().touchUp();
    EXPECT_TRUE(rode) << "the way down is the cart";
    EXPECT_GT(furthest, startX + 100);
}

}  // namespace
