// The null output: plays nothing, but keeps each voice's state and position the way a device
// does, advanced by the frame time the engine hands over.
#include <cmath>
#include <unordered_map>

#include "engine/audio/backend.h"

namespace dt::audio_detail {
namespace {

// A voice that is not Stopped has a clip: play() refuses without one and setClip() stops the voice
// on a change. advance() relies on this when it dereferences clip. A Stopped voice has pos 0.
struct Voice {
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float pitch = 1;
    VoiceState state = VoiceState::Stopped;
    double pos = 0;
};

class NullBackend final : public Backend {
public:
    const char* name() const override { return "null"; }

    uint32_t createVoice() override {
        // Incrementing first makes the first id 1, which keeps 0 free to mean no voice.
        uint32_t id = ++lastId_;
        voices_.emplace(id, Voice{});
        return id;
    }
    void destroyVoice(uint32_t v) override { voices_.erase(v); }
    size_t voiceCount() const override { return voices_.size(); }

    void setClip(uint32_t v, const std::shared_ptr<AudioClip>& clip) override {
        // Passing the clip already held must leave state and position alone, since a source hands
        // its clip over again on every play.
        if (Voice* x = find(v); x && x->clip != clip) {
            x->clip = clip;
            x->state = VoiceState::Stopped;
            x->pos = 0;
        }
    }
    void setLoop(uint32_t v, bool loop) override {
        if (Voice* x = find(v)) x->loop = loop;
    }
    // Gain has no bearing on state or position, so it is not kept.
    void setGain(uint32_t, float) override {}
    void setPitch(uint32_t v, float pitch) override {
        if (Voice* x = find(v)) x->pitch = pitch;
    }

    void play(uint32_t v, double offset) override {
        Voice* x = find(v);
        if (!x || !x->clip) return;
        x->state = VoiceState::Playing;
        x->pos = offset;
    }
    void stop(uint32_t v) override {
        if (Voice* x = find(v)) {
            x->state = VoiceState::Stopped;
            x->pos = 0;
        }
    }
    void pause(uint32_t v) override {
        if (Voice* x = find(v); x && x->state == VoiceState::Playing) x->state = VoiceState::Paused;
    }
    // Only a paused voice resumes; a stopped one needs play().
    void resume(uint32_t v) override {
        if (Voice* x = find(v); x && x->state == VoiceState::Paused) x->state = VoiceState::Playing;
    }
    VoiceState state(uint32_t v) const override {
        const Voice* x = find(v);
        return x ? x->state : VoiceState::Stopped;
    }
    double position(uint32_t v) const override {
        const Voice* x = find(v);
        return x && x->state != VoiceState::Stopped ? x->pos : 0.0;
    }
    void seek(uint32_t v, double offset) override {
        if (Voice* x = find(v); x && x->state != VoiceState::Stopped) x->pos = offset;
    }

    // Moves the playing voices on by frame time times pitch. For a 2 s clip at 1.9 with pitch 1.5,
    // a 0.1 s frame gives 2.05: a looping voice continues at 0.05, any other stops at 0. Pitch 0
    // leaves the position where it is while the voice still counts as playing.
    void advance(double dt) override {
        for (auto& [id, x] : voices_) {
            if (x.state != VoiceState::Playing) continue;
            const double len = static_cast<double>(x.clip->frames()) / x.clip->sampleRate();
            x.pos += dt * x.pitch;
            if (x.pos < len) continue;
            if (x.loop) {
                // The remainder copes with a step that spans several loops: position 1.7 in a 0.5
                // s clip becomes 0.2, where subtracting the length once would leave 1.2.
                x.pos = std::fmod(x.pos, len);
            } else {
                x.state = VoiceState::Stopped;
                x.pos = 0;
            }
        }
    }

private:
    // Null for an unknown or destroyed id, which is how calls on such ids come to be ignored. The
    // pointer holds until that voice is erased; adding voices does not move it.
    Voice* find(uint32_t v) {
        auto it = voices_.find(v);
        return it == voices_.end() ? nullptr : &it->second;
    }
    const Voice* find(uint32_t v) const {
        auto it = voices_.find(v);
        return it == voices_.end() ? nullptr : &it->second;
    }

    uint32_t lastId_ = 0;
    std::unordered_map<uint32_t, Voice> voices_;
};

}  // namespace

std::unique_ptr<Backend> makeNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace dt::audio_detail
