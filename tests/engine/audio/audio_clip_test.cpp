// Clip decoding, the clip cache, and the generated sound set.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/files.h"
#include "engine/core/resources.h"
#include "tests/support/engine_fixture.h"

using namespace dt;
namespace fs = std::filesystem;

namespace {

// Writes frames of a quiet sine with libsndfile; format e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16.
void writeSound(const fs::path& path, int format, int channels, int rate, int frames) {
    // Zeroed first, since libsndfile takes the rate, channels and format for a new file from this
    // struct.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed ASSERT leaves this helper, not the test that called it. With a null handle,
    // sf_strerror tells why the last open failed.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // Samples are interleaved, so the buffer holds frames times channels. Zero frames give an
    // empty buffer and a file with a header and no sound.
    std::vector<short> pcm(static_cast<size_t>(frames) * channels);
    // The sine runs over the samples, not the frames, so the two channels of a stereo file differ
    // slightly and a mix-up of channels would show. The peak of 8000 is about a quarter of full
    // scale.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<short>(8000 * std::sin(i * 0.05));
    // The writef form counts frames; the number of samples would read past the buffer when there
    // are several channels.
    sf_writef_short(f, pcm.data(), frames);
    sf_close(f);
}

// Binary mode and the string's own length keep the bytes as given, zeros included.
void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class AudioClipTest : public dt::test::EngineTest {};

TEST_F(AudioClipTest, AGeneratedClipLoadsByResourcePathAndIsShared) {
    auto clip = AudioClips::load("Audios/button_press");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "button_press");
    EXPECT_EQ(clip->source(), "Audios/button_press");
    EXPECT_EQ(clip->sampleRate(), 22050);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_GT(clip->length(), 0.05f);
    // Compares pointers: the second load must return the same clip, not an equal copy.
    EXPECT_EQ(AudioClips::load("Audios/button_press"), clip);

