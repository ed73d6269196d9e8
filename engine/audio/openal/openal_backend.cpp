// The OpenAL output: one AL source per voice, one AL buffer per clip in use.
//
// Sources are not spatialised (listener-relative at the origin): the game's sound is flat.
// A clip's buffer is made when a voice first takes the clip and freed once no voice holds it
// and the clip itself is gone (maintain()), so replaying a cached clip does not re-upload it.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <unordered_map>

#include "engine/audio/backend.h"
#include "engine/core/log.h"

namespace dt::audio_detail {
namespace {

// One entry per uploaded clip, keyed in buffers_ by the clip's raw address. The weak pointer lets
// the clip die while its entry remains, and users counts the voices whose source has this buffer
// attached.
struct Buffer {
    std::weak_ptr<AudioClip> clip;
    ALuint id = 0;
    int users = 0;
};

// The strong reference keeps the clip alive while a voice has it attached, so an entry in buffers_
// with users above zero never has an expired clip.
struct Voice {
    ALuint src = 0;
    std::shared_ptr<AudioClip> clip;
};

class OpenALBackend final : public Backend {
public:
    OpenALBackend(ALCdevice* dev, ALCcontext* ctx) : dev_(dev), ctx_(ctx) {}

    ~OpenALBackend() override {
        // AL calls act on the current context, so it is made current before the clean-up. Sources
        // go before buffers because AL refuses to delete a buffer still attached to a source, and
        // the context is released before it is destroyed.
        alcMakeContextCurrent(ctx_);
        for (auto& [id, v] : voices_) {
            alSourceStop(v.src);
            alSourcei(v.src, AL_BUFFER, 0);
            alDeleteSources(1, &v.src);
        }
        for (auto& [key, b] : buffers_) alDeleteBuffers(1, &b.id);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(ctx_);
        alcCloseDevice(dev_);
    }

    const char* name() const override { return "openal"; }

    uint32_t createVoice() override {
        // Clears any error left by an earlier call, so the check below sees only what alGenSources
        // reported.
        alGetError();
        ALuint src = 0;
        alGenSources(1, &src);
        if (alGetError() != AL_NO_ERROR || src == 0) {
            if (!sourceLimitLogged_) {
                Log::warning("Audio: OpenAL cannot make another source (" + std::to_string(voices_.size()) +
                             " in use); further sounds are silent");
                sourceLimitLogged_ = true;
            }
            return 0;
        }
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        // Incremented before use, so the first id is 1 and 0 stays free to mean that no voice was
        // made.
        uint32_t id = ++lastId_;
        voices_.emplace(id, Voice{src, nullptr});
        return id;
    }

    void destroyVoice(uint32_t v) override {
        auto it = voices_.find(v);
        if (it == voices_.end()) return;
        alSourceStop(it->second.src);
        alSourcei(it->second.src, AL_BUFFER, 0);
        alDeleteSources(1, &it->second.src);
        // Must come before the erase, which destroys the clip pointer read here. Only the count
        // drops; the AL buffer stays until maintain() or bufferFor() deletes it.
        dropUser(it->second.clip.get());
        voices_.erase(it);
    }

    size_t voiceCount() const override { return voices_.size(); }

