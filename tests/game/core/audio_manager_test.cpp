// The audio manager: the effect channel, one-shots, release timers, ducking, the clip set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_tool.h"
#include "tests/support/game_fixture.h"

using namespace dt;

namespace {
// Drives the audio manager's effect and one-shot channels on an engine with a null audio output,
// so results are read from source state, object names and log lines. Tests start sounds through
// the fixture's shared manager pointer, advance frames with step or stepSeconds, and then check
// which sources are left. Weak handles are taken before steps that may destroy a source, because a
// raw pointer would dangle. The frame length is a sixtieth of a second, which the frame counts
// rely on.
constexpr const char* kMissing = "There is no this audio clip : ";

class MgrAudioTest : public dt::test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        App::Overrides().exportModel = ExportModel::Debug;
        system = engine->addModule(std::make_unique<AudioSystem>(AudioConfig{AudioOutput::Null}));
        ASSERT_TRUE(App::CheckInstance());
        audio = App::GetMgrAudio();
        // Any scene name resolves to a scene with no objects, so leaveScene can load "next"
        // without a file on disk.
        engine->scenes().setSceneSource([](const std::string& name) {
            return std::make_optional(std::make_pair(std::string(R"({"objects": []})"), "test scene " + name));
        });
    }
    // Live children of that name under a root.
    static int count(GameObject* root, const std::string& name) {
        // A child marked for destruction may still hang under its root, so it is skipped; a null
        // root counts as 0.
        int n = 0;
        if (!root) return 0;
        for (auto& c : root->children())
            if (c->name() == name && !c->destroyPending()) ++n;
        return n;
    }
    // The manager and the tool are reset before the load is requested. The step runs a frame so
    // that the change has happened when the caller goes on.
    void leaveScene() {
        audio->ClearAll();
        App::GetMgrTool()->ResetAll();
        engine->scenes().loadScene("next");
        step();
    }
    // Both pointers are borrowed: the module belongs to the engine, the manager to the app.
    AudioSystem* system = nullptr;
    MgrAudio* audio = nullptr;
};

TEST_F(MgrAudioTest, EffectSoundIsMadeOncePerNameAndReleasedAfterItsClip) {
    int calls = 0;
    AudioSource* seen = nullptr;
    AudioSource* s = audio->PlayAudio(
        "index_press", false, 0.8f, 1.5f, [&](AudioSource* a) { ++calls, seen = a; }, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(seen, s);
    EXPECT_EQ(s->gameObject()->name(), "Audio:index_press");
    EXPECT_EQ(s->gameObject()->parent()->name(), "Audio Root");
    EXPECT_FLOAT_EQ(s->volume(), 0.8f);
    EXPECT_FLOAT_EQ(s->pitch(), 1.5f);
    EXPECT_TRUE(s->isPlaying());
    // Read now, since the source and its clip pointer cannot be used after the release below.
    const float length = s->clip()->length();

    // Replaying a playing name: same source, not restarted, volume kept, callback still runs.
    step(6);
    // No frame passes between this reading and the comparison, so an equal time proves the clip
    // was not restarted; a restart would put it back to 0.
    const float before = s->time();
    EXPECT_EQ(audio->PlayAudio(
                  "index_press", false, 0.2f, 1, [&](AudioSource* a) { ++calls, seen = a; }, false),
              s);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, s);
    EXPECT_FLOAT_EQ(s->time(), before);
    EXPECT_FLOAT_EQ(s->volume(), 0.8f);
    EXPECT_EQ(count(MgrAudio::AudioRoot(), "Audio:index_press"), 1);

    // Released (object destroyed, name forgotten) once the clip's length of game time is over.
    Weak<AudioSource> handle(s);
    stepSeconds(length + 0.1);
    EXPECT_FALSE(handle);
    EXPECT_EQ(audio->FindAudio("index_press"), nullptr);
}

// Worked in clip lengths: the first play stops at 0.6 and the second starts there. At 1.2 the
// first play's timer would have expired at 1.0, yet the second is only 0.6 in. At 1.8 the second,
// due at 1.6, is gone.
TEST_F(MgrAudioTest, StoppedAndReplayedSoundKeepsPlayingPastTheFirstPlaysTimer) {
    AudioSource* s = audio->PlayAudio("stage_click", 1);
    ASSERT_NE(s, nullptr);
    const float length = s->clip()->length();
    stepSeconds(length * 0.6);
    audio->StopAudio("stage_click");
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio->FindAudio("stage_click"), s);  // stopped, still registered
    EXPECT_EQ(audio->PlayAudio("stage_click", 1), s);
    EXPECT_TRUE(s->isPlaying());
    // Past the first play's end: the second play is still going.
    Weak<AudioSource> handle(s);
    stepSeconds(length * 0.6);
    ASSERT_TRUE(handle);
    EXPECT_EQ(audio->FindAudio("stage_click"), s);
    EXPECT_TRUE(s->isPlaying());
    stepSeconds(length * 0.6);
    EXPECT_EQ(audio->FindAudio("stage_click"), nullptr);
}

