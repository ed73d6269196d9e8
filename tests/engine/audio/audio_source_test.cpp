// AudioSource on the null output under the manual clock: play state, clip ends, loops, offsets,
// settings, and what happens to a voice when its source goes away.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

namespace {

// Plays AudioSource components on an AudioSystem with the null output and checks what they report
// frame by frame. The fixture adds the system to the engine as a module, and sourceWith() puts a
// clip, usually a silent one from clipOf(), on a new game object. Each step() moves the clock by
// whole frames of kFrame seconds, so a position follows from the frame count, the pitch and the
// starting offset. Results are read from the source itself, or from the system's play log and
// voice count. The final test leaves the fixture out and runs a source in an engine without an
// AudioSystem.
constexpr double kFrame = 1.0 / 60.0;

// A silent clip of exactly `seconds` (1 kHz, so lengths are whole milliseconds).
std::shared_ptr<AudioClip> clipOf(const std::string& name, double seconds) {
    // The cast truncates, so half a sample is added first to round to the nearest one. 0.51 s
    // gives 510.5 and so 510 samples, even if the product lands a hair under 510.
    return AudioClip::create(name, 1000, 1, std::vector<int16_t>(static_cast<size_t>(seconds * 1000 + 0.5), 0));
}

class AudioSourceTest : public dt::test::EngineTest {
protected:
    // The base set-up runs first, because the module is added to the engine that the base class
    // provides.
    void SetUp() override {
        EngineTest::SetUp();
        audio = engine->addModule(std::make_unique<AudioSystem>(AudioConfig{AudioOutput::Null}));
    }
    // Gives every source an object of its own. The source is returned with its clip set but not
    // playing, and the raw pointer is good only until that object is destroyed.
    AudioSource* sourceWith(std::shared_ptr<AudioClip> clip, const std::string& name = "speaker") {
        auto* s = GameObject::create(name)->addComponent<AudioSource>();
        s->setClip(std::move(clip));
        return s;
    }
    // Borrowed: SetUp() hands the owning unique_ptr to the engine.
    AudioSystem* audio = nullptr;
};

TEST_F(AudioSourceTest, ClipEndsOnTheFrameItsTimePassesTheLength) {
    // The clip is 0.51 s: with pitch 1 it still plays after 30 frames (0.5 s) and has ended
    // after 31 (0.517 s). Sounds run on unscaled time: a stopped game clock does not hold them.
    struct Case {
        const char* what;
        float pitch, offset, timeScale;
        // The whole frames that fit into what is left of the clip: 60 * (0.51 - offset) / pitch,
        // rounded down. Plain gives 30.6 and so 30; double speed gives 15.3 and so 15; an offset
        // of 0.3 gives 12.6 and so 12.
        int lastPlayingFrame;
    };
    const Case cases[] = {
        {"plain", 1, 0, 1, 30},
        {"double speed", 2, 0, 1, 15},         // 0.255 s of frames
        {"half speed", 0.5f, 0, 1, 61},        // 1.02 s
        {"started 0.3 s in", 1, 0.3f, 1, 12},  // 0.21 s left
        {"game paused", 1, 0, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Time::setTimeScale(c.timeScale);
        AudioSource* s = sourceWith(clipOf("beep", 0.51));
        s->setPitch(c.pitch);
        s->setTime(c.offset);
        s->play();
        ASSERT_TRUE(s->isPlaying());
        step(c.lastPlayingFrame);
        EXPECT_TRUE(s->isPlaying());
        // time() counts seconds of the clip, not of the clock: at half speed, 61 frames (1.017 s)
        // read as 0.508.
        EXPECT_NEAR(s->time(), c.offset + c.lastPlayingFrame * kFrame * c.pitch, 1e-4);
        step();
        EXPECT_FALSE(s->isPlaying());
        // A clip that ran out is neither playing nor paused, and its position is back at zero.
        EXPECT_FALSE(s->isPaused());
        EXPECT_EQ(s->time(), 0.0f);
        destroyImmediate(s->gameObject());
    }
    // The last case leaves the time scale at 0.
    Time::setTimeScale(1);
}

TEST_F(AudioSourceTest, LoopingClipWrapsAndKeepsPlaying) {
    AudioSource* s = sourceWith(clipOf("hum", 0.51));
    s->setLoop(true);
    s->play();
    step(31);
    EXPECT_TRUE(s->isPlaying());
    // 31 frames are 0.5167 s, so the second pass is 0.0067 s old.
    EXPECT_NEAR(s->time(), 31 * kFrame - 0.51, 1e-4);
    step(600);
    EXPECT_TRUE(s->isPlaying());
    // 631 frames are 10.5167 s: twenty full passes take 10.2 s, which leaves 0.3167 s.
    EXPECT_NEAR(s->time(), std::fmod(631 * kFrame, 0.51), 1e-3);
    // Turning the loop off lets the current pass run out.
    s->setLoop(false);
    // About 0.19 s of the pass is left. 31 frames last longer than the whole clip, so the end
    // comes within them wherever the position was.
    step(31);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsThePositionStopRewindsAndPlayRestarts) {
    AudioSource* s = sourceWith(clipOf("tune", 2.0));
    s->pause();  // not playing: nothing to pause
    EXPECT_FALSE(s->isPaused());

    s->play();
    step(12);
    s->pause();
    EXPECT_TRUE(s->isPaused());
    EXPECT_FALSE(s->isPlaying());
    step(30);
    // The 30 paused frames add nothing: the position is still 12 frames, 0.2 s.
    EXPECT_NEAR(s->time(), 12 * kFrame, 1e-4);

    s->unPause();
    EXPECT_TRUE(s->isPlaying());
    step(12);
    EXPECT_NEAR(s->time(), 24 * kFrame, 1e-4);

    s->play();  // while playing: from the start again
    // Read before any step, so the rewind has to happen inside play() itself.
    EXPECT_NEAR(s->time(), 0, 1e-6);
    step(6);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    s->unPause();  // a stopped source does not resume
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, TimeCuesTheNextPlayWhileStoppedAndSeeksWhilePlaying) {
    AudioSource* s = sourceWith(clipOf("tune", 0.51));
    s->setTime(0.3f);
    EXPECT_FLOAT_EQ(s->time(), 0.3f);
    s->play();
    ASSERT_EQ(audio->playLog().size(), 1u);
    // The log entry holds the offset at which the play began, which shows that the cue reached the
    // output.
    EXPECT_FLOAT_EQ(audio->playLog()[0].offset, 0.3f);
    step(6);
    EXPECT_NEAR(s->time(), 0.4, 1e-4);

    s->setTime(0.1f);
    EXPECT_NEAR(s->time(), 0.1, 1e-6);
    s->setTime(5.0f);  // past the end: the last frame
    // The clip has samples 0 to 509 at 1000 per second, so the last one starts at 0.509 s. The
    // source still counts as playing there, and the next step carries it over the end.
    EXPECT_NEAR(s->time(), 0.509, 1e-6);
    step();
    EXPECT_FALSE(s->isPlaying());

    // The cue is used once.
    s->play();
    // Neither the first cue of 0.3 nor the seeks made while playing carry over into this play.
    EXPECT_EQ(audio->playLog().back().offset, 0.0f);
    s->stop();
    // A negative time is clamped to the start.
    s->setTime(-1.0f);
    EXPECT_EQ(s->time(), 0.0f);

    // A new clip forgets the old cue.
    s->setTime(0.2f);
    s->setClip(clipOf("other", 1.0));
    EXPECT_EQ(s->time(), 0.0f);
}

TEST_F(AudioSourceTest, SettingsAreClampedAndMuteKeepsTheVolume) {
    AudioSource* s = sourceWith(clipOf("chime", 1.0), "Audio:chime");
    // The last pair leaves the volume at 0.4, which the checks below rely on.
    const std::pair<float, float> volumes[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}};
    for (auto [given, kept] : volumes) {
        s->setVolume(given);
        EXPECT_FLOAT_EQ(s->volume(), kept) << "volume " << given;
    }
    // Pitch has a floor of zero, so a clip cannot be run backwards.
    s->setPitch(-2);
    EXPECT_EQ(s->pitch(), 0.0f);
    s->setPitch(1.5f);

    s->setMute(true);
    EXPECT_TRUE(s->mute());
    EXPECT_FLOAT_EQ(s->volume(), 0.4f);
    s->setLoop(true);
    s->setTime(0.25f);
    s->play();
    s->setMute(false);
    EXPECT_FLOAT_EQ(s->volume(), 0.4f);

    ASSERT_EQ(audio->playLog().size(), 1u);
    // A reference into the log, so it has to be read before clearPlayLog() empties it.
    const PlayRecord& r = audio->playLog()[0];
    EXPECT_EQ(r.clip, "chime");
    EXPECT_EQ(r.object, "Audio:chime");
    // The play began while muted, yet the record shows the volume that was set and not zero.
    EXPECT_FLOAT_EQ(r.volume, 0.4f);
    EXPECT_FLOAT_EQ(r.pitch, 1.5f);
    EXPECT_TRUE(r.loop);
    EXPECT_FLOAT_EQ(r.offset, 0.25f);
    audio->clearPlayLog();
    EXPECT_TRUE(audio->playLog().empty());
}

TEST_F(AudioSourceTest, ChangingTheClipStopsTheSource) {
    auto first = clipOf("a", 1.0);
    AudioSource* s = sourceWith(first);
    s->play();
    s->setClip(first);  // the same clip: no change
    EXPECT_TRUE(s->isPlaying());
    s->setClip(clipOf("b", 1.0));
    EXPECT_FALSE(s->isPlaying());
    s->setClip(nullptr);
    s->play();  // nothing to play
    EXPECT_FALSE(s->isPlaying());
    // Only the first play() was logged; the one without a clip left no entry.
    EXPECT_EQ(audio->playLog().size(), 1u);
}

TEST_F(AudioSourceTest, DisablingStopsAndADisabledSourceRefusesToPlay) {
    AudioSource* s = sourceWith(clipOf("loop", 1.0));
    s->setLoop(true);
    s->play();
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());