    void setClip(uint32_t v, const std::shared_ptr<AudioClip>& clip) override {
        Voice* x = find(v);
        // Setting the clip already held changes nothing: playback goes on and the user count stays
        // as it was.
        if (!x || x->clip == clip) return;
        // AL rejects a change of AL_BUFFER on a playing or paused source, so the source is stopped
        // first.
        alSourceStop(x->src);
        alSourcei(x->src, AL_BUFFER, 0);
        dropUser(x->clip.get());
        // Cleared before the upload is tried. If bufferFor() fails, the voice is left without a
        // clip, play() does nothing, and setting the same clip again makes a new attempt.
        x->clip.reset();
        if (!clip) return;
        ALuint buf = bufferFor(clip);
        if (!buf) return;
        alSourcei(x->src, AL_BUFFER, static_cast<ALint>(buf));
        x->clip = clip;
    }
    void setLoop(uint32_t v, bool loop) override {
        if (Voice* x = find(v)) alSourcei(x->src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    void setGain(uint32_t v, float gain) override {
        if (Voice* x = find(v)) alSourcef(x->src, AL_GAIN, gain);
    }
    void setPitch(uint32_t v, float pitch) override {
        // AL rejects 0; the smallest step keeps the position practically still.
        if (Voice* x = find(v)) alSourcef(x->src, AL_PITCH, std::max(pitch, 1e-4f));
    }

    void play(uint32_t v, double offset) override {
        Voice* x = find(v);
        if (!x || !x->clip) return;
        // Rewinding returns the source to its initial state, where an offset is stored and applied
        // by the next play. Without it, playing a source that is already running would restart it
        // from the beginning.
        alSourceRewind(x->src);
        alSourcef(x->src, AL_SEC_OFFSET, static_cast<float>(offset));
        alSourcePlay(x->src);
    }
    void stop(uint32_t v) override {
        if (Voice* x = find(v)) alSourceStop(x->src);
    }
    void pause(uint32_t v) override {
        if (Voice* x = find(v); x && state(v) == VoiceState::Playing) alSourcePause(x->src);
    }
    void resume(uint32_t v) override {
        // The state check matters because alSourcePlay on a stopped or playing source would start
        // the sound from the beginning instead of continuing it.
        if (Voice* x = find(v); x && state(v) == VoiceState::Paused) alSourcePlay(x->src);
    }
    VoiceState state(uint32_t v) const override {
        const Voice* x = find(v);
        if (!x) return VoiceState::Stopped;
        // AL has a fourth state, initial, for a source never played or just rewound; it falls
        // through to Stopped below.
        ALint s = AL_STOPPED;
        alGetSourcei(x->src, AL_SOURCE_STATE, &s);
        if (s == AL_PLAYING) return VoiceState::Playing;
        if (s == AL_PAUSED) return VoiceState::Paused;
        return VoiceState::Stopped;
    }
    double position(uint32_t v) const override {
        const Voice* x = find(v);
        if (!x || state(v) == VoiceState::Stopped) return 0;
        ALfloat sec = 0;
        alGetSourcef(x->src, AL_SEC_OFFSET, &sec);
        return sec;
    }
    void seek(uint32_t v, double offset) override {
        if (Voice* x = find(v); x && state(v) != VoiceState::Stopped)
            alSourcef(x->src, AL_SEC_OFFSET, static_cast<float>(offset));
    }

    void maintain() override {
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            // Both conditions are needed: a live clip without users keeps its buffer for the next
            // play, and a buffer still attached cannot be deleted.
            if (it->second.users == 0 && it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.id);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    Voice* find(uint32_t v) {
        auto it = voices_.find(v);
        return it == voices_.end() ? nullptr : &it->second;
    }
    const Voice* find(uint32_t v) const {
        auto it = voices_.find(v);
        return it == voices_.end() ? nullptr : &it->second;
    }

    ALuint bufferFor(const std::shared_ptr<AudioClip>& clip) {
        auto it = buffers_.find(clip.get());
        // An entry outlives its clip until maintain() runs. Voices hold their clips strongly, so
        // an expired entry has no users and its buffer is attached to no source.
        if (it != buffers_.end() && it->second.clip.expired()) {
            // A freed clip's address came back for a new clip: the old buffer is stale.
            alDeleteBuffers(1, &it->second.id);
            buffers_.erase(it);
            it = buffers_.end();
        }
        if (it == buffers_.end()) {
            alGetError();
            ALuint id = 0;
            alGenBuffers(1, &id);
            // AL wants the size in bytes and the samples are interleaved: one second of 48000 Hz
            // stereo is 96000 samples, or 192000 bytes.
            const auto& s = clip->samples();
            alBufferData(id, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                         static_cast<ALsizei>(s.size() * sizeof(int16_t)), clip->sampleRate());
            // One check covers both calls above, since AL keeps the first error until it is read.
            // The id is still 0 if no buffer was generated.
            if (ALenum e = alGetError(); e != AL_NO_ERROR) {
                Log::warning("Audio: OpenAL cannot take the clip \"" + clip->name() + "\" (error " + std::to_string(e) +
                             "); it stays silent");
                if (id) alDeleteBuffers(1, &id);
                return 0;
            }
            it = buffers_.emplace(clip.get(), Buffer{clip, id, 0}).first;
        }
        // Counts the caller as a user for new and reused entries alike, so each successful call
        // must be matched by one dropUser().
        ++it->second.users;
        return it->second.id;
    }

    void dropUser(const AudioClip* clip) {
        if (!clip) return;
        auto it = buffers_.find(clip);
        if (it != buffers_.end() && it->second.users > 0) --it->second.users;
    }

    ALCdevice* dev_;
    ALCcontext* ctx_;
    uint32_t lastId_ = 0;
    bool sourceLimitLogged_ = false;
    std::unordered_map<uint32_t, Voice> voices_;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
};

}  // namespace

// On success the backend owns the device and context and closes both in its destructor. The
// context stays current on return, which the voice methods rely on, as they never set it
// themselves. On failure err is set and whatever was opened is closed again.
std::unique_ptr<Backend> makeOpenALBackend(std::string& err) {
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        err = "no OpenAL device could be opened";
        return nullptr;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        err = "the OpenAL device gave no context";
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        return nullptr;
    }
    alListener3f(AL_POSITION, 0, 0, 0);
    alListenerf(AL_GAIN, 1);
    return std::make_unique<OpenALBackend>(dev, ctx);
}

}  // namespace dt::audio_detail
