// The audio manager's further channels (the caller's object, clip sequences, bundle clips,
// sounds that outlive scenes), look-ups, and batch operations over every live sound.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <set>

#include "engine/audio/audio.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_tool.h"
#include "tests/game/core/scene_fixture.h"

using namespace dt;

namespace {
constexpr const char* kMissing = "There is no this audio clip : ";

class AudioChannelsTest : public test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        system = engine->addModule(std::make_unique<AudioSystem>(AudioConfig{AudioOutput::Null}));
        writeScene("next", {});
        ASSERT_TRUE(App::CheckInstance());
        audio = App::GetMgrAudio();
    }
    void TearDown() override {
        Time::setTimeScale(1);
        SceneTest::TearDown();
    }
    // The scene change as the level manager runs it, as far as sounds are concerned.
    void leaveScene() {
        audio->ClearAll();
        App::GetMgrTool()->ResetAll();
        engine->scenes().loadScene("next");
        step();
    }
    // The bytes of one of the game's generated clips.
    static std::string wavBytes(const std::string& clip) {
        auto file = Assets::find("Resources/Audios/" + clip, {".wav"});
        EXPECT_TRUE(file) << clip;
        return file ? Files::readText(*file).value_or("") : "";
    }
    // Plays of a clip started since the last clear of the play log.
    int plays(const std::string& clip) const {
        int n = 0;
        for (const PlayRecord& r : system->playLog()) n += r.clip == clip;
        return n;
    }
    AudioSystem* system = nullptr;
    MgrAudio* audio = nullptr;
};

TEST_F(AudioChannelsTest, ObjectChannelPlaysOnTheCallersObjectUnducked) {
    GameObject* car = GameObject::create("car");
    EXPECT_EQ(audio->PlayOnObject(car, "no_such_clip", false), nullptr);
    EXPECT_TRUE(log->contains(std::string(kMissing) + "no_such_clip"));
    EXPECT_EQ(car->getComponent<AudioSource>(), nullptr);

    audio->SetDucked(true);
    AudioSource* s = audio->PlayOnObject(car, "stage_click", false, 0.5f, 1.5f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameObject(), car);
    EXPECT_FLOAT_EQ(s->volume(), 0.5f);
    EXPECT_FLOAT_EQ(s->pitch(), 1.5f);
    EXPECT_TRUE(audio->IsObjectPlaying(car));
    audio->SetObjectMute(car, true);
    EXPECT_TRUE(audio->IsObjectMuted(car));
    audio->SetDucked(false);
    EXPECT_FLOAT_EQ(s->volume(), 0.5f);

    // A second object, and the first again: one source per object, registered once, in order.
    GameObject* dog = GameObject::create("dog");
    AudioSource* loop = audio->PlayOnObject(dog, "dragonfly_loop", true);
    EXPECT_EQ(audio->PlayOnObject(car, "stage_click", false), s);
    EXPECT_EQ(car->getComponents<AudioSource>().size(), 1u);
    EXPECT_EQ(audio->GetObjectAudios(), (std::vector<AudioSource*>{s, loop}));

    // Not looping: the registration goes after the clip; object and source stay.
    stepSeconds(s->clip()->length() + 0.1);
    EXPECT_EQ(audio->GetObjectAudio(car), nullptr);
    EXPECT_FALSE(audio->IsObjectPlaying(car));
    EXPECT_EQ(car->getComponent<AudioSource>(), s);
    EXPECT_EQ(audio->GetObjectAudio(dog), loop);

    // An object destroyed by other code leaves a stale name that the next play of it replaces.
    destroyImmediate(dog);
    GameObject* dog2 = GameObject::create("dog");
    AudioSource* again = audio->PlayOnObject(dog2, "dragonfly_loop", true);
    EXPECT_EQ(audio->GetObjectAudio(dog2), again);
    EXPECT_EQ(audio->GetObjectAudios(), std::vector<AudioSource*>{again});
}

