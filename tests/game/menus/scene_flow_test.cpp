// From the start-up scene to a level and back, through scripted taps and the manual clock,
// and what the title and select screens do on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/widgets.h"
#include "game/ads/mgr_activities.h"
#include "game/core/app.h"
#include "game/core/fade_scene.h"
#include "game/core/managers.h"
#include "game/core/quit_app.h"
#include "game/menus/scene_scripts.h"
#include "game/play/dino/dino.h"
#include "game/play/level/meet.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

// Plays whole menu visits: a scene is started, frames are stepped by hand, objects are tapped, and
// the scene name, the audio play log or the objects' positions are read back. Language, activity
// list and logo flag are set before the scene starts, so that it comes up with that choice. The
// waits are part of what is tested: a card tapped less than 2 s into the select screen does
// nothing, and a load goes on for a moment after its scene has appeared.
class SceneFlowTest : public MenusTest {
protected:
    // How often a clip was started.
    static int played(const char* clip) {
        // The count covers the whole play log, which no test here empties, so an expected 1 does
        // not mean once since the last tap.
        int n = 0;
        for (const PlayRecord& r : AudioSystem::current()->playLog()) n += r.clip == clip;
        return n;
    }
};

// The "Loading" screen between the select screen and a level speaks the game's one language.
TEST_F(SceneFlowTest, TheLoadingScreenShowsOnlyTheCurrentLanguage) {
    struct Case {
        LanguageType language;
        const char* text;
    } cases[] = {{LanguageType::English, "Loading…"}, {LanguageType::Chinese, "加载中…"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        language = c.language;
        start("select");
        stepSeconds(2.1);  // the cards answer
        tap(obj("Button 1"));
        ASSERT_TRUE(runUntil([&] { return sceneName() == "Loading"; }));
        step(2);
        std::vector<std::string> shown;
        for (UILabel* l : findObjectsOfType<UILabel>())
            if (l->isWidgetVisible()) shown.push_back(l->text);
        // The whole list is compared, so both texts showing at once fails as surely as none.
        EXPECT_EQ(shown, std::vector<std::string>{c.text});
        ASSERT_TRUE(runUntilScene("e_1"));
    }
}

TEST_F(SceneFlowTest, SplashToTitleToSelectToALevelAndBackBySelect) {
    const char* jingles[] = {"tarnwick_idea", "tarnwick_aha", "tarnwick_water", "tarnwick_new_brand", "tarnwick_end"};
    // Seconds from t0 to the first check that found each jingle; one already in the map is not
    // timed again.
    std::map<std::string, float> heard;
    engine->scenes().loadScene("Start");
    step();
    start("Start");
    const float t0 = Time::time();
    GameObject* tarn = obj("Tarn");
    ASSERT_NE(tarn, nullptr);
    const float tarnY = tarn->transform().position().y;
    float dropped = 0;
    float white = 0;  // the most the white overlay covered the screen on the way to the title
    ASSERT_TRUE(runUntil([&] {
        for (const char* j : jingles)
            if (!heard.count(j) && App::GetMgrAudio()->FindAudio(j)) heard[j] = Time::time() - t0;
        // The logo is looked up anew on each check because it goes away with its scene; dropped
        // then keeps the last distance measured.
        if (GameObject* t = obj("Tarn")) dropped = tarnY - t->transform().position().y;
        if (FadeScene* f = FadeScene::Existing()) white = std::max(white, f->alpha());
        return sceneName() != "Start";
    }));
    // Offsets from the first jingle, not from the scene's start, in the order of jingles. The
    // tolerance is one and a half frames at 60 a second, 0.025 s, so 0.7 accepts 0.675 to 0.725.
    const float expected[] = {0, 0.7f, 1.3f, 1.8f, 3.3f};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(jingles[i]);
        ASSERT_TRUE(heard.count(jingles[i]));
        EXPECT_NEAR(heard[jingles[i]] - heard[jingles[0]], expected[i], 1.5 / 60);
    }
    EXPECT_NEAR(dropped, 15, 0.5) << "the logo drops before the title";
    EXPECT_FLOAT_EQ(white, 1) << "the splash fades to white into the title";
    ASSERT_TRUE(runUntilScene("title"));
    stepSeconds(0.5);  // the load that brought the title ends 0.3 s after it
    ASSERT_NE(FadeScene::Existing(), nullptr);
    EXPECT_FLOAT_EQ(FadeScene::Existing()->alpha(), 0) << "and the title comes out of the white";

    GameObject* play = obj("Play");
    tap(play);
    stepSeconds(0.55);  // the first sound and bounce are over; the title is still there
    tap(play);          // a second press does nothing more: no second sound
    EXPECT_EQ(played("index_press"), 1);
    ASSERT_TRUE(runUntilScene("select"));

    // An early tap must leave no sound and no change of scene. The waits of 0.5 s and 1.6 s add up
    // to 2.1 s, just past the moment the cards begin to answer.
    tap(obj("Button 2"));
    stepSeconds(0.5);
    EXPECT_EQ(sceneName(), "select") << "the level buttons answer 2 s after the scene started";
    EXPECT_EQ(played("stage_click"), 0);
    stepSeconds(1.6);
    tap(obj("Button 2"));
    stepSeconds(0.2);
    tap(obj("Button 3"));  // only one level can be started: the others answer no more
    EXPECT_EQ(played("stage_click"), 1);
    EXPECT_FALSE(obj("Button 3")->getComponent<Animator>()->isName("Click"));
    ASSERT_TRUE(runUntilScene("e_2"));

    // Walk to the destination with a finger held at the right edge of the screen.
    Dino* levelDino = findObjectOfType<Dino>();
    ASSERT_NE(levelDino, nullptr);
    Meet* meet = findObjectOfType<Meet>();
    ASSERT_NE(meet, nullptr);
    fingers().touchDown({620, 180});
    ASSERT_TRUE(runUntil([&] { return meet->Begun(); }, 40));
    fingers().touchUp();
    ASSERT_TRUE(runUntil([&] { return QuitApp::Find() == nullptr; }, 3)) << "the level's end retires the back key";
    EXPECT_TRUE(obj("Well Done") != nullptr);
    ASSERT_TRUE(runUntilScene("select", 8));
}

