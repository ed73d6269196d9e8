// Audio: decoded clips, the audio module that owns the output, and the audio source component.
//
// Clips are immutable decoded PCM shared by std::shared_ptr; AudioClips caches them by file so
// a clip named by many sources is decoded once, and unloadUnused() frees what only the cache
// still holds. AudioSystem is the engine module behind every AudioSource: it owns the output
// (an OpenAL device, or a null output that plays nothing but keeps each voice's time exactly as
// a device would under the engine's clock). AudioSource is the per-object player.
//
// Units: seconds for lengths and play positions, volume 0..1 (linear gain), pitch as playback
// rate (1 = unchanged, 2 = one octave up and twice as fast). Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/type_builder.h"

namespace dt {

namespace audio_detail {
struct Core;
}

// Decoded 16-bit PCM, mono or stereo, interleaved.
class AudioClip {
public:
    // Decodes a WAV or OGG file; uncached. A missing or bad file logs one line naming the file
    // and yields null.
    static std::shared_ptr<AudioClip> loadFile(const std::filesystem::path& file);
    // Decodes the bytes of a WAV or OGG file held in memory (nothing touches the disk); uncached.
    // `what` names the bytes' origin in the one line a bad file logs; it then yields null.
    static std::shared_ptr<AudioClip> loadMemory(std::string name, const std::string& bytes, const std::string& what);
    // A clip from samples already in memory (channels 1 or 2, samples interleaved, at least one
    // frame). Null when the arguments cannot describe a clip (programmer error, asserted).
    static std::shared_ptr<AudioClip> create(std::string name, int sampleRate, int channels,
                                             std::vector<int16_t> samples);

    // The file stem ("button_press"), or the name given to create().
    const std::string& name() const { return name_; }
    // The resource path it was loaded by ("Audios/button_press"), else the file path, else "".
    const std::string& source() const { return source_; }
    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    size_t frames() const { return samples_.size() / static_cast<size_t>(channels_); }
    // Seconds.
    float length() const { return static_cast<float>(static_cast<double>(frames()) / rate_); }
    const std::vector<int16_t>& samples() const { return samples_; }

private:
    friend class AudioClips;
    AudioClip() = default;
    std::string name_;
    std::string source_;
    int rate_ = 0;
    int channels_ = 1;
    std::vector<int16_t> samples_;
};

// Process-wide clip cache, keyed by the file a clip was decoded from.
class AudioClips {
public:
    // The clip at Resources/<path>.wav or .ogg in the asset roots (e.g. "Audios/button_press").
    // Null when no such file exists (silent: the caller names what it was looking for) or when
    // the file is bad (logged by the decoder).
    static std::shared_ptr<AudioClip> load(const std::string& resourcePath);
    // The clip decoded from this file, from the cache when it is there. A bad or missing file
    // logs one line and yields null; failures are not cached, so a mended file loads later.
    static std::shared_ptr<AudioClip> loadFile(const std::filesystem::path& file);
    // Frees every cached clip that nothing outside the cache holds.
    static void unloadUnused();
    static size_t cached();
};

// One play started by an AudioSource, as recorded for tests.
struct PlayRecord {
    std::string clip;    // clip name
    std::string object;  // name of the source's object
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    float offset = 0;  // start position in seconds
};

enum class AudioOutput {
    Auto,    // null when ALSOFT_DRIVERS=null or SDL_AUDIODRIVER=dummy, else OpenAL
    Null,    // headless: no device is opened
    OpenAL,  // a device, whatever the environment says
};

struct AudioConfig {
    AudioOutput output = AudioOutput::Auto;
};

// The engine module that owns the audio output. Add one per Engine:
//   engine.addModule(std::make_unique<dt::AudioSystem>());
// When no OpenAL device opens, the null output is used instead (logged once). On the null
// output every playing voice advances by the engine's unscaled frame time times its pitch, at
// the first stage of each frame, so playing state, loops and clip ends follow the engine clock.
class AudioSystem : public EngineModule {
public:
    explicit AudioSystem(AudioConfig config = {});
    ~AudioSystem() override;

    // The current engine's audio module, or nullptr.
    static AudioSystem* current();

    // "openal" or "null".
    const char* outputName() const;
    bool isNullOutput() const;
    // Voices held by sources (each playing or playable source holds one).
    size_t voiceCount() const;

    // Test hook: every play started since the last clear, in order.
    const std::vector<PlayRecord>& playLog() const;
    void clearPlayLog();

    void pollInput() override;
    void update() override;

private:
    friend class AudioSource;
    std::shared_ptr<audio_detail::Core> core_;
};

// Plays one clip at a time on its object. A source does not start by itself: set its clip and
// settings, then play(). Disabling the component (or deactivating its object) stops it; destroying
// it releases its voice. Without an AudioSystem in the engine a source stays silent and never
// reports playing.
class AudioSource : public Component {
    DT_COMPONENT(AudioSource, Component)
public:
    AudioSource() = default;
    ~AudioSource() override;

    // Scene-file fields: "clip" (resource path), "loop", "volume", "pitch", "mute".
    static void describe(TypeBuilder<AudioSource>& b);

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A different clip stops the source and rewinds it.
    void setClip(std::shared_ptr<AudioClip> clip);
    bool loop() const { return loop_; }
    void setLoop(bool on);
    // Clamped to [0, 1].
    float volume() const { return volume_; }
    void setVolume(float v);
    // Clamped to >= 0; 0 holds the play position still.
    float pitch() const { return pitch_; }
    void setPitch(float p);
    // Silences the source; volume() keeps its value.
    bool mute() const { return mute_; }
    void setMute(bool on);

    // Play position in seconds. While stopped, setTime sets where the next play() starts
    // (clamped into the clip); while playing or paused it seeks.
    float time() const;
    void setTime(float seconds);

    // Starts the clip from the start position (0 unless setTime said otherwise); a playing or
    // paused source restarts from there. Refused (logged) while the component is disabled or
    // its object inactive; nothing happens without a clip.
    void play();
    // Stops and rewinds to 0.
    void stop();
    // Holds the position; unPause() continues from it. Only a playing source pauses.
    void pause();
    void unPause();
    bool isPlaying() const;
    bool isPaused() const;

protected:
    void awake() override;
    void onDisable() override;
    void onDestroy() override;

private:
    audio_detail::Core* core() const;  // the live core this source's voice belongs to, or null
    bool ensureVoice();
    void pushSettings();
    void releaseVoice();
    float clampTime(float t) const;

    std::shared_ptr<AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1;
    float pitch_ = 1;
    bool mute_ = false;
    float cue_ = 0;  // start position of the next play()
    std::weak_ptr<audio_detail::Core> voiceCore_;
    uint32_t voice_ = 0;
};

// Makes AudioSource known to scene files.
void registerAudioComponents();

// Scene-file form of a clip field: its resource path ("Audios/button_press"), or null for none.
// A path that names no clip fails the load.
template <> struct FieldCodec<std::shared_ptr<AudioClip>> {
    static bool read(const json& j, std::shared_ptr<AudioClip>& v, LoadContext& ctx, std::string& err);
    static void write(const std::shared_ptr<AudioClip>& v, json& out);
};

}  // namespace dt
