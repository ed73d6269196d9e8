/*
 * Turns encoded sound, from a file or from a byte string, into clips of interleaved 16-bit samples
 * through libsndfile. Both loaders open a handle and give it to decode(), which checks the header,
 * reads the samples and closes the handle; the clip is then built from the result. A byte string
 * is read through callbacks that share one MemoryFile as their cursor. Open and decode failures
 * are logged by fail() and give a null clip.
 */
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace dt {
namespace {

// Longest clip we decode: a header claiming more is treated as bad data, not as a request for
// gigabytes of memory. 20 minutes at 48 kHz.
constexpr sf_count_t kMaxFrames = sf_count_t{48000} * 60 * 20;

void fail(const std::string& what, const std::string& why) {
    Log::warning("AudioClip: cannot load " + what + ": " + why);
}

// The bytes of one encoded file, read by the decoder through its virtual I/O.
struct MemoryFile {
    // Not owned: the string must stay alive and unchanged until the handle is closed, which
    // loadMemory() ensures by decoding before it returns.
    const std::string* bytes;
    sf_count_t at = 0;
};

sf_count_t memLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size()); }

sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes->size());
    sf_count_t to = offset;
    if (whence == SEEK_CUR)
        to = m->at + offset;
    else if (whence == SEEK_END)
        to = size + offset;
    // A refused seek leaves the cursor alone; landing exactly on the end is allowed. With 100
    // bytes, SEEK_END with -10 gives 90, and SEEK_CUR with 20 from there would be 110, so -1 is
    // returned.
    if (to < 0 || to > size) return -1;
    m->at = to;
    return m->at;
}

sf_count_t memRead(void* out, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes->size());
    // Reads near the end come up short: with 100 bytes and the cursor at 96, a request for 8
    // copies 4, and the next one returns 0.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - m->at));
    if (n > 0) std::memcpy(out, m->bytes->data() + m->at, static_cast<size_t>(n));
    m->at += n;
    return n;
}

sf_count_t memWrite(const void*, sf_count_t, void*) { return 0; }  // read only

sf_count_t memTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

struct Decoded {
    int rate = 0;
    int channels = 1;
    std::vector<int16_t> samples;
};

// Decodes an opened file, closing it. `what` names the source in the failure line.
std::optional<Decoded> decode(SNDFILE* sf, const SF_INFO& info, const std::string& what) {
    // Closes the handle on every return path, and only after the return value is built, so the
    // sf_strerror(sf) text below is still read from an open handle.
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{sf};

    if (info.channels != 1 && info.channels != 2) {
        fail(what, std::to_string(info.channels) + " channels (mono or stereo only)");
        return std::nullopt;
    }
    if (info.samplerate <= 0 || info.samplerate > 384000) {
        fail(what, "bad sample rate " + std::to_string(info.samplerate));
        return std::nullopt;
    }
    if (info.frames <= 0) {
        fail(what, "no audio data");
        return std::nullopt;
    }
    // Checked before the allocation below, which it bounds: 57,600,000 frames of stereo at 2 bytes
    // a sample is 230,400,000 bytes.
    if (info.frames > kMaxFrames) {
        fail(what, "longer than 20 minutes");
        return std::nullopt;
    }

    std::vector<int16_t> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_count_t got = sf_readf_short(sf, samples.data(), info.frames);
    if (got <= 0) {
        fail(what, std::string("no decodable audio data (") + sf_strerror(sf) + ")");
        return std::nullopt;
    }
    // The header may promise more than could be decoded. If it claims 1000 stereo frames and 800
    // arrive, the vector shrinks from 2000 samples to 1600, dropping the silent tail.
    samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));

    return Decoded{info.samplerate, info.channels, std::move(samples)};
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) {
        // No handle exists after a failed open, so the reason is asked for with a null one.
        fail(file.string(), sf_strerror(nullptr));
        return nullptr;
    }
    auto d = decode(sf, info, file.string());
    if (!d) return nullptr;
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->name_ = file.stem().string();
    clip->source_ = file.string();
    clip->rate_ = d->rate;
    clip->channels_ = d->channels;
    clip->samples_ = std::move(d->samples);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::loadMemory(std::string name, const std::string& bytes, const std::string& what) {
    MemoryFile mem{&bytes};
    // The callbacks are matched by position, so they must keep libsndfile's order: length, seek,
    // read, write, tell.
    SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!sf) {
        fail(what, sf_strerror(nullptr));
        return nullptr;
    }
    auto d = decode(sf, info, what);
    if (!d) return nullptr;
    return create(std::move(name), d->rate, d->channels, std::move(d->samples));
}

}  // namespace dt
