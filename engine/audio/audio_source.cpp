/*
 * Keeps a source's settings and start position in its own fields and mirrors them to a backend
 * voice. The first successful play() creates that voice and pushes the settings to it; from then
 * on the setters store a value and forward it when core() finds the voice. While the voice plays
 * or is paused, its position lives in the backend; otherwise cue_ holds where the next play()
 * begins. Once the audio system is gone, core() gives null and the source acts as stopped.
 */
#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/backend.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace dt {
namespace {

constexpr float kMaxPitch = 16.0f;

float clampVolume(float v) { return v >= 0 ? std::min(v, 1.0f) : 0.0f; }  // NaN -> 0
// Pitch has an upper bound too: 20 becomes 16, while -1 and NaN fail the comparison and become 0.
float clampPitch(float p) { return p >= 0 ? std::min(p, kMaxPitch) : 0.0f; }

}  // namespace

DT_DEFINE_COMPONENT(AudioSource)

void AudioSource::describe(TypeBuilder<AudioSource>& b) {
    b.field("clip", &AudioSource::clip_)
        .field("loop", &AudioSource::loop_)
        .field("volume", &AudioSource::volume_)
        .field("pitch", &AudioSource::pitch_)
        .field("mute", &AudioSource::mute_);
}

void registerAudioComponents() { ComponentRegistry::add(AudioSource::staticType()); }

AudioSource::~AudioSource() { releaseVoice(); }

void AudioSource::awake() {
    // Scene files set the fields directly.
    volume_ = clampVolume(volume_);
    pitch_ = clampPitch(pitch_);
}

// Goes through stop(), so a start position set earlier with setTime() is dropped as well.
void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { releaseVoice(); }

// Also null for a source that has not played yet, since voice_ is 0 until ensureVoice() makes one.
// Callers must not store the pointer: the reference taken here ends on return.
audio_detail::Core* AudioSource::core() const {
    if (!voice_) return nullptr;
    auto c = voiceCore_.lock();
    return c.get();  // the system holds the core; valid for this call
}

bool AudioSource::ensureVoice() {
    AudioSystem* sys = AudioSystem::current();
    if (!sys) return false;
    auto held = voiceCore_.lock();
    if (held != sys->core_) {
        // A voice of another (earlier) system means nothing here.
        if (held && voice_) held->backend->destroyVoice(voice_);
        voice_ = 0;
        voiceCore_ = sys->core_;
    }
    // Settings changed before the voice existed never reached the backend, so a new voice gets
    // them all at once. Both voice_ and voiceCore_ must be set by then, or core() inside
    // pushSettings() returns null.
    if (!voice_) {
        voice_ = sys->core_->backend->createVoice();
        if (!voice_) return false;
        pushSettings();
    }
    return true;
}

void AudioSource::pushSettings() {
    audio_detail::Core* c = core();
    if (!c) return;
    c->backend->setClip(voice_, clip_);
    c->backend->setLoop(voice_, loop_);
    c->backend->setGain(voice_, mute_ ? 0.0f : volume_);
    c->backend->setPitch(voice_, pitch_);
}

// Runs from onDestroy() and again from the destructor; clearing the id makes the second call
// harmless.
void AudioSource::releaseVoice() {
    if (auto c = voiceCore_.lock(); c && voice_) c->backend->destroyVoice(voice_);
    voice_ = 0;
    voiceCore_.reset();
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    clip_ = std::move(clip);
    // The start position belonged to the old clip.
    cue_ = 0;
    if (audio_detail::Core* c = core()) c->backend->setClip(voice_, clip_);
}

void AudioSource::setLoop(bool on) {
    loop_ = on;
    if (audio_detail::Core* c = core()) c->backend->setLoop(voice_, loop_);
}

void AudioSource::setVolume(float v) {
    volume_ = clampVolume(v);
    if (audio_detail::Core* c = core()) c->backend->setGain(voice_, mute_ ? 0.0f : volume_);
}

void AudioSource::setPitch(float p) {
    pitch_ = clampPitch(p);
    if (audio_detail::Core* c = core()) c->backend->setPitch(voice_, pitch_);
}

