// In a level: the back key's exit confirmation, the home button and the level's end.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/time.h"
#include "game/core/app.h"
#include "game/core/managers.h"
#include "game/core/quit_app.h"
#include "game/play/dino/dino.h"
#include "game/play/level/home.h"
#include "game/play/level/meet.h"
#include "tests/support/menus_fixture.h"

using namespace dt;

namespace {

class LevelTest : public MenusTest {
protected:
    ConfirmView* confirm() const { return findObjectOfType<ConfirmView>(); }
    Home* home() const { return findObjectOfType<Home>(); }
};

TEST_F(LevelTest, BackOpensOneConfirmationThatPausesAndBackClosesIt) {
    start("e_3");
    back();
    step();
    ASSERT_NE(confirm(), nullptr);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(confirm()->_BackLevelName, "select");
    back();
    step();
    EXPECT_EQ(confirm(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1);
    back();
    step();
    back(KeyCode::Back);
    step();
    EXPECT_EQ(findObjectsOfType<ConfirmView>().size(), 0u) << "a second back closes it; never two";
    EXPECT_EQ(sceneName(), "e_3");
}

TEST_F(LevelTest, StayResumesTheLevelAndLeaveGoesToSelect) {
    start("e_3");
    back();
    step();
    Dino* levelDino = findObjectOfType<Dino>();
    const Dino::State before = levelDino->GetState();
    // The click sound is a one-shot whose removal waits in game time: held while the view
    // holds the game, removed once the game runs again.
    auto clickSounds = [this] {
        int n = 0;
        if (GameObject* root = obj("MultAudio Root"))
            for (size_t i = 0; i < root->transform().childCount(); ++i) {
                GameObject& g = root->transform().child(i)->gameObject();
                n += g.name() == "MultAudio:button_press" && !g.destroyPending();
            }
        return n;
    };
    const int soundsBefore = clickSounds();
    tap(confirm()->closeButton.get());
    EXPECT_EQ(levelDino->GetState(), before) << "a finger on the pop-up never walks the Dino";
    EXPECT_EQ(clickSounds(), soundsBefore + 1);
    stepSeconds(0.3);
    ASSERT_NE(confirm(), nullptr) << "the stay button closes 0.4 s after its click";
    EXPECT_EQ(clickSounds(), soundsBefore + 1) << "kept while the time scale is 0";
    stepSeconds(0.2);
    EXPECT_EQ(confirm(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1);
    stepSeconds(1);
    EXPECT_EQ(clickSounds(), soundsBefore) << "removed once game time runs";
    EXPECT_EQ(sceneName(), "e_3");

    // Stay, then the back key before the stay step is due: the step finds the view gone.
    back();
    step();
    tap(confirm()->closeButton.get());
    back();
    step();
    EXPECT_EQ(confirm(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1);
    stepSeconds(0.5);
    EXPECT_EQ(sceneName(), "e_3");

    back();
    step();
    tap(confirm()->trueButton.get());
    ASSERT_TRUE(runUntilScene("select"));
    EXPECT_EQ(Time::timeScale(), 1);
}

// Once the home button (or Play) has started the scene change, the back key offers nothing:
// no "Leave this level?" whose Stay could not stay, no quit. The scene goes where it was sent.
TEST_F(LevelTest, TheBackKeyOffersNothingOnceTheSceneIsLeaving) {
    struct Case {
        const char* scene;
        bool home;  // else Play
    } cases[] = {{"e_1", true}, {"title", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        start(c.scene);
        stepSeconds(1.5);
        tap(c.home ? home()->_LockSprite.get() : obj("Play"));  // where a child taps
        ASSERT_TRUE(level()->Leaving());
        back();
        step();
        EXPECT_EQ(confirm(), nullptr);
        EXPECT_FALSE(engine->quitRequested());
        ASSERT_TRUE(runUntilScene("select", 5));
        EXPECT_EQ(Time::timeScale(), 1);
        EXPECT_FALSE(level()->Leaving()) << "the scene it arrived in has its back action";
    }
}

// The other order: with "Leave this level?" open the home button lies under its mask, and Stay
// stays.
TEST_F(LevelTest, UnderTheConfirmationTheHomeButtonIsOutOfReachAndStayStays) {
    start("e_1");
    stepSeconds(1.5);
    back();
    step();
    ASSERT_NE(confirm(), nullptr);
    tap(home()->_LockSprite.get());
    EXPECT_TRUE(home()->Locked());
    EXPECT_FALSE(level()->Leaving());
    tap(confirm()->closeButton.get());
    stepSeconds(2);
    EXPECT_EQ(confirm(), nullptr);
    EXPECT_EQ(sceneName(), "e_1");
}

TEST_F(LevelTest, HomeOpensOnceAndSoundsEvenWhenItsLoadIsRefused) {
    auto pressSounds = [] {
        int n = 0;
        for (const PlayRecord& r : AudioSystem::current()->playLog()) n += r.clip == "button_press";
        return n;
    };
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        start("e_4");
        GameObject* button = home()->_LockSprite.get();  // the lock's picture, where a child taps
        AudioSystem::current()->clearPlayLog();
        tap(button);
        EXPECT_TRUE(home()->Locked()) << "the first second after the level starts is ignored";
        EXPECT_EQ(pressSounds(), 0);
        stepSeconds(1);

        int loads = 0;
        level()->LoadStarted.Subscribe(home(), [&](const std::string&) { ++loads; });
        level()->_IsLoading = refused;  // another load is running: the scene manager refuses
        tap(button);
        tap(button);
        EXPECT_FALSE(home()->Locked()) << "the lock opens whether or not the load was taken";
        EXPECT_EQ(pressSounds(), 1);
        EXPECT_EQ(loads, refused ? 0 : 1);
        level()->_IsLoading = false;
        stepSeconds(0.6);
        tap(button);  // a used button makes no second attempt
        stepSeconds(0.6);
        EXPECT_EQ(loads, refused ? 0 : 1);
        EXPECT_EQ(pressSounds(), 1);
        if (!refused)
            ASSERT_TRUE(runUntilScene("select"));
        else
            EXPECT_EQ(sceneName(), "e_4");
    }
}

TEST_F(LevelTest, TheLevelEndShowsTheMaskAndGoesToSelectWithOrWithoutABackKeyHandler) {
    for (bool withQuit : {true, false}) {
        SCOPED_TRACE(withQuit);
        start("e_2");
        stepSeconds(0.4);  // the load that brought the level has ended
        if (!withQuit) destroyImmediate(QuitApp::Find()->gameObject());
        Meet* meet = findObjectOfType<Meet>();
        ASSERT_NE(meet, nullptr);
        meet->gameObject()->sendMessage("MeetBegin");
        stepSeconds(1.5);
        EXPECT_EQ(obj("Well Done"), nullptr) << "the closing animation runs first";
        stepSeconds(0.2);
        EXPECT_NE(obj("Well Done"), nullptr);
        EXPECT_EQ(QuitApp::Find(), nullptr);
        ASSERT_TRUE(runUntilScene("select", 8));
    }
}

}  // namespace
