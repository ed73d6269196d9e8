/*
 * Builds clips from samples and keeps the process-wide map of decoded ones. A load by resource
 * path is first resolved to a file and then goes through the load by file, so both routes share
 * one entry per normalized path. The map holds strong references, so a clip stays in memory until
 * unloadUnused() runs while the map is its last owner.
 */
#include <cassert>
#include <map>
#include <system_error>

#include "engine/audio/audio.h"
#include "engine/core/resources.h"

namespace dt {
namespace {

std::map<std::string, std::shared_ptr<AudioClip>>& cache() {
    static std::map<std::string, std::shared_ptr<AudioClip>> c;
    return c;
}

// Spellings of one path share a key: "a/../b.wav" and "b.wav" both give b.wav under the working
// directory. The folding is purely lexical, so a symlink and its target stay separate entries.
std::string cacheKey(const std::filesystem::path& file) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(file, ec);
    return (ec ? file : abs).lexically_normal().string();
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::create(std::string name, int sampleRate, int channels,
                                             std::vector<int16_t> samples) {
    // The channel test comes first, so the remainder never divides by zero. Five samples in 2
    // channels leave 5 % 2 = 1 and are refused.
    const bool ok = (channels == 1 || channels == 2) && sampleRate > 0 && !samples.empty() &&
                    samples.size() % static_cast<size_t>(channels) == 0;
    assert(ok && "AudioClip::create: 1 or 2 channels, a positive rate and whole frames");
    if (!ok) return nullptr;
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->name_ = std::move(name);
    clip->rate_ = sampleRate;
    clip->channels_ = channels;
    clip->samples_ = std::move(samples);
    return clip;
}

std::shared_ptr<AudioClip> AudioClips::load(const std::string& resourcePath) {
    auto file = Resources::findResource(resourcePath, {".wav", ".ogg"});
    if (!file) return nullptr;
    auto clip = loadFile(*file);
    // The first resource path a file is reached by names it in scene dumps.
    if (clip && clip->source_ == file->string()) clip->source_ = resourcePath;
    return clip;
}

std::shared_ptr<AudioClip> AudioClips::loadFile(const std::filesystem::path& file) {
    std::string key = cacheKey(file);
    auto& c = cache();
    if (auto it = c.find(key); it != c.end()) return it->second;
    auto clip = AudioClip::loadFile(file);
    if (clip) c.emplace(std::move(key), clip);
    return clip;
}

void AudioClips::unloadUnused() {
    auto& c = cache();
    for (auto it = c.begin(); it != c.end();) {
        // A count of 1 is the map's own reference.
        if (it->second.use_count() == 1)
            it = c.erase(it);
        else
            ++it;
    }
}

size_t AudioClips::cached() { return cache().size(); }

}  // namespace dt
