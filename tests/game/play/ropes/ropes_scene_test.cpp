// The "ropes" scene as shipped: every tool in place, the candy hangs until its rope is cut, and
// the keyboard builds the triangle of ropes.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/input/input.h"
#include "game/core/debug_tools.h"
#include "game/play/rope_control.h"
#include "game/play/runtime_rope.h"
#include "tests/game/play/ropes/ropes_fixture.h"

using namespace dt;

namespace {
class RopesSceneTest : public RopesTest {
protected:
    void SetUp() override {
        RopesTest::SetUp();
        engine->scenes().loadScene("ropes");
        step(2);
        ASSERT_EQ(engine->scenes().activeScene().name(), "ropes") << ::testing::PrintToString(log->all());
    }
    // "X Y" of a screen point for an input script.
    static std::string px(Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
};
}  // namespace

TEST_F(RopesSceneTest, AMouseScriptCutsTheCandysRopeAndCarriesATackAndCBuildsTheTriangle) {
    EXPECT_TRUE(log->texts(LogLevel::Error).empty()) << ::testing::PrintToString(log->texts(LogLevel::Error));
    for (const char* name : {"Climber", "Rope Cutter", "Hanging Rope", "Candy", "Candy Tack", "Loose Tack", "dragger"})
        EXPECT_TRUE(obj(name)) << name;

    GameObject* candy = obj("Candy");
    step(60);
    const float hanging = candy->transform().position().y;
    EXPECT_GT(hanging, 4) << "held up by its rope";

    // A swipe across the candy's rope with the mouse, played from an input script as
    // `--input` plays it.
    const Vec2 a = screenOf(Vec2{6, 7}), b = screenOf(Vec2{9, 7});
    std::string script = "0 mousedown left " + px(a) + "\n";
    for (int i = 1; i <= 40; ++i) script += std::to_string(i) + " mouse " + px(Vec2::lerp(a, b, i / 40.0f)) + "\n";
    script += "41 mouseup left " + px(b) + "\n";
    ASSERT_TRUE(loadInputScript(script, "swipe.txt", fingers()));
    step(120);
    EXPECT_LT(candy->transform().position().y, 1) << "the candy fell to the ground";
    EXPECT_TRUE(obj("Candy Rope")) << "the part above the cut still hangs";

    // The right button carries the loose tack (it has no body) to where the button comes up.
    const Vec2 from = screenOf(Vec2{9, 1}), to = screenOf(Vec2{5, 3});
    script = "0 mousedown right " + px(from) + "\n";
    for (int i = 1; i <= 20; ++i) script += std::to_string(i) + " mouse " + px(Vec2::lerp(from, to, i / 20.0f)) + "\n";
    script += "21 mouseup right " + px(to) + "\n";
    ASSERT_TRUE(loadInputScript(script, "tack.txt", fingers()));
    step(30);
    EXPECT_NEAR(obj("Loose Tack")->transform().position().x, 5, 0.05f);
    EXPECT_NEAR(obj("Loose Tack")->transform().position().y, 3, 0.05f);

    fingers().keyPress(KeyCode::C);
    step(120);
    int ropes = 0;
    for (auto& r : engine->scenes().activeScene().roots()) ropes += r->name() == "Chains Holder";
    EXPECT_EQ(ropes, 3);
}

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

TEST_F(RopesSceneTest, TheClimberCatchesTheHangingRopesLastLinkAndClimbsBackDownToItBeforeLettingGo) {
    RopeControl* rope = comp<RopeControl>("Climber");
    ASSERT_TRUE(rope);
    GameObject* last = obj("Hanging Rope")->children().back().get();
    ASSERT_EQ(last->name(), "chain 13");
    step(60);  // the rope settles

    // Run at the rope and jump into it: the lowest link is the first it meets.
    fingers().keyDown(KeyCode::RightArrow);
    ASSERT_TRUE(stepUntil([&] { return obj("Climber")->transform().position().x > -5.2f; }, 300));
    fingers().keyUp(KeyCode::RightArrow);
    fingers().keyPress(KeyCode::Space);
    ASSERT_TRUE(stepUntil([&] { return rope->hanging(); }, 120)) << "caught nothing";
    EXPECT_EQ(rope->currentLink(), last) << "caught " << rope->currentLink()->name();

    // Up a few links, then down: link by link back to the last one, which holds the climber,
    // and off below it.
    fingers().keyDown(KeyCode::UpArrow);
    step(20);
    fingers().keyUp(KeyCode::UpArrow);
    ASSERT_LT(rope->linkIndex(), 10);
    fingers().keyDown(KeyCode::DownArrow);
    bool onLast = false;
    ASSERT_TRUE(stepUntil(
        [&] {
            onLast |= rope->hanging() && rope->currentLink() == last;
            return !rope->hanging();
        },
        120));
    fingers().keyUp(KeyCode::DownArrow);
    EXPECT_TRUE(onLast) << "let go before the last link";
}
