#include <cstdlib>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/audio/backend.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace dt {
namespace {

bool envIs(const char* name, std::string_view value) {
    const char* v = std::getenv(name);
    return v && value == v;
}

}  // namespace

AudioSystem::AudioSystem(AudioConfig config) : core_(std::make_shared<audio_detail::Core>()) {
    bool wantDevice =
        config.output == AudioOutput::OpenAL ||
        (config.output == AudioOutput::Auto && !envIs("ALSOFT_DRIVERS", "null") && !envIs("SDL_AUDIODRIVER", "dummy"));
    if (wantDevice) {
        std::string err;
        core_->backend = audio_detail::makeOpenALBackend(err);
        if (!core_->backend) Log::warning("Audio: " + err + "; sound is off (null output)");
    }
    if (!core_->backend) core_->backend = audio_detail::makeNullBackend();
}

// Sources still alive hold the core weakly; they go silent once it is gone.
AudioSystem::~AudioSystem() = default;

AudioSystem* AudioSystem::current() { return Engine::exists() ? Engine::current().module<AudioSystem>() : nullptr; }

const char* AudioSystem::outputName() const { return core_->backend->name(); }
bool AudioSystem::isNullOutput() const { return std::string_view(outputName()) == "null"; }
size_t AudioSystem::voiceCount() const { return core_->backend->voiceCount(); }

const std::vector<PlayRecord>& AudioSystem::playLog() const { return core_->playLog; }
void AudioSystem::clearPlayLog() { core_->playLog.clear(); }

// The first stage of the frame: sounds started during this frame's game code begin at the
// position they were given, and the frame's game code sees positions as of this frame's time.
void AudioSystem::pollInput() { core_->backend->advance(Time::unscaledDeltaTime()); }

void AudioSystem::update() { core_->backend->maintain(); }

}  // namespace dt