// The select Dino's "Hand" hint plays when the buttons start answering (2 s in) and again
// every 3 to 8 s; the menus' sounds come with their taps.
TEST_F(SceneFlowTest, TheHandHintRepeatsEveryThreeToEightSecondsAndTheMenusSound) {
    // Hides the fixture's played and matches the loop flag too, so that looping music and one-shot
    // sounds are counted apart.
    auto played = [](const char* clip, bool loop) {
        int n = 0;
        for (const PlayRecord& r : AudioSystem::current()->playLog()) n += r.clip == clip && r.loop == loop;
        return n;
    };
    Random::seed(7);  // repeatable draws
    start("title");
    EXPECT_EQ(played("index_loop", true), 1) << "the title's music loops";
    stepSeconds(0.5);
    tap(obj("Play"));
    tap(obj("Play"));
    EXPECT_EQ(played("index_press", false), 1);
    ASSERT_TRUE(runUntilScene("select"));

    const float t0 = Time::time();
    Animator* anim = obj("Dino")->getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    std::vector<float> hints;
    bool wasHand = false;
    float lastTime = 0;
    // 20 s at 60 frames a second. Even with the longest draws the hints fall at about 2, 10 and 18
    // s, which gives the three asked for below.
    for (int i = 0; i < 20 * 60; ++i) {
        const AnimatorStateInfo st = anim->currentState();
        const bool hand = st.isName("Hand");
        // A hint counts on the frame that enters Hand, or when the clip's time falls back while
        // the state is still Hand, say from 0.9 to 0.1, which is a restart with no other state
        // between.
        if (hand && (!wasHand || st.normalizedTime < lastTime)) hints.push_back(Time::time() - t0);
        wasHand = hand;
        lastTime = st.normalizedTime;
        step();
    }
    ASSERT_GE(hints.size(), 3u);
    EXPECT_NEAR(hints[0], 2.0f, 0.1f) << "the first hint comes with the buttons";
    for (size_t i = 1; i < hints.size(); ++i) {
        SCOPED_TRACE(i);
        // Hints are seen only on whole frames, so each limit gives way by one and a half frames:
        // 2.975 to 8.025 s.
        EXPECT_GE(hints[i] - hints[i - 1], 3.0f - 1.5f / 60);
        EXPECT_LE(hints[i] - hints[i - 1], 8.0f + 1.5f / 60);
    }
    // Each starts at the opposite limit so that the first interval replaces it. Intervals of 4 and
    // 6.5 s give a spread of 2.5; equal ones give 0 and fail.
    float shortest = 8, longest = 3;
    for (size_t i = 1; i < hints.size(); ++i) {
        shortest = std::min(shortest, hints[i] - hints[i - 1]);
        longest = std::max(longest, hints[i] - hints[i - 1]);
    }
    EXPECT_GT(longest - shortest, 0.1f) << "the intervals are drawn, not fixed";

    tap(obj("Button 3"));
    EXPECT_EQ(played("stage_click", false), 1);
}