// Mutes by sending gain 0 and leaves volume_ alone, so a setVolume() made while muted takes effect
// on unmuting.
void AudioSource::setMute(bool on) {
    mute_ = on;
    if (audio_detail::Core* c = core()) c->backend->setGain(voice_, mute_ ? 0.0f : volume_);
}

// With 44100 frames at 44100 Hz the limit is 44099/44100, just under 1 s, so 5 becomes about
// 0.99998. Without a clip there is no upper limit to apply.
float AudioSource::clampTime(float t) const {
    if (!(t > 0)) return 0;  // NaN too
    if (!clip_) return t;
    // The last frame is the furthest a play can start from.
    const float last = static_cast<float>(static_cast<double>(clip_->frames() - 1) / clip_->sampleRate());
    return std::min(t, last);
}

// A clip that ran to its end has a stopped voice, so this falls back to cue_, which play() reset
// to 0.
float AudioSource::time() const {
    if (audio_detail::Core* c = core(); c && c->backend->state(voice_) != audio_detail::VoiceState::Stopped)
        return static_cast<float>(c->backend->position(voice_));
    return clampTime(cue_);
}

void AudioSource::setTime(float seconds) {
    float t = clampTime(seconds);
    if (audio_detail::Core* c = core(); c && c->backend->state(voice_) != audio_detail::VoiceState::Stopped) {
        c->backend->seek(voice_, t);
        return;
    }
    cue_ = t;
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        Log::warning("AudioSource on \"" + name() + "\": cannot play while disabled or inactive");
        return;
    }
    // The clip is tested first, so a source without one never creates a voice.
    if (!clip_ || !ensureVoice()) return;
    audio_detail::Core* c = core();
    const float offset = clampTime(cue_);
    // The start position serves one play: after setTime(2) on a longer clip, the first play()
    // starts at 2 and the next at 0.
    cue_ = 0;
    // Scene fields write clip_ without setClip(), so the voice may still hold another clip. When
    // it already holds this one, nothing changes.
    c->backend->setClip(voice_, clip_);
    c->backend->play(voice_, offset);
    c->playLog.push_back(PlayRecord{clip_->name(), name(), volume_, pitch_, loop_, offset});
}

void AudioSource::stop() {
    cue_ = 0;
    if (audio_detail::Core* c = core()) c->backend->stop(voice_);
}

void AudioSource::pause() {
    if (audio_detail::Core* c = core()) c->backend->pause(voice_);
}

void AudioSource::unPause() {
    if (audio_detail::Core* c = core()) c->backend->resume(voice_);
}

// Asks the backend each time, because a clip reaching its end stops the voice without notifying
// the source.
bool AudioSource::isPlaying() const {
    audio_detail::Core* c = core();
    return c && c->backend->state(voice_) == audio_detail::VoiceState::Playing;
}

bool AudioSource::isPaused() const {
    audio_detail::Core* c = core();
    return c && c->backend->state(voice_) == audio_detail::VoiceState::Paused;
}

// --- Scene-file form of clip fields -------------------------------------------------------------

bool FieldCodec<std::shared_ptr<AudioClip>>::read(const json& j, std::shared_ptr<AudioClip>& v, LoadContext&,
                                                  std::string& err) {
    // Null and the empty string both clear the field and succeed. On failure err is set and v
    // keeps its previous clip.
    if (j.is_null()) {
        v.reset();
        return true;
    }
    if (!j.is_string()) {
        err = "expected an audio clip path string";
        return false;
    }
    const std::string path = j.get<std::string>();
    if (path.empty()) {
        v.reset();
        return true;
    }
    auto clip = AudioClips::load(path);
    if (!clip) {
        err = "no audio clip \"" + path + "\" (Resources/" + path + ".wav or .ogg)";
        return false;
    }
    v = std::move(clip);
    return true;
}

void FieldCodec<std::shared_ptr<AudioClip>>::write(const std::shared_ptr<AudioClip>& v, json& out) {
    out = v ? json(v->source()) : json();
}

}  // namespace dt