    // A resource that does not exist is no error of the decoder: null and silent.
    EXPECT_EQ(AudioClips::load("Audios/no_such_clip"), nullptr);
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(AudioClipTest, BadOrMissingFilesLogOneLineNamingTheFileAndYieldNull) {
    const fs::path dir = dt::test::freshDir("clips");
    // `make` puts the bad file in place. It is a plain function pointer, so the lambdas below
    // cannot capture anything.
    struct Case {
        const char* what;
        const char* file;
        void (*make)(const fs::path&);
    };
    // The truncated header gives its length, 16, because it contains zero bytes at which a string
    // built from the bare literal would end.
    const Case cases[] = {
        {"missing", "missing.wav", [](const fs::path&) {}},
        {"not a sound", "garbage.wav", [](const fs::path& p) { writeBytes(p, std::string(300, '\x7f')); }},
        {"empty", "empty.ogg", [](const fs::path& p) { writeBytes(p, ""); }},
        {"truncated header", "cut.wav",
         [](const fs::path& p) { writeBytes(p, std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16)); }},
        {"no frames", "silent.wav",
         [](const fs::path& p) { writeSound(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 0); }},
        {"four channels", "quad.wav",
         [](const fs::path& p) { writeSound(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, 22050, 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = dir / c.file;
        c.make(p);
        log->clear();
        EXPECT_EQ(AudioClips::loadFile(p), nullptr);
        ASSERT_EQ(log->entries().size(), 1u);
        EXPECT_NE(log->entries()[0].text.find(p.string()), std::string::npos) << log->entries()[0].text;

        // The same bytes decoded from memory fail alike, naming the origin given.
        log->clear();
        // The missing file has no bytes, so value_or hands the decoder an empty string, which must
        // fail like the empty file does.
        EXPECT_EQ(AudioClip::loadMemory("x", Files::readText(p).value_or(""), "bytes of test"), nullptr);
        ASSERT_EQ(log->entries().size(), 1u);
        EXPECT_NE(log->entries()[0].text.find("bytes of test"), std::string::npos) << log->entries()[0].text;
    }

    // Failures are not cached: a mended file loads.
    writeSound(dir / "garbage.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800);
    // This path failed to load in the loop above. 800 frames at 8000 a second are 0.1 s.
    auto clip = AudioClips::loadFile(dir / "garbage.wav");
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->length(), 0.1f);
}

TEST_F(AudioClipTest, UnloadUnusedFreesExactlyTheClipsNobodyHolds) {
    const fs::path dir = dt::test::freshDir("cache");
    writeSound(dir / "kept.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 80);
    writeSound(dir / "dropped.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 80);
    // Clears out clips left by earlier tests that nobody holds. Otherwise the second unload would
    // free them too and the count would not end at before + 1.
    AudioClips::unloadUnused();
    const size_t before = AudioClips::cached();

    auto kept = AudioClips::loadFile(dir / "kept.wav");
    // The shared pointer returned here is a temporary; once it is gone the weak one does not keep
    // the clip alive, so the cache is its sole owner.
    std::weak_ptr<AudioClip> dropped = AudioClips::loadFile(dir / "dropped.wav");
    ASSERT_TRUE(kept);
    ASSERT_FALSE(dropped.expired());  // the cache holds it
    EXPECT_EQ(AudioClips::cached(), before + 2);

    AudioClips::unloadUnused();
    EXPECT_TRUE(dropped.expired());
    EXPECT_EQ(AudioClips::cached(), before + 1);
    // The same pointer again: the clip in use stayed in the cache and was not decoded anew.
    EXPECT_EQ(AudioClips::loadFile(dir / "kept.wav"), kept);
}

// Bytes held in memory decode to the same samples as their file, for both formats, and the
// clip takes the name given.
TEST_F(AudioClipTest, BytesInMemoryDecodeLikeTheirFile) {
    const fs::path dir = dt::test::freshDir("memory");
    const std::pair<const char*, int> formats[] = {
        {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const auto& [file, format] : formats) {
        SCOPED_TRACE(file);
        // The OGG file gets two channels and the WAV one, so both layouts are decoded. 4410 frames
        // at 22050 are 0.2 s.
        writeSound(dir / file, format, format & SF_FORMAT_OGG ? 2 : 1, 22050, 4410);
        // Goes to AudioClip directly rather than through the cache in AudioClips, so the file is
        // really decoded here.
        auto fromFile = AudioClip::loadFile(dir / file);
        auto bytes = Files::readText(dir / file);
        ASSERT_TRUE(fromFile && bytes);
        auto fromMemory = AudioClip::loadMemory("Hum/Low", *bytes, "test bytes");
        ASSERT_TRUE(fromMemory);
        EXPECT_EQ(fromMemory->name(), "Hum/Low");
        EXPECT_EQ(fromMemory->sampleRate(), fromFile->sampleRate());
        EXPECT_EQ(fromMemory->channels(), fromFile->channels());
        // Vorbis is lossy, so the samples are compared between the two decodes and not with the
        // sine that was written.
        EXPECT_EQ(fromMemory->samples(), fromFile->samples());
    }
}

TEST_F(AudioClipTest, StereoOggIsFoundByResourcePathAndDecoded) {
    const fs::path root = dt::test::freshDir("assets");
    fs::create_directories(root / "Resources/Audios");
    writeSound(root / "Resources/Audios/stereo_test.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 22050);
    // The roots are static. They are put back straight after the load, before an ASSERT can leave
    // the test with the temporary root still in front.
    const auto roots = Assets::roots();
    Assets::addRootFront(root);
    auto clip = AudioClips::load("Audios/stereo_test");
    Assets::setRoots(roots);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->sampleRate(), 44100);
    EXPECT_NEAR(clip->length(), 0.5f, 0.01f);
    // A frame holds one sample for each channel, so a stereo clip has twice as many samples as
    // frames.
    EXPECT_EQ(clip->samples().size(), clip->frames() * 2);
}

// Every clip of the list is in the build's assets, has the listed length, and has clean ends:
// one-shots start and stop at zero; loops begin on an upward zero crossing and step across the
// loop point no more than the samples beside it do (a click is a step far larger than its
// neighbours).
TEST_F(AudioClipTest, EveryListedClipWasGeneratedAndLoopsWithoutAClick) {
    auto text = Files::readText(DT_CLIP_LIST);
    ASSERT_TRUE(text);
    const auto list = nlohmann::json::parse(*text);
    ASSERT_GT(list["clips"].size(), 40u);
    for (const auto& def : list["clips"]) {
        const std::string name = def["name"];
        SCOPED_TRACE(name);
        const fs::path file = fs::path(DT_BUILD_ASSETS) / "Resources/Audios" / (name + ".wav");
        // An ASSERT inside the loop ends the whole test at the first clip that is missing; the
        // EXPECTs below let the remaining clips be checked.
        ASSERT_TRUE(fs::exists(file));
        auto clip = AudioClip::loadFile(file);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->sampleRate(), 22050);
        // The tolerance is the length of one frame, so a duration that is not a whole number of
        // frames may be rounded either way.
        EXPECT_NEAR(clip->length(), def["duration"].get<double>(), 1.0 / 22050);

        const auto& s = clip->samples();
        int peak = 0;
        for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 3000) << "audible";
        if (def["loop"].get<bool>()) {
            const size_t n = s.size();
            // The last sample at or below zero and the first at or above it make the upward
            // crossing at the loop point.
            EXPECT_LE(s[n - 1], 0);
            EXPECT_GE(s[0], 0);
            // Takes the larger of the steps just inside the two ends, which needs at least two
            // samples. With steps of 300 and 200 the jump from end to start may be 2 * 300 + 64 =
            // 664; the 64 leaves room where the ends are nearly flat.
            const int beside = std::max(std::abs(s[1] - s[0]), std::abs(s[n - 1] - s[n - 2]));
            EXPECT_LE(std::abs(s[0] - s[n - 1]), 2 * beside + 64);
        } else {
            EXPECT_EQ(s.front(), 0);
            EXPECT_EQ(s.back(), 0);
        }
    }
}

}  // namespace
