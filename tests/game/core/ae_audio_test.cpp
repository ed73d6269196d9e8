// Sound events of animated objects: what plays by visibility, and the split of clip lists.
#include <gtest/gtest.h>

#include <set>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "game/core/ae_audio.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "tests/support/game_fixture.h"

using namespace dt;

namespace {

// Works on the log of played clips, which is kept even though the null output makes no sound.
class AEAudioTest : public dt::test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The release model switches the log off, and the last test counts a warning in it.
        App::Overrides().exportModel = ExportModel::Debug;
        engine->addModule(std::make_unique<RenderSystem>(RenderOptions{true, 64, 64}));
        system = engine->addModule(std::make_unique<AudioSystem>(AudioConfig{AudioOutput::Null}));
        ASSERT_TRUE(App::CheckInstance());
        audio = App::GetMgrAudio();
        GameObject::create("camera")->addComponent<Camera>();
    }
    // An animated object with a sprite at x (the camera sees x in about [-5, 5]), or none.
    AE_Audio* animal(float x, bool withSprite = true) {
        // Without a sprite the object has no renderer from which visibility could be told, which
        // is the case the flag is there for.
        GameObject* g = GameObject::create("animal");
        g->transform().setPosition({x, 0, 0});
        if (withSprite) {
            auto* r = g->addComponent<SpriteRenderer>();
            r->sprite = Sprite::fromTexture(Texture::solid(Color{1, 1, 1, 1}), {0.5f, 0.5f}, 1);
        }
        return g->addComponent<AE_Audio>();
    }
    // Clips are listed in the order they were played, repeats included, so comparing the list also
    // catches a sound played twice.
    std::vector<std::string> played() const {
        std::vector<std::string> v;
        for (auto& p : system->playLog()) v.push_back(p.clip);
        return v;
    }
    AudioSystem* system = nullptr;
    MgrAudio* audio = nullptr;
};

TEST_F(AEAudioTest, VisibleOnlyEventsStaySilentOffScreen) {
    AE_Audio* seen = animal(0);
    AE_Audio* away = animal(100);
    AE_Audio* bare = animal(100, false);  // no sprite renderer: counts as visible
    // Visibility comes from rendering, so frames must run before the events are sent.
    step(2);
    struct Case {
        const char* what;
        AE_Audio* target;
        const char* event;
        bool plays;
    };
    // Off screen just three events stay silent: the plain, the one-shot and the random one. The
    // two default events and the loop play regardless.
    const Case cases[] = {
        {"on screen", seen, "AE_PlayAudio", true},
        {"off screen", away, "AE_PlayAudio", false},
        {"off screen, one-shot", away, "AE_MultPlayAudio", false},
        {"off screen, random", away, "AE_PlayRandomAudio", false},
        {"off screen, default", away, "AE_DefaultPlayAudio", true},
        {"off screen, default one-shot", away, "AE_DefaultMultPlayAudio", true},
        {"off screen, loop", away, "AE_PlayLoopAudio", true},
        {"no sprite", bare, "AE_PlayAudio", true},
        {"no sprite, random", bare, "AE_PlayRandomAudio", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both resets are needed: the log would still hold the previous case's clip, and its sound
        // could still be playing.
        system->clearPlayLog();
        audio->ClearAll();
        // The handler is found by name, as an animation event would do it, and the argument is
        // made a std::string explicitly instead of being passed as a character pointer.
        c.target->gameObject()->sendMessage(c.event, std::string("eat_apple"));
        EXPECT_EQ(played(), c.plays ? std::vector<std::string>{"eat_apple"} : std::vector<std::string>{});
    }
}

// Loops start off screen too, so stopping must not depend on visibility; otherwise a loop would go
// on after its object had left the view.
TEST_F(AEAudioTest, StopWorksWhetherOrNotTheObjectIsSeen) {
    AE_Audio* away = animal(100);
    step(2);
    away->gameObject()->sendMessage("AE_PlayLoopAudio", std::string("wheel_loop"));
    AudioSource* s = audio->FindAudio("wheel_loop");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->loop());
    away->gameObject()->sendMessage("AE_StopAudio", std::string("wheel_loop"));
    EXPECT_FALSE(s->isPlaying());
}

// There is always one part more than there are spaces: "a  b" has two spaces and gives "a", "" and
// "b", and an empty list gives a single empty part.
TEST_F(AEAudioTest, RandomListsSplitAtEverySpace) {
    struct Case {
        const char* list;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a", {"a"}}, {"a b", {"a", "b"}}, {"a  b", {"a", "", "b"}}, {"", {""}}, {" a", {"", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(AE_Audio::SplitNames(c.list), c.parts);
    }

    // Every part is picked sometimes; the empty one gives the missing-clip warning only.
    AE_Audio* bare = animal(0, false);
    // The list has three parts, the middle one empty. If each is equally likely, a given part is
    // missed in all 60 draws with a chance of (2/3)^60, under one in ten billion. The set must
    // hold just the two real names, so the empty part never reaches the play log, while the
    // warning count shows that it was drawn.
    std::set<std::string> heard;
    for (int i = 0; i < 60; ++i) {
        system->clearPlayLog();
        bare->AE_PlayRandomAudio("bubble_click1  bubble_click2");
        for (auto& p : played()) heard.insert(p);
    }
    EXPECT_EQ(heard, (std::set<std::string>{"bubble_click1", "bubble_click2"}));
    EXPECT_GT(log->count("There is no this audio clip : "), 0);
}

}  // namespace