    s->play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(log->count("cannot play while disabled"), 1);
    // The refused play() leaves a message in the log but no entry among the plays.
    EXPECT_EQ(audio->playLog().size(), 1u);

    s->setEnabled(true);  // no play by itself
    EXPECT_FALSE(s->isPlaying());
    s->play();
    // Deactivating the object stops the sound just as disabling the component does.
    s->gameObject()->setActive(false);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, AVoiceIsReleasedWhenItsSourceOrObjectGoes) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*kill)(AudioSource&);
    };
    const Case cases[] = {
        {"object destroyed at the end of the frame", [](AudioSource& s) { destroy(s.gameObject()); }},
        {"component destroyed at once", [](AudioSource& s) { destroyImmediate(&s); }},
        {"parent destroyed", [](AudioSource& s) { destroy(s.gameObject()->parent()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* parent = GameObject::create("parent");
        Weak<GameObject> parentHandle(parent);
        auto* s = GameObject::create("child", parent)->addComponent<AudioSource>();
        s->setClip(clipOf("long", 5.0));
        // A looping voice does not end by itself, so the count can fall only because the source
        // went away.
        s->setLoop(true);
        s->play();
        EXPECT_EQ(audio->voiceCount(), 1u);
        Weak<AudioSource> w(s);
        c.kill(*s);
        // destroy() is deferred to the end of the frame, so the voice count is checked after a
        // step in every case.
        step();
        EXPECT_FALSE(w);
        EXPECT_EQ(audio->voiceCount(), 0u);
        step(3);  // nothing left to advance
        // The first two cases leave the parent alive; in the third it is already gone and the
        // handle reads empty.
        if (GameObject* p = parentHandle.get()) destroyImmediate(p);
    }
}

TEST_F(AudioSourceTest, ManySourcesPlayAtOnceAndEachEndsOnItsOwnFrame) {
    // Lengths 5 ms past a frame boundary, so each end falls clearly on one frame.
    std::vector<AudioSource*> sources;
    // Source 0 lasts 0.055 s: it plays on frame 3 (0.050 s) and has ended on frame 4 (0.067 s).
    // Source 39 lasts 2.005 s and ends on frame 121, within the 130 frames stepped below.
    for (int i = 0; i < 40; ++i) {
        AudioSource* s = sourceWith(clipOf("s" + std::to_string(i), (i + 1) * 0.05 + 0.005), "s" + std::to_string(i));
        s->play();
        sources.push_back(s);
    }
    EXPECT_EQ(audio->voiceCount(), 40u);
    for (int f = 1; f <= 130; ++f) {
        step();
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(sources[i]->isPlaying(), f * kFrame < (i + 1) * 0.05 + 0.005) << "source " << i << " frame " << f;
    }
    for (AudioSource* s : sources) destroy(s->gameObject());
    step();
    EXPECT_EQ(audio->voiceCount(), 0u);
}

TEST_F(AudioSourceTest, SceneFilesSetTheFieldsAndNameClipsByResourcePath) {
    // The text below names its component type, so the audio components are registered before it is
    // instantiated.
    registerAudioComponents();
    auto t = Resources::templateFromText("Test/Speaker", R"({"object": {"name": "Speaker", "components": [
        {"type": "AudioSource", "fields": {"clip": "Audios/button_press", "loop": true, "volume": 3, "mute": true}}]}})",
                                         "speaker.json");
    ASSERT_TRUE(t);
    GameObject* g = instantiate(*t);
    ASSERT_TRUE(g);
    auto* s = g->getComponent<AudioSource>();
    ASSERT_TRUE(s && s->clip());
    EXPECT_EQ(s->clip()->name(), "button_press");
    EXPECT_TRUE(s->loop());
    EXPECT_TRUE(s->mute());
    // The file asks for 3; loading a field applies the same upper limit as setVolume().
    EXPECT_FLOAT_EQ(s->volume(), 1.0f);
    EXPECT_FALSE(s->isPlaying());  // never by itself

    nlohmann::json out;
    // Writing the field gives back the resource path it was loaded from, not the clip's shorter
    // name.
    AudioSource::staticType().findField("clip")->write(*s, out);
    EXPECT_EQ(out, "Audios/button_press");

    // A clip that does not exist fails the load, naming the key and the path.
    auto bad = Resources::templateFromText("Test/Bad", R"({"object": {"name": "Bad", "components": [
        {"type": "AudioSource", "fields": {"clip": "Audios/no_such_clip"}}]}})",
                                           "bad.json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(instantiate(*bad), nullptr);
    auto errors = log->texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("clip"), std::string::npos);
    EXPECT_NE(errors[0].find("Audios/no_such_clip"), std::string::npos);
}

// With no system to play on, play() leaves the source stopped at zero, and stepping and destroying
// it must still work.
TEST(AudioWithoutSystem, ASourceIsSilentAndHarmless) {
    Engine e;
    auto* s = GameObject::create("speaker")->addComponent<AudioSource>();
    s->setClip(clipOf("beep", 0.5));
    s->play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    e.step(3);
    destroy(s->gameObject());
    e.step();
}

}  // namespace