// German is expected to show the English art. Both objects are checked each time, so showing both
// or neither fails.
TEST_F(SceneFlowTest, TitleShowsTheArtOfItsLanguage) {
    struct Case {
        LanguageType language;
        bool chinese;
    } cases[] = {{LanguageType::Chinese, true}, {LanguageType::English, false}, {LanguageType::German, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        language = c.language;
        start("title");
        EXPECT_EQ(obj("Title CN") != nullptr, c.chinese);
        EXPECT_EQ(obj("Title EN") != nullptr, !c.chinese);
    }
}

TEST_F(SceneFlowTest, TitleBackgroundWrapsIntoAnEndlessStrip) {
    start("title");
    auto* title = findObjectOfType<MS_Title>();
    GameObject* m1 = title->_Map1.get();
    GameObject* m2 = title->_Map2.get();
    stepSeconds(1);
    EXPECT_NEAR(m1->transform().localPosition().x, -5, 0.2) << "5 units a second";
    EXPECT_NEAR(m2->transform().localPosition().x - m1->transform().localPosition().x, 110, 1e-3);
    // Either panel that has moved past -110 is put 110 to the right of the other, at y 0, z 0.
    for (GameObject* panel : {m1, m2}) {
        SCOPED_TRACE(panel->name());
        GameObject* other = panel == m1 ? m2 : m1;
        // At 5 units a second one frame moves the panel about 0.083, from -109.99 to about
        // -110.07, just past the limit. The y of 3 and z of 2 are there to be reset by the wrap.
        panel->transform().setLocalPosition({-109.99f, 3, 2});
        step();
        EXPECT_NEAR(panel->transform().localPosition().x, other->transform().localPosition().x + 110, 1e-3);
        EXPECT_EQ(panel->transform().localPosition().y, 0);
        EXPECT_EQ(panel->transform().localPosition().z, 0);
    }
    // The Dino runs in place.
    GameObject* titleDino = title->_Dino.get();
    float x = titleDino->transform().localPosition().x;
    titleDino->transform().setLocalPosition({x + 2, 0, 0});
    stepSeconds(0.1);
    EXPECT_FLOAT_EQ(titleDino->transform().localPosition().x, x);
}

// Setting _IsLoading by hand makes a tap be refused without a second load having to run.
TEST_F(SceneFlowTest, ButtonsOfARefusedLoadKeepAnswering) {
    start("title");
    GameObject* play = obj("Play");
    level()->_IsLoading = true;  // another load is running
    tap(play);
    // The press handler must survive the refusal; if it were dropped, the second tap on Play would
    // go nowhere.
    EXPECT_TRUE(play->getComponent<UIEventListener>()->hasPress());
    level()->_IsLoading = false;
    stepSeconds(0.6);
    tap(play);
    ASSERT_TRUE(runUntilScene("select"));

    stepSeconds(2.1);
    level()->_IsLoading = true;
    tap(obj("Button 4"));
    level()->_IsLoading = false;
    stepSeconds(0.6);
    EXPECT_EQ(obj("Button 4")->getComponent<UIEventListener>()->clickCount(), 1u);
    tap(obj("Button 4"));
    ASSERT_TRUE(runUntilScene("e_4"));
}

}  // namespace

namespace {

// With an empty list the splash sets the finished flag; with an activity in it the flag stays
// false and a line naming the activity is logged.
TEST_F(SceneFlowTest, TheSplashNotesARunningActivityOrMarksTheCheckDone) {
    for (bool running : {false, true}) {
        SCOPED_TRACE(running);
        MgrActivities* acts = App::GetMgrActivities();
        // The flag is set back in each round, since the true left by the first would otherwise be
        // carried into the second, which expects false.
        acts->_isCheckActivitiesFinish = false;
        acts->_Activities.clear();
        if (running) acts->_Activities.push_back({ActivityType::Christmas_2022, "", ""});
        log->clear();
        start("Start");
        ASSERT_TRUE(runUntilScene("title", 6));
        EXPECT_EQ(acts->_isCheckActivitiesFinish, !running);
        EXPECT_EQ(log->contains("ios活动Christmas_2022正在进行中..."), running);
        // Lets the load that brought the title end before the next round starts a scene.
        stepSeconds(0.5);
    }
}

}  // namespace

namespace {

TEST_F(SceneFlowTest, TheLogoBuildShowsTheTitleAfterThreeSecondsWithoutJingles) {
    // Decides which component the Start scene comes up with, MS_Logo or SplashScreen, so it has to
    // be set first.
    App::GetInstance()->_UseLogoScene = true;
    start("Start");
    EXPECT_NE(findObjectOfType<MS_Logo>(), nullptr);
    EXPECT_EQ(findObjectOfType<SplashScreen>(), nullptr);
    stepSeconds(2.9);
    EXPECT_EQ(sceneName(), "Start");
    EXPECT_EQ(App::GetMgrAudio()->FindAudio("tarnwick_idea"), nullptr);
    ASSERT_TRUE(runUntilScene("title", 1));
}

}  // namespace
