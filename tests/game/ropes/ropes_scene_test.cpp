// The "ropes" scene as shipped: every tool in place, the candy hangs until its rope is cut, and
// the keyboard builds the triangle of ropes.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "game/core/debug_tools.h"
#include "game/play/rope_control.h"
#include "game/play/runtime_rope.h"
#include "tests/game/ropes/ropes_fixture.h"

using namespace dt;

namespace {
class RopesSceneTest : public RopesTest {
protected:
    void SetUp() override {
        RopesTest::SetUp();
        engine->scenes().loadScene("ropes");
        step(2);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against
        // the wrong scene.
        ASSERT_EQ(engine->scenes().activeScene().name(), "ropes") << ::testing::PrintToString(log->all());
    }
};
}  // namespace

TEST_F(RopesSceneTest, CuttingTheCandysRopeDropsItAndCBuildsTheTriangle) {
    EXPECT_TRUE(log->texts(LogLevel::Error).empty()) << ::testing::PrintToString(log->texts(LogLevel::Error));
    for (const char* name : {"Climber", "Rope Cutter", "Hanging Rope", "Candy", "Candy Tack", "Loose Tack", "dragger"})
        EXPECT_TRUE(obj(name)) << name;

    GameObject* candy = obj("Candy");
    // The candy gets 60 steps on its rope before its height is read, so the check is not of its
    // starting position.
    step(60);
    const float hanging = candy->transform().position().y;
    EXPECT_GT(hanging, 4) << "held up by its rope";

    // A swipe across the candy's rope.
    const Vec2 a = screenOf({6, 7}), b = screenOf({9, 7});
    input().mouseMove(a);
    input().mouseButton(0, true);
    // The moves carry 1 to 40 and the release 41, so the button goes up after the last move; at i
    // = 20 the pointer is halfway from a to b.
    for (int i = 1; i <= 40; ++i) input().mouseMove(Vec2::lerp(a, b, static_cast<float>(i) / 40), i);
    input().mouseButton(0, false, 41);
    step(120);
    EXPECT_LT(candy->transform().position().y, 1) << "the candy fell to the ground";

    input().keyPress(KeyCode::C);
    step(120);
    int ropes = 0;
    // The ropes share one name, so the roots are counted, each match adding 1.
    for (auto& r : engine->scenes().activeScene().roots()) ropes += r->name() == "Chains Holder";
    EXPECT_EQ(ropes, 3);
}

// Uses RopesTest because the SetUp of RopesSceneTest already loads "ropes", which would let the
// final checks pass even if the menu did nothing.
TEST_F(RopesTest, TheDeveloperConsolesSceneMenuOpensTheRopesScene) {
    auto t = Resources::loadTemplate("Prefabs/DebugConsole");
    ASSERT_TRUE(t);
    GameObject* console = instantiate(*t);
    ASSERT_TRUE(console);
    Menu* menu = console->getComponentInChildren<Menu>();
    ASSERT_TRUE(menu);
    menu->LoadScene(2);  // the third button
    step(2);
    EXPECT_EQ(engine->scenes().activeScene().name(), "ropes");
    EXPECT_TRUE(obj("Rope Maker"));
}