TEST_F(MgrAudioTest, MissingClipWarnsAndMakesNothing) {
    bool called = false;
    EXPECT_EQ(audio->PlayAudio(
                  "no_such_clip", false, 1, 1, [&](AudioSource*) { called = true; }, false),
              nullptr);
    EXPECT_EQ(audio->MultPlayAudio("no_such_clip", 1.0f, 1.0f, false), nullptr);
    EXPECT_FALSE(called);
    // One warning from each of the two calls, effect and one-shot.
    EXPECT_EQ(log->count(std::string(kMissing) + "no_such_clip"), 2);
    EXPECT_EQ(audio->FindAudio("no_such_clip"), nullptr);
    EXPECT_EQ(count(MgrAudio::AudioRoot(), "Audio:no_such_clip"), 0);
    EXPECT_EQ(MgrAudio::MultAudioRoot()->children().size(), 0u);
}

TEST_F(MgrAudioTest, RandomPickFromAnEmptyListPlaysNothing) {
    // The flag selects the channel, so the empty list is tried on both: true gives a looping
    // effect registered by name, false a one-shot.
    EXPECT_EQ(audio->PlayRandomAudio({}, false), nullptr);
    EXPECT_EQ(audio->PlayRandomAudio({}, true), nullptr);
    EXPECT_TRUE(log->contains("list of clip names is empty"));
    EXPECT_TRUE(system->playLog().empty());

    // A list of one name makes the random pick predictable.
    AudioSource* loop = audio->PlayRandomAudio({"index_loop"}, true);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(audio->FindAudio("index_loop"), loop);
    EXPECT_TRUE(loop->loop());
    AudioSource* shot = audio->PlayRandomAudio({"button_press"}, false);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->gameObject()->parent()->name(), "MultAudio Root");
}

