// The "ropes" scene as shipped: every tool in place, the candy hangs until its rope is cut, and
// the keyboard builds the triangle of ropes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "game/core/debug_tools.h"
#include "game/play/ropes/rope_control.h"
#include "game/play/ropes/runtime_rope.h"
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

// The shipped scene drawn off-screen at 1280 x 720.
class RopesPictureTest : public dt::test::ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        Random::seed(11);
        installModules(true);
        engine->scenes().loadScene("ropes");
        step(2);
        ASSERT_EQ(engine->scenes().activeScene().name(), "ropes");
    }
    // Pixels of rope colour crossed by a line of the picture from world point a to b: how thick a
    // rope is drawn where the line crosses it at a right angle. The sky of the scene is one flat
    // colour; anything else on the line counts.
    int ropePixels(const FrameImage& frame, Vec2 a, Vec2 b) const {
        const Vec2 pa = screenOf(a), pb = screenOf(b);
        const Color sky = frame.pixel(static_cast<int>(pa.x), static_cast<int>(pa.y));
        const int n = static_cast<int>(std::max(std::fabs(pb.x - pa.x), std::fabs(pb.y - pa.y)));
        int count = 0;
        for (int i = 0; i <= n; ++i) {
            const Vec2 p = Vec2::lerp(pa, pb, static_cast<float>(i) / static_cast<float>(n));
            count += frame.pixel(static_cast<int>(p.x), static_cast<int>(p.y)) == sky ? 0 : 1;
        }
        return count;
    }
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
    std::vector<float> masses;
    for (auto& link : obj("Hanging Rope")->children()) masses.push_back(link->getComponent<Rigidbody2D>()->mass());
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
    // The climber's weight went with it: every link weighs what it did before.
    for (size_t i = 0; i < masses.size(); ++i)
        EXPECT_FLOAT_EQ(obj("Hanging Rope")->children()[i]->getComponent<Rigidbody2D>()->mass(), masses[i])
            << "chain " << i + 1;
}

TEST_F(RopesPictureTest, RopesBuiltWithCAreDrawnAsThickAsTheScenesOwn) {
    fingers().keyPress(KeyCode::C);
    step(150);  // built link by link, then settled
    auto frame = RenderSystem::get()->lastFrame();
    ASSERT_TRUE(frame);
    // Across the hanging rope (straight down at x -4) and across the top side of the triangle
    // (from (0.5, 7.5) to (4.5, 7.5), sagging a little in its middle).
    const int own = ropePixels(*frame, {-4.6f, 5}, {-3.4f, 5});
    const int built = ropePixels(*frame, {2.5f, 6.4f}, {2.5f, 7.6f});
    ASSERT_GT(own, 3) << "the hanging rope is drawn";
    EXPECT_NEAR(built, own, 2) << "the built rope is drawn " << built << " pixels thick, the scene's own " << own;
}

// A child runs the climber at the rope and jumps into it at full speed, keeping the run key
// down: the rope swings the climber about below its branch, always in view.
TEST_F(RopesSceneTest, CaughtAtRunningSpeedTheRopeSwingsBelowItsBranchAndTheClimberStaysInView) {
    RopeControl* rope = comp<RopeControl>("Climber");
    GameObject* climber = obj("Climber");
    ASSERT_TRUE(rope && climber);
    const float anchorY = obj("Hanging Rope")->children().front()->transform().position().y;
    const Camera* cam = Camera::main();
    const float viewTop = cam->transform().position().y + cam->orthographicSize;
    step(60);  // the rope settles

    fingers().keyDown(KeyCode::RightArrow);
    ASSERT_TRUE(stepUntil([&] { return climber->transform().position().x > -5.6f; }, 300));
    fingers().keyPress(KeyCode::Space);
    ASSERT_TRUE(stepUntil([&] { return rope->hanging(); }, 120)) << "caught nothing";
    float highest = -1e9f;
    for (int frame = 0; frame < 6 * 60 && rope->hanging(); ++frame) {
        step();
        highest = std::max(highest, climber->transform().position().y);
    }
    fingers().keyUp(KeyCode::RightArrow);
    EXPECT_TRUE(rope->hanging()) << "let go by itself";
    EXPECT_LT(highest, anchorY - 2) << "swung up to the branch at y " << anchorY;
    EXPECT_LT(highest, viewTop - 1) << "left the top of the screen at y " << viewTop;
}
