// Output selection, and the OpenAL output on OpenAL's own null device (no sound card needed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

namespace {

// Sets environment variables for one scope and puts the old values back.
class EnvScope {
public:
    // Notes the current value before changing it. A null value removes the variable. The old text
    // is copied into a string, because the pointer from getenv may not survive the setenv that
    // follows.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Goes backwards so that a variable set twice ends with its earliest value: with A=1 set to 2
    // and then 3, the saved values are 1 and 2, and undoing them gives 2, then 1.
    ~EnvScope() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // Name and former value in the order of the set() calls; nullopt means the variable did not
    // exist, which differs from an empty value.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class AudioOutputTest : public dt::test::EngineTest {};

TEST_F(AudioOutputTest, HeadlessEnvironmentsGetTheNullOutput) {
    // Each case sets one variable and removes the other, so the choice can rest only on the one
    // that is set.
    const std::pair<const char*, const char*> cases[][2] = {
        {{"ALSOFT_DRIVERS", "null"}, {"SDL_AUDIODRIVER", nullptr}},
        {{"ALSOFT_DRIVERS", nullptr}, {"SDL_AUDIODRIVER", "dummy"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c[0].first) + "=" + (c[0].second ? c[0].second : "") + " " + c[1].first + "=" +
                     (c[1].second ? c[1].second : ""));
        // Declared before the system, so the variables are in place when its constructor picks an
        // output, and are restored only after it is gone.
        EnvScope env;
        env.set(c[0].first, c[0].second);
        env.set(c[1].first, c[1].second);
        AudioSystem sys;
        EXPECT_STREQ(sys.outputName(), "null");
    }
    AudioSystem asked(AudioConfig{AudioOutput::Null});
    EXPECT_TRUE(asked.isNullOutput());
}

TEST_F(AudioOutputTest, OpenALOutputPlaysPausesAndReleasesVoices) {
    EnvScope env;
    // Must come before the system is created, so that OpenAL sees it when opening its device. The
    // explicit OpenAL setting keeps the variable from selecting the engine's own null output.
    env.set("ALSOFT_DRIVERS", "null");
    auto* audio = engine->addModule(std::make_unique<AudioSystem>(AudioConfig{AudioOutput::OpenAL}));
    if (audio->isNullOutput()) GTEST_SKIP() << "OpenAL's null device did not open here";
    EXPECT_STREQ(audio->outputName(), "openal");

    auto clip = AudioClips::load("Audios/index_loop");  // 16 s: no end within this test
    ASSERT_TRUE(clip);
    auto* a = GameObject::create("a")->addComponent<AudioSource>();
    auto* b = GameObject::create("b")->addComponent<AudioSource>();
    a->setClip(clip);
    b->setClip(clip);
    a->setTime(4.0f);
    a->setMute(true);
    a->play();
    b->play();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    EXPECT_NEAR(a->time(), 4.0f, 0.5f);  // the device plays in real time meanwhile
    EXPECT_EQ(audio->voiceCount(), 2u);

    a->pause();
    EXPECT_TRUE(a->isPaused());
    a->unPause();
    EXPECT_TRUE(a->isPlaying());
    a->stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->time(), 0.0f);

    destroy(b->gameObject());
    step();
    // The stopped source a still counts as a voice; only the one of the destroyed b has been
    // released.
    EXPECT_EQ(audio->voiceCount(), 1u);
}

}  // namespace