TEST_F(AudioChannelsTest, SequencePlaysItsClipsWithTheirGapsUnderOneKey) {
    int calls = 0;
    AudioSource* seq =
        audio->PlayJointAudio("intro", {"stage_click", "index_press"}, {0.5f}, [&](AudioSource*) { ++calls; });
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seq->gameObject()->name(), "JointAudio:intro");
    EXPECT_EQ(seq->gameObject()->parent()->name(), "Audio Root");
    EXPECT_EQ(plays("stage_click"), 1);  // the first clip starts within the call
    EXPECT_TRUE(log->contains("i: 0 clipName: stage_click,time:"));

    // Not replaced while its object lives.
    EXPECT_EQ(audio->PlayJointAudio("intro", {"button_press"}, {0}, [&](AudioSource*) { ++calls; }), nullptr);
    EXPECT_EQ(calls, 1);

    const float first = seq->clip()->length();
    stepSeconds(first + 0.5 - 0.05);
    EXPECT_EQ(plays("index_press"), 0);
    stepSeconds(0.1);
    EXPECT_EQ(plays("index_press"), 1);
    EXPECT_EQ(seq->clip()->name(), "index_press");
    // The missing second gap counts as 0; then the row is done and stays registered.
    stepSeconds(seq->clip()->length() + 0.1);
    EXPECT_TRUE(log->contains("JointAudio:intro done"));
    EXPECT_EQ(audio->PlayJointAudio("intro", {"button_press"}, {0}, nullptr), nullptr);

    Weak<GameObject> obj(seq->gameObject());
    audio->StopJointAudio("intro");
    step();
    EXPECT_FALSE(obj);
    EXPECT_NE(audio->PlayJointAudio("intro", {}, {}, nullptr), nullptr);  // empty: a silent source
    EXPECT_TRUE(log->contains("JointAudio:intro done"));

    // A missing clip ends the row with the warning.
    system->clearPlayLog();
    audio->PlayJointAudio("broken", {"no_such_clip", "stage_click"}, {0, 0}, nullptr);
    stepSeconds(1);
    EXPECT_TRUE(log->contains(std::string(kMissing) + "no_such_clip"));
    EXPECT_EQ(plays("stage_click"), 0);
}

TEST_F(AudioChannelsTest, BundleClipsFromTheResourceFolderArriveAfterATenthOfASecond) {
    writeFile(root / "Resources/BundleAudios/hum.wav", wavBytes("stage_click"));
    int calls = 0;
    AudioSource* got = nullptr;
    Time::setTimeScale(0);  // the wait is real time
    audio->PlayBundleAudio(
        "hum", [&](AudioSource* s) { ++calls, got = s; }, false, 0.5f);
    step(5);
    EXPECT_EQ(calls, 0);
    step(2);
    ASSERT_EQ(calls, 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->gameObject()->name(), "Audio:hum");
    EXPECT_EQ(got->gameObject()->parent()->name(), "Audio Root");
    EXPECT_FLOAT_EQ(got->volume(), 0.5f);
    EXPECT_EQ(audio->GetAudio("hum"), got);
    EXPECT_TRUE(audio->IsPlaying("hum"));

    // Released after its clip (real time while the game's clock stands), and the clip with it:
    // nothing holds it any more once the unused assets are unloaded.
    Weak<GameObject> obj(got->gameObject());
    std::weak_ptr<AudioClip> clip = got->clip();
    stepSeconds(got->clip()->length() + 0.1);
    EXPECT_FALSE(obj);
    EXPECT_EQ(audio->GetAudio("hum"), nullptr);
    EXPECT_TRUE(clip.expired());

    audio->PlayBundleAudio("nothing_here");
    step(10);
    EXPECT_TRUE(log->contains(std::string(kMissing) + "nothing_here"));
}

