// Flip-book animation on a UI sprite widget.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/ui/widgets.h"
#include "game/core/sprite_animation.h"
#include "tests/support/game_fixture.h"

using namespace dt;
using LastFrame = SpriteAnimation::LastFrameType;

namespace {
class SpriteAnimationTest : public dt::test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        root = dt::test::freshDir("assets");
        savedRoots = Assets::roots();
        Assets::addRootFront(root);
    }
    void TearDown() override {
        Assets::setRoots(savedRoots);
        GameTest::TearDown();
    }
    // An atlas of tiny pictures; each test uses its own atlas name.
    std::string atlas(const std::vector<std::string>& names) {
        std::string name =
            "anim" + std::to_string(atlases++) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (auto& n : names) {
            auto p = root / "Resources/Atlases" / name / (n + ".svg");
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p)
                << R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="6"><rect width="4" height="6"/></svg>)";
        }
        return name;
    }
    // A widget with an animation whose fields are set before its first frame.
    SpriteAnimation* make(const std::string& atlasName, const std::string& prefix) {
        GameObject* g = GameObject::create("anim");
        widget = g->addComponent<UISprite>();
        widget->atlas = atlasName;
        auto* a = g->addComponent<SpriteAnimation>();
        a->m_Prefix = prefix;
        return a;
    }
    // The sprite shown after each of n frames of 1/60 s.
    std::vector<std::string> shown(int frames) {
        std::vector<std::string> v;
        for (int i = 0; i < frames; ++i) {
            step();
            if (v.empty() || v.back() != widget->spriteName) v.push_back(widget->spriteName);
        }
        return v;
    }

    std::filesystem::path root;
    std::vector<std::filesystem::path> savedRoots;
    UISprite* widget = nullptr;
    int atlases = 0;
};
}  // namespace

TEST_F(SpriteAnimationTest, PlaysPrefixedFramesInStringOrderAndLoops) {
    auto* a = make(atlas({"walk_1", "walk_2", "walk_10", "idle_0"}), "walk_");
    EXPECT_EQ(shown(1), (std::vector<std::string>{"walk_1"}));
    EXPECT_EQ(a->FrameNames(), (std::vector<std::string>{"walk_1", "walk_10", "walk_2"}));
    EXPECT_EQ(a->m_FixedDeltas, (std::vector<float>(3, 0.1f)));
    // Each frame stays until its time is passed: 7 frames of 1/60 s for 0.1 s.
    EXPECT_EQ(shown(21), (std::vector<std::string>{"walk_1", "walk_10", "walk_2", "walk_1"}));
    EXPECT_TRUE(a->IsPlaying());

    a->SetPrefix("idle_");
    EXPECT_EQ(a->FrameNames(), (std::vector<std::string>{"idle_0"}));
    a->SetPrefix("");
    EXPECT_EQ(a->FrameNames().size(), 4u);

    a->StopAtFrame(2);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(widget->spriteName, "walk_10");
    a->Hide();
    EXPECT_TRUE(a->IsHidden());
    a->Show();
    EXPECT_FALSE(a->IsHidden());
}

TEST_F(SpriteAnimationTest, EndOfARunFollowsTheLastFrameType) {
    struct Case {
        LastFrame type;
        std::string finalSprite;
        bool hidden;
    };
    const Case cases[] = {
        {LastFrame::Null, "f_2", false},
        {LastFrame::Empty, "f_2", true},
        {LastFrame::FirstFrame, "f_0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto* a = make(atlas({"f_0", "f_1", "f_2"}), "f_");
        a->m_LastFrameType = c.type;
        a->m_Loop = c.type != LastFrame::Null;  // set in the editor; switched off for Empty and FirstFrame
        step();
        EXPECT_FALSE(a->m_Loop);
        shown(40);
        EXPECT_FALSE(a->IsPlaying());
        EXPECT_EQ(widget->spriteName, c.finalSprite);
        EXPECT_EQ(a->IsHidden(), c.hidden);
        widget->gameObject()->setActive(false);
    }
}

TEST_F(SpriteAnimationTest, BackwardsFromTheFirstFrameStartsAtTheLast) {
    auto* a = make(atlas({"b_0", "b_1", "b_2"}), "b_");
    a->m_AutoPlay = false;
    a->m_Loop = false;
    step();
    EXPECT_FALSE(a->IsPlaying());
    a->Play(false);
    EXPECT_EQ(widget->spriteName, "b_2");
    EXPECT_EQ(shown(30), (std::vector<std::string>{"b_2", "b_1", "b_0"}));
    EXPECT_FALSE(a->IsPlaying());
}

TEST_F(SpriteAnimationTest, DelayedStartStaysHiddenThenShowsAndWaitsItsFirstFrame) {
    auto* a = make(atlas({"d_0", "d_1"}), "d_");
    a->m_Delay = 1;
    a->m_StartHide = true;
    a->m_FixedDeltas = {0.5f, 0.5f};
    step();
    EXPECT_TRUE(a->IsHidden());
    EXPECT_EQ(widget->spriteName, "d_0");
    stepSeconds(0.95);
    EXPECT_TRUE(a->IsHidden());
    stepSeconds(0.1);  // past 1 s
    EXPECT_FALSE(a->IsHidden());
    stepSeconds(0.4);  // 1.45 s after play
    EXPECT_EQ(widget->spriteName, "d_0");
    stepSeconds(0.1);  // past 1.5 s
    EXPECT_EQ(widget->spriteName, "d_1");
}

TEST_F(SpriteAnimationTest, OddFrameListsStayStill) {
    // One matching sprite: shown, never changed.
    auto* one = make(atlas({"s_0", "t_0"}), "s_");
    EXPECT_EQ(shown(30), (std::vector<std::string>{"s_0"}));
    EXPECT_TRUE(one->IsPlaying());

    // No widget: nothing to do, nothing breaks.
    GameObject* bare = GameObject::create("bare");
    auto* none = bare->addComponent<SpriteAnimation>();
    step(5);
    EXPECT_TRUE(none->FrameNames().empty());

    // A time list shorter than the frames: the missing times are the default, said once.
    auto* shortList = make(atlas({"q_0", "q_1", "q_2"}), "q_");
    shortList->m_FixedDeltas = {0.05f, 0.05f};
    auto seq = shown(30);
    seq.resize(4);
    EXPECT_EQ(seq, (std::vector<std::string>{"q_0", "q_1", "q_2", "q_0"}));
    EXPECT_EQ(log->count("m_FixedDeltas has 2 entries for 3 frames"), 1);
}
