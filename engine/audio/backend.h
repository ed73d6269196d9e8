// The output behind AudioSystem: voices that play one clip each. Internal to engine/audio.
//
// A voice id is 0 for "none"; ids are never reused within one backend. Every call on an id
// that is not (or no longer) a voice of this backend is ignored. Positions are seconds into
// the clip.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace dt::audio_detail {

enum class VoiceState { Stopped, Playing, Paused };

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;

    // A new, stopped voice without a clip; 0 when the output cannot make one (logged).
    virtual uint32_t createVoice() = 0;
    virtual void destroyVoice(uint32_t v) = 0;
    virtual size_t voiceCount() const = 0;

    // Stops the voice when the clip differs from the one it holds. The voice keeps the clip
    // alive while it holds it.
    virtual void setClip(uint32_t v, const std::shared_ptr<AudioClip>& clip) = 0;
    virtual void setLoop(uint32_t v, bool loop) = 0;
    virtual void setGain(uint32_t v, float gain) = 0;
    virtual void setPitch(uint32_t v, float pitch) = 0;

    // (Re)starts from offset (inside the clip). Nothing happens without a clip.
    virtual void play(uint32_t v, double offset) = 0;
    virtual void stop(uint32_t v) = 0;
    virtual void pause(uint32_t v) = 0;
    virtual void resume(uint32_t v) = 0;
    virtual VoiceState state(uint32_t v) const = 0;
    // Meaningful while playing or paused; 0 when stopped.
    virtual double position(uint32_t v) const = 0;
    virtual void seek(uint32_t v, double offset) = 0;

    // Once a frame, at its first stage, with the unscaled frame time.
    virtual void advance(double /*dt*/) {}
    // Once a frame, after the game's update: housekeeping (freeing device buffers).
    virtual void maintain() {}
};

// Never fails.
std::unique_ptr<Backend> makeNullBackend();
// Null with err set when no device or context can be opened.
std::unique_ptr<Backend> makeOpenALBackend(std::string& err);

// Shared by the AudioSystem and its sources; sources hold it weakly so that a source outliving
// its system (or a system of an earlier Engine) is silent instead of dangling.
struct Core {
    std::unique_ptr<Backend> backend;
    std::vector<PlayRecord> playLog;
};

}  // namespace dt::audio_detail