TEST_F(AudioChannelsTest, BundleClipsFromAssetBundlesAreDecodedFromTheirBytes) {
    // The bytes are decoded where they are: no temporary folder is needed (nor touched).
    const char* tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    setenv("TMPDIR", (root / "no-such-folder").c_str(), 1);
    struct Restore {
        const std::string& saved;
        bool had;
        ~Restore() { had ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR"); }
    } restore{savedTmp, tmp != nullptr};

    App::GetInstance()->_AssetType = AssetType::Bundle;
    writeBundle(MgrBundle::BundleNameOf("Hum/Low"), {{AssetKind::Binary, "Hum/Low", wavBytes("dragonfly_loop")}});
    writeBundle(MgrBundle::BundleNameOf("junk"), {{AssetKind::Binary, "junk", "not a sound"}});
    std::vector<AudioSource*> got;
    audio->PlayBundleAudio(
        "Hum/Low", [&](AudioSource* s) { got.push_back(s); }, true, 1);
    ASSERT_TRUE(stepUntil([&] { return !got.empty(); }));
    AudioSource* s = got[0];
    EXPECT_EQ(s->clip()->name(), "Hum/Low");
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(s->loop());
    EXPECT_EQ(plays("Hum/Low"), 1);

    // A looping name that plays is left alone: no fetch, no callback.
    audio->PlayBundleAudio(
        "Hum/Low", [&](AudioSource* x) { got.push_back(x); }, true, 1);
    step(20);
    EXPECT_EQ(got.size(), 1u);

    // No bundle: silent. Bytes that are no sound: the missing-clip warning.
    log->clear();
    audio->PlayBundleAudio(
        "absent", [&](AudioSource* x) { got.push_back(x); }, false, 1);
    audio->PlayBundleAudio(
        "junk", [&](AudioSource* x) { got.push_back(x); }, false, 1);
    step(30);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_FALSE(log->contains(std::string(kMissing) + "absent"));
    EXPECT_TRUE(log->contains(std::string(kMissing) + "junk"));
    EXPECT_EQ(audio->GetAudio("junk"), nullptr);
}

TEST_F(AudioChannelsTest, PersistentSoundsOutliveTheSceneAndStillReleaseAfterTheirClip) {
    AudioSource* music = audio->PlayPersistentAudio("index_loop", true, 0.7f);
    AudioSource* jingle = audio->PlayPersistentAudio("leavel_complete", false);
    ASSERT_TRUE(music && jingle);
    EXPECT_EQ(music->gameObject()->parent(), nullptr);
    EXPECT_TRUE(music->gameObject()->survivesSceneChange());

    leaveScene();
    ASSERT_EQ(audio->GetAudio("index_loop"), music);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(audio->IsPlaying("index_loop"));
    // The non-looping one's release timer was not dropped by the scene change.
    Weak<GameObject> obj(jingle->gameObject());
    stepSeconds(jingle->clip()->length() + 0.1);
    EXPECT_FALSE(obj);
    EXPECT_EQ(audio->GetAudio("leavel_complete"), nullptr);

    // Released on request; the name plays afresh afterwards.
    audio->ReleaseAfter("index_loop", 0, true);
    step(2);
    EXPECT_EQ(audio->GetAudio("index_loop"), nullptr);
    EXPECT_NE(audio->PlayPersistentAudio("index_loop", true), nullptr);
}

TEST_F(AudioChannelsTest, LookUpsSearchTheChannelsInTheirOrder) {
    auto clip = AudioClips::load("Audios/dragonfly_loop");
    ASSERT_NE(clip, nullptr);
    AudioSource* bundled = audio->PlayLoadedClip(clip, nullptr, "dragonfly_loop", true, 1);
    AudioSource* kept = audio->PlayPersistentAudio("dragonfly_loop", true);
    ASSERT_TRUE(bundled && kept);
    EXPECT_EQ(audio->GetAudio("dragonfly_loop"), bundled);  // bundle before persistent
    bundled->stop();
    EXPECT_TRUE(audio->IsPlaying("dragonfly_loop"));  // persistent before bundle
    AudioSource* effect = audio->PlayAudio("dragonfly_loop", true, 1, false);
    EXPECT_EQ(audio->GetAudio("dragonfly_loop"), effect);
    effect->stop();
    EXPECT_FALSE(audio->IsPlaying("dragonfly_loop"));  // the effect channel answers first

    // StopAudio reaches the bundle channel too; ClearAll forgets all but the persistent one.
    bundled->play();
    audio->StopAudio("dragonfly_loop");
    EXPECT_FALSE(bundled->isPlaying());
    EXPECT_TRUE(kept->isPlaying());
    GameObject* car = GameObject::create("car");
    audio->PlayOnObject(car, "wheel_loop", true);
    audio->PlayJointAudio("row", {"index_loop"}, {0}, nullptr);
    audio->ClearAll();
    EXPECT_EQ(audio->GetAudio("dragonfly_loop"), kept);
    EXPECT_EQ(audio->GetObjectAudio(car), nullptr);
    EXPECT_NE(audio->PlayJointAudio("row", {"index_loop"}, {0}, nullptr), nullptr);
}

// One live sound on every channel, and the batch operations over them.
class AudioBatchTest : public AudioChannelsTest {
protected:
    enum Sound { Shot, Effect, Bundle, Persistent, Object, Sequence, Interface, kSounds };
    std::array<AudioSource*, kSounds> playAll() {
        std::array<AudioSource*, kSounds> s{};
        s[Shot] = audio->MultPlayAudio("wood_heavy_loop", 1.0f, 1.0f, false);
        s[Effect] = audio->PlayAudio("index_loop", true, 1, false);
        s[Bundle] = audio->PlayLoadedClip(AudioClips::load("Audios/wheel_loop"), nullptr, "wheel_loop", true, 1);
        s[Persistent] = audio->PlayPersistentAudio("dragonfly_loop", true);
        s[Object] = audio->PlayOnObject(GameObject::create("car"), "turtle_water_splash_loop", true);
        s[Sequence] = audio->PlayJointAudio("row", {"leavel_complete"}, {0}, nullptr);
        s[Interface] = audio->MultPlayAudio("button_press", true, 1.0f, 1.0f);
        for (AudioSource* a : s) EXPECT_NE(a, nullptr);
        return s;
    }
    void dropAll() {
        leaveScene();
        audio->ReleaseAfter("dragonfly_loop", 0, true);
        step(2);
    }
};

TEST_F(AudioBatchTest, EachOperationReachesTheOneShotsTheEffectsAndTheChannelsAsked) {
    using Op = std::function<void(MgrAudio&)>;
    using Check = std::function<bool(const AudioSource&)>;
    const Check stopped = [](const AudioSource& s) { return !s.isPlaying() && !s.isPaused(); };
    const Check paused = [](const AudioSource& s) { return s.isPaused(); };
    const Check muted = [](const AudioSource& s) { return s.mute(); };
    const Check slowed = [](const AudioSource& s) { return s.pitch() == 0.5f; };
    struct Case {
        const char* what;
        Op op;
        Check changed;
        std::set<Sound> reached;
    };
    const Case cases[] = {
        {"stop", [](MgrAudio& m) { m.StopAll(false, false); }, stopped, {Shot, Effect}},
        {"stop all", [](MgrAudio& m) { m.StopAll(true, true); }, stopped, {Shot, Effect, Bundle, Persistent}},
        {"pause", [](MgrAudio& m) { m.PauseAll(true, false); }, paused, {Shot, Effect, Bundle}},
        {"mute", [](MgrAudio& m) { m.MuteAll(true, false, true); }, muted, {Shot, Effect, Persistent}},
        {"pitch",
         [](MgrAudio& m) { m.SyncPitch(false, false, false, true, true); },
         slowed,
         {Shot, Effect, Object, Sequence}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Time::setTimeScale(0.5f);
        auto sounds = playAll();
        step();
        c.op(*audio);
        for (int i = 0; i < kSounds; ++i)
            EXPECT_EQ(c.changed(*sounds[i]), c.reached.contains(Sound(i))) << "sound " << i;
        Time::setTimeScale(1);
        dropAll();
    }
}

TEST_F(AudioBatchTest, ResumeContinuesPausedSoundsAndRestartsStoppedOnes) {
    auto s = playAll();
    step(20);
    const float at = s[Effect]->time();
    audio->PauseAll(true, true);
    step(20);
    s[Bundle]->stop();
    audio->ResumeAll(true, true);
    for (Sound k : {Shot, Effect, Bundle, Persistent}) EXPECT_TRUE(s[k]->isPlaying()) << k;
    EXPECT_FLOAT_EQ(s[Effect]->time(), at);
    EXPECT_FLOAT_EQ(s[Bundle]->time(), 0);
    audio->SyncPitch(true, true, true, true, true);
    for (Sound k : {Shot, Effect, Bundle, Persistent, Object, Sequence}) EXPECT_FLOAT_EQ(s[k]->pitch(), 1.0f) << k;
}

TEST_F(AudioBatchTest, DuckingReachesTheFurtherChannelsButNotTheObjectChannel) {
    auto s = playAll();
    audio->SetDucked(true);
    for (Sound k : {Shot, Effect, Bundle, Persistent, Sequence}) EXPECT_FLOAT_EQ(s[k]->volume(), 0.25f) << k;
    for (Sound k : {Object, Interface}) EXPECT_FLOAT_EQ(s[k]->volume(), 1.0f) << k;
    // Started while ducked: dimmed on the sequence, bundle and persistent channels.
    AudioSource* row = audio->PlayJointAudio("row2", {"stage_click"}, {0}, nullptr, 0.8f);
    AudioSource* kept = audio->PlayPersistentAudio("index_press", false, 0.8f);
    AudioSource* bundled = audio->PlayLoadedClip(AudioClips::load("Audios/stage_click"), nullptr, "b", false, 0.8f);
    ASSERT_TRUE(row && kept && bundled);
    for (AudioSource* a : {row, kept, bundled}) EXPECT_FLOAT_EQ(a->volume(), 0.2f);
    audio->SetDucked(false);
    for (Sound k : {Shot, Effect, Bundle, Persistent, Sequence, Object, Interface})
        EXPECT_FLOAT_EQ(s[k]->volume(), 1.0f) << k;
    for (AudioSource* a : {row, kept, bundled}) EXPECT_FLOAT_EQ(a->volume(), 0.8f);
}

}  // namespace