TEST_F(MgrAudioTest, OneShotsOverlapAndInterfaceSoundsIgnoreAStoppedGameClock) {
    AudioSource* first = audio->MultPlayAudio("index_press", 1.0f, 1.0f, false);
    // Twelve frames are 0.2 seconds, the offset between the two shots. The wait below ends two
    // frames after the first is due, when the second has ten frames left; the 14 frames that
    // follow cover those.
    step(12);
    AudioSource* second = audio->MultPlayAudio("index_press", 1.0f, 1.0f, false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(count(MgrAudio::MultAudioRoot(), "MultAudio:index_press"), 2);
    const float length = first->clip()->length();
    Weak<AudioSource> a(first), b(second);
    stepSeconds(length - 0.2 + 2.0 / 60);  // each goes after its own length
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    step(14);
    EXPECT_FALSE(b);

    // With the game clock stopped, stepSeconds still moves real time. The interface sound's
    // release counts that time and fires, while the other one-shot waits until the scale is 1
    // again.
    Time::setTimeScale(0);
    AudioSource* ui = audio->MultPlayAudio("button_press", true, 1.0f, 1.0f);
    AudioSource* game = audio->MultPlayAudio("button_press", false, 1.0f, 1.0f);
    ASSERT_TRUE(ui && game);
    EXPECT_EQ(ui->gameObject()->parent()->name(), "Audio Root");
    Weak<AudioSource> u(ui), g(game);
    stepSeconds(ui->clip()->length() + 0.1);
    EXPECT_FALSE(u);
    EXPECT_TRUE(g);
    Time::setTimeScale(1);
    stepSeconds(game->clip()->length() + 0.1);
    EXPECT_FALSE(g);
}

TEST_F(MgrAudioTest, DuckingTwiceScalesOnceAndUnduckingRestoresEachVolume) {
    struct Case {
        const char* what;
        float ratio;
    };
    // Ratio 0 is the hard case: a volume dimmed to 0 holds nothing to compute 0.8 back from, so
    // the undimmed volume has to be remembered separately.
    for (Case c : {Case{"quarter", 0.25f}, Case{"silence", 0.0f}}) {
        SCOPED_TRACE(c.what);
        audio->VolumeRatio = c.ratio;
        AudioSource* music = audio->PlayAudio("index_loop", true, 0.8f, false);
        AudioSource* shot = audio->MultPlayAudio("index_press", 0.6f, 1.0f, false);
        AudioSource* ui = audio->MultPlayAudio("button_press", 0.5f, 1.0f, true);
        ASSERT_TRUE(music && shot && ui);

        audio->SetDucked(true);
        // Repeating the call must not scale again: with ratio 0.25 the music stays at 0.2 and does
        // not drop to 0.05.
        audio->SetDucked(true);
        EXPECT_TRUE(audio->Ducked());
        EXPECT_FLOAT_EQ(music->volume(), 0.8f * c.ratio);
        EXPECT_FLOAT_EQ(shot->volume(), 0.6f * c.ratio);
        EXPECT_FLOAT_EQ(ui->volume(), 0.5f);  // interface sounds are never ducked

        // Started while ducked: dimmed unless it ignores ducking.
        AudioSource* dimmed = audio->PlayAudio("stage_click", 0.4f);
        // The true here exempts this sound from ducking, so it starts at its full 0.9.
        AudioSource* loud = audio->PlayAudio("tarnwick_aha", 0.9f, true);
        ASSERT_TRUE(dimmed && loud);
        EXPECT_FLOAT_EQ(dimmed->volume(), 0.4f * c.ratio);
        EXPECT_FLOAT_EQ(loud->volume(), 0.9f);

        audio->SetDucked(false);
        audio->SetDucked(false);
        EXPECT_FALSE(audio->Ducked());
        EXPECT_FLOAT_EQ(music->volume(), 0.8f);
        EXPECT_FLOAT_EQ(shot->volume(), 0.6f);
        EXPECT_FLOAT_EQ(ui->volume(), 0.5f);
        EXPECT_FLOAT_EQ(dimmed->volume(), 0.4f);
        EXPECT_FLOAT_EQ(loud->volume(), 0.9f);
        // Clears the names so that the next ratio starts with new sources, not those of this
        // round.
        leaveScene();
    }
}

TEST_F(MgrAudioTest, ReleaseAfterCutsALoopAndClearAllForgetsEveryName) {
    AudioSource* loop = audio->PlayAudio("wheel_loop", true, 1, false);
    ASSERT_NE(loop, nullptr);
    Weak<AudioSource> handle(loop);
    // A loop has no end of its own, so the delay decides: alive at 1.9 seconds, gone by 2.1.
    audio->ReleaseAfter("wheel_loop", 2, false);
    stepSeconds(1.9);
    EXPECT_TRUE(handle);
    stepSeconds(0.2);
    EXPECT_FALSE(handle);
    AudioSource* again = audio->PlayAudio("wheel_loop", true, 1, false);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isPlaying());

    // After a scene change nothing of the old scene is found; the next sound makes new roots.
    leaveScene();
    // Stopping a name that is no longer registered must do nothing.
    audio->StopAudio("wheel_loop");
    EXPECT_EQ(audio->FindAudio("wheel_loop"), nullptr);
    AudioSource* fresh = audio->PlayAudio("wheel_loop", true, 1, false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isPlaying());
    EXPECT_EQ(fresh->gameObject()->parent(), MgrAudio::AudioRoot());
}

TEST_F(MgrAudioTest, AReleaseDuringAStoppedGameClockRunsInRealTime) {
    AudioSource* loop = audio->PlayAudio("wheel_loop", true, 1, false);
    ASSERT_NE(loop, nullptr);
    Weak<AudioSource> handle(loop);
    Time::setTimeScale(0);
    // Half a second of game time would never pass at scale 0, so the release has to count real
    // time. A one-shot started on the game clock waits instead.
    audio->ReleaseAfter("wheel_loop", 0.5f, false);
    stepSeconds(0.6);
    EXPECT_FALSE(handle);
}

TEST_F(MgrAudioTest, EveryClipOfTheSoundListLoadsByName) {
    // Built from this source file's path as recorded at compile time, so the source tree must be
    // present when the test runs.
    const auto list = std::filesystem::path(__FILE__).parent_path() / "../../../tools/soundgen/clips.json";
    std::ifstream in(list);
    ASSERT_TRUE(in) << list;
    const auto doc = nlohmann::json::parse(in);
    // An empty list would let the loop below pass without checking a single clip.
    ASSERT_FALSE(doc["clips"].empty());
    for (const auto& clip : doc["clips"]) {
        const std::string name = clip["name"];
        SCOPED_TRACE(name);
        AudioSource* s = audio->MultPlayAudio(name, 1.0f, 1.0f, false);
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->clip()->length(), clip["duration"].get<float>(), 0.05f);
    }
    // Matches the warning's common prefix, so a missing clip of whatever name is counted.
    EXPECT_EQ(log->count(kMissing), 0);
}
}  // namespace
