// dt_soundgen <clips.json> <output folder>
//
// Synthesises every clip listed in clips.json as a 16-bit mono WAV named <name>.wav. The output
// is a pure function of the list: no clock, no global random state (each layer draws from its
// own generator seeded by the clip name and layer index).
//
// A clip is the sum of its layers, normalised to its peak gain. One-shots end on an exact zero.
// Looping clips are mixed circularly (a tail running past the end continues at the start), their
// steady layers are tuned to whole cycles of the loop, and the result is rotated to start on an
// upward zero crossing, so the loop point has neither a step nor a gap.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Fail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// splitmix64: small, fast, identical on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double range(double a, double b) { return a + (b - a) * uniform(); }

private:
    uint64_t s_;
};

uint64_t fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

double num(const json& j, const char* key, double def) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_number()) throw Fail(std::string("\"") + key + "\" must be a number");
    return it->get<double>();
}

bool flag(const json& j, const char* key, bool def) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_boolean()) throw Fail(std::string("\"") + key + "\" must be true or false");
    return it->get<bool>();
}

std::string str(const json& j, const char* key, const std::string& def) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_string()) throw Fail(std::string("\"") + key + "\" must be a string");
    return it->get<std::string>();
}

// "C4" = middle C, "A4" = 440 Hz, sharps '#', flats 'b'.
double noteFreq(const std::string& n) {
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (n.size() < 2 || n[0] < 'A' || n[0] > 'G') throw Fail("bad note \"" + n + "\"");
    int semi = base[n[0] - 'A'];
    size_t i = 1;
    if (n[i] == '#') {
        ++semi;
        ++i;
    } else if (n[i] == 'b') {
        --semi;
        ++i;
    }
    if (i >= n.size()) throw Fail("bad note \"" + n + "\"");
    int octave = std::stoi(n.substr(i));
    int midi = 12 * (octave + 1) + semi;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Partials of a timbre: frequency ratio and amplitude. Upper partials may decay faster.
struct Partial {
    double ratio, amp;
};

std::vector<Partial> timbre(const std::string& wave) {
    if (wave == "sine") return {{1, 1}};
    if (wave == "soft") return {{1, 1}, {2, 0.25}, {3, 0.08}};
    if (wave == "triangle") return {{1, 1}, {3, -1.0 / 9}, {5, 1.0 / 25}, {7, -1.0 / 49}};
    if (wave == "bright") return {{1, 1}, {3, 1.0 / 3}, {5, 1.0 / 5}, {7, 1.0 / 7}, {9, 1.0 / 9}};
    if (wave == "saw") {
        std::vector<Partial> p;
        for (int k = 1; k <= 10; ++k) p.push_back({double(k), 1.0 / k});
        return p;
    }
    if (wave == "bell") return {{1, 1}, {2.76, 0.45}, {5.40, 0.22}, {8.93, 0.1}};
    if (wave == "marimba") return {{1, 1}, {3.93, 0.3}, {9.54, 0.06}};
    if (wave == "voice") {
        std::vector<Partial> p;
        for (int k = 1; k <= 24; ++k) p.push_back({double(k), 0});  // weighted by voiced()
        return p;
    }
    throw Fail("unknown wave \"" + wave + "\"");
}

// Harmonics of a voice at pitch f weighted by two vowel formants ("ah"): soft and rounded.
void voiced(std::vector<Partial>& p, double f) {
    for (auto& h : p) {
        double fk = h.ratio * f;
        h.amp =
            std::exp(-std::pow((fk - 700) / 260, 2)) + 0.6 * std::exp(-std::pow((fk - 1150) / 300, 2)) + 0.35 / h.ratio;
    }
}

class Clip {
public:
    Clip(const json& def, int rate) : rate_(rate) {
        name_ = str(def, "name", "");
        if (name_.empty()) throw Fail("a clip without a name");
        const std::string kind = str(def, "kind", "");
        if (kind != "ui" && kind != "effect" && kind != "jingle" && kind != "music" && kind != "loop" &&
            kind != "field")
            throw Fail(name_ + ": kind must be ui, effect, jingle, music, loop or field");
        duration_ = num(def, "duration", 0);
        if (!(duration_ > 0) || duration_ > 60) throw Fail(name_ + ": duration must be in (0, 60] s");
        loop_ = flag(def, "loop", false);
        gain_ = num(def, "gain", 0.7);
        n_ = static_cast<size_t>(std::llround(duration_ * rate_));
        buf_.assign(n_, 0.0);
    }

    const std::string& name() const { return name_; }

    void render(const json& layers) {
        if (!layers.is_array() || layers.empty()) throw Fail(name_ + ": \"layers\" must be a non-empty array");
        for (size_t i = 0; i < layers.size(); ++i) {
            try {
                layer(layers[i], Rng(fnv1a(name_) ^ (0x5851F42D4C957F2Dull * (i + 1))));
            } catch (const Fail& f) {
                throw Fail(name_ + ": layer " + std::to_string(i) + ": " + f.what());
            } catch (const json::exception& e) {
                throw Fail(name_ + ": layer " + std::to_string(i) + ": " + e.what());
            }
        }
        finish();
    }

    std::vector<int16_t> pcm() const {
        std::vector<int16_t> out(n_);
        for (size_t i = 0; i < n_; ++i) {
            double v = std::clamp(buf_[i], -1.0, 1.0) * 32767.0;
            out[i] = static_cast<int16_t>(std::lround(v));
        }
        return out;
    }

private:
    // Adds v at sample i (relative to the clip start); loops wrap, one-shots drop what falls past
    // the end.
    void add(long long i, double v) {
        if (loop_) {
            long long n = static_cast<long long>(n_);
            buf_[static_cast<size_t>(((i % n) + n) % n)] += v;
        } else if (i >= 0 && static_cast<size_t>(i) < n_) {
            buf_[static_cast<size_t>(i)] += v;
        }
    }

    // A rate (Hz) moved to the nearest whole number of cycles over the loop (at least one).
    double wholeCycles(double hz) const { return std::max(1.0, std::round(hz * duration_)) / duration_; }

    // The times a layer sounds at: "at", then every "every" seconds while inside the clip (or
    // "count" times).
    std::vector<double> starts(const json& L) const {
        double at = num(L, "at", 0), every = num(L, "every", 0);
        int count = static_cast<int>(num(L, "count", every > 0 ? 1e9 : 1));
        std::vector<double> s;
        for (int k = 0; k < count; ++k) {
            double t = at + k * every;
            if (t >= duration_ - 1e-9) break;
            s.push_back(t);
            if (every <= 0) break;
        }
        return s;
    }

    void layer(const json& L, Rng rng) {
        const std::string type = str(L, "type", "");
        const double gain = num(L, "gain", 1);
        const double vary = num(L, "vary", 0);  // random pitch spread per repeat, semitones
        std::vector<double> ts = starts(L);
        for (size_t k = 0; k < ts.size(); ++k) {
            double shift = vary > 0 ? std::pow(2.0, rng.range(-vary, vary) / 12.0) : 1.0;
            if (type == "tone")
                tone(L, ts[k], gain, shift, rng);
            else if (type == "notes")
                notes(L, ts[k], gain, shift);
            else if (type == "noise")
                noise(L, ts[k], gain, rng);
            else if (type == "bubbles")
                bubbles(L, ts[k], gain, rng);
            else if (type == "sparkle")
                sparkle(L, ts[k], gain, rng);
            else if (type == "crackle")
                crackle(L, ts[k], gain, rng);
            else if (type == "creak")
                creak(L, ts[k], gain, rng);
            else
                throw Fail("unknown layer type \"" + type + "\"");
        }
    }

    // Envelope: linear attack, exponential decay (tau; 0 = hold), linear release to 0 at dur.
    static double envelope(double t, double dur, double attack, double decay, double release) {
        if (t < 0 || t >= dur) return 0;
        double e = attack > 0 && t < attack ? t / attack : 1.0;
        if (decay > 0) e *= std::exp(-t / decay);
        if (release > 0 && t > dur - release) e *= (dur - t) / release;
        return e;
    }

    struct ToneSpec {
        double f0, f1, dur, attack, decay, release;
        double vibRate, vibDepth, vibDecay;  // Hz, semitones, seconds (0 = steady)
        double tremRate, tremDepth;          // Hz, 0..1
        double partialDecay;                 // upper partials decay this much faster per rank
        std::vector<Partial> partials;
        bool steady;  // spans the loop: no envelope, whole cycles
        bool voice;   // partials weighted by formants at the pitch
    };

    ToneSpec toneSpec(const json& L, double shift) const {
        ToneSpec s{};
        double f = L.contains("note") ? noteFreq(str(L, "note", "")) : num(L, "freq", 440);
        s.f0 = f * shift;
        s.f1 = (L.contains("to") ? noteFreq(str(L, "to", "")) : num(L, "freq1", f)) * shift;
        s.steady = flag(L, "steady", false);
        s.dur = s.steady ? duration_ : num(L, "dur", 0.2);
        s.attack = num(L, "attack", 0.005);
        s.decay = num(L, "decay", 0);
        s.release = num(L, "release", 0.01);
        s.vibRate = num(L, "vibrato", 0);
        s.vibDepth = num(L, "vibratoDepth", 0.3);
        s.vibDecay = num(L, "vibratoDecay", 0);
        s.tremRate = num(L, "tremolo", 0);
        s.tremDepth = num(L, "tremoloDepth", 0.5);
        s.partialDecay = num(L, "partialDecay", 1.0);
        s.voice = str(L, "wave", "sine") == "voice";
        s.partials = timbre(str(L, "wave", "sine"));
        if (s.steady) {
            if (!loop_) throw Fail("\"steady\" layers belong to looping clips");
            s.f0 = s.f1 = wholeCycles(s.f0);
            if (s.vibRate > 0) s.vibRate = wholeCycles(s.vibRate);
            if (s.tremRate > 0) s.tremRate = wholeCycles(s.tremRate);
            s.attack = s.decay = s.release = s.vibDecay = 0;
        }
        if (!(s.dur > 0)) throw Fail("\"dur\" must be positive");
        return s;
    }

    void renderTone(const ToneSpec& s, double start, double gain) {
        const long long i0 = std::llround(start * rate_);
        const long long len = std::llround(s.dur * rate_);
        const double nyquist = 0.45 * rate_;
        std::vector<Partial> partials = s.partials;
        if (s.voice) voiced(partials, std::sqrt(s.f0 * s.f1));
        double phase = 0;  // in cycles of the fundamental
        for (long long i = 0; i < len; ++i) {
            double t = static_cast<double>(i) / rate_;
            double u = t / s.dur;
            double f = s.f0 == s.f1 ? s.f0 : s.f0 * std::pow(s.f1 / s.f0, u);  // exponential glide
            if (s.vibRate > 0) {
                double depth = s.vibDepth * (s.vibDecay > 0 ? std::exp(-t / s.vibDecay) : 1.0);
                f *= std::pow(2.0, depth * std::sin(2 * kPi * s.vibRate * t) / 12.0);
            }
            double env = s.steady ? 1.0 : envelope(t, s.dur, s.attack, s.decay, s.release);
            if (s.tremRate > 0) env *= 1.0 - s.tremDepth * 0.5 * (1 - std::cos(2 * kPi * s.tremRate * t));
            double v = 0;
            for (size_t k = 0; k < partials.size(); ++k) {
                const Partial& p = partials[k];
                if (p.ratio * f >= nyquist) continue;
                double a = p.amp;
                if (k > 0 && s.decay > 0) a *= std::exp(-t * s.partialDecay * static_cast<double>(k) / s.decay);
                v += a * std::sin(2 * kPi * p.ratio * phase);
            }
            add(i0 + i, gain * env * v);
            phase += f / rate_;
        }
    }

    void tone(const json& L, double start, double gain, double shift, Rng&) {
        renderTone(toneSpec(L, shift), start, gain);
    }

    // A row of notes, one per "step" seconds; "-" rests, "C4+E4+G4" sounds a chord.
    void notes(const json& L, double start, double gain, double shift) {
        const json& list = L.at("notes");
        if (!list.is_array()) throw Fail("\"notes\" must be an array of note names");
        const double step = num(L, "step", 0.25);
        ToneSpec s = toneSpec(L, shift);
        s.dur = num(L, "len", step);
        for (size_t k = 0; k < list.size(); ++k) {
            std::string chord = list[k].get<std::string>();
            if (chord == "-") continue;
            size_t pos = 0;
            while (pos <= chord.size()) {
                size_t plus = chord.find('+', pos);
                std::string n = chord.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
                ToneSpec one = s;
                one.f0 = one.f1 = noteFreq(n) * shift;
                renderTone(one, start + static_cast<double>(k) * step, gain);
                if (plus == std::string::npos) break;
                pos = plus + 1;
            }
        }
    }

    // White noise through one-pole low- and high-pass filters (the low-pass may sweep). Steady
    // noise in a loop is filtered circularly, so the filter has settled at the loop point.
    void noise(const json& L, double start, double gain, Rng& rng) {
        const bool steady = flag(L, "steady", false);
        if (steady && !loop_) throw Fail("\"steady\" layers belong to looping clips");
        const double dur = steady ? duration_ : num(L, "dur", 0.2);
        const double attack = steady ? 0 : num(L, "attack", 0.003);
        const double decay = steady ? 0 : num(L, "decay", 0);
        const double release = steady ? 0 : num(L, "release", 0.01);
        const double lp0 = num(L, "lp", 8000), lp1 = num(L, "lp1", lp0), hp = num(L, "hp", 0);
        double tremRate = num(L, "tremolo", 0);
        const double tremDepth = num(L, "tremoloDepth", 0.5);
        if (steady && tremRate > 0) tremRate = wholeCycles(tremRate);
        const long long i0 = std::llround(start * rate_);
        const long long len = std::llround(dur * rate_);
        if (len <= 0) throw Fail("\"dur\" must be positive");

        std::vector<double> white(static_cast<size_t>(len));
        for (double& w : white) w = rng.range(-1, 1);
        double lpA = 0, lpB = 0, hpS = 0;
        auto filter = [&](long long i) {
            double u = static_cast<double>(i) / static_cast<double>(len);
            double fc = lp0 == lp1 ? lp0 : lp0 * std::pow(lp1 / lp0, u);
            double a = 1 - std::exp(-2 * kPi * fc / rate_);
            lpA += a * (white[static_cast<size_t>(i)] - lpA);
            lpB += a * (lpA - lpB);  // two poles: gentler on small ears
            double y = lpB;
            if (hp > 0) {
                double b = 1 - std::exp(-2 * kPi * hp / rate_);
                hpS += b * (y - hpS);
                y -= hpS;
            }
            return y;
        };
        if (steady)
            for (long long i = 0; i < len; ++i) filter(i);  // settle on the loop's own signal
        for (long long i = 0; i < len; ++i) {
            double t = static_cast<double>(i) / rate_;
            double env = steady ? 1.0 : envelope(t, dur, attack, decay, release);
            if (tremRate > 0) env *= 1.0 - tremDepth * 0.5 * (1 - std::cos(2 * kPi * tremRate * t));
            add(i0 + i, gain * 3.0 * env * filter(i));
        }
    }

    // Bubbles: short sine blips gliding upward, scattered over "dur" seconds.
    void bubbles(const json& L, double start, double gain, Rng& rng) {
        const int count = static_cast<int>(num(L, "count", 3));
        const double span = num(L, "dur", 0.3), fmin = num(L, "fmin", 500), fmax = num(L, "fmax", 1200);
        const double len = num(L, "len", 0.06), rise = num(L, "rise", 1.8);
        for (int b = 0; b < count; ++b) {
            ToneSpec s{};
            s.f0 = rng.range(fmin, fmax);
            s.f1 = s.f0 * rise;
            s.dur = len * rng.range(0.7, 1.3);
            s.attack = 0.003;
            s.decay = s.dur / 3;
            s.release = 0.005;
            s.partials = {{1, 1}};
            renderTone(s, start + rng.range(0, std::max(0.0, span - s.dur)), gain * rng.range(0.5, 1.0));
        }
    }

    // Sparkle: random little bell pings.
    void sparkle(const json& L, double start, double gain, Rng& rng) {
        const double span = num(L, "dur", 0.5), density = num(L, "density", 20);
        const double fmin = num(L, "fmin", 1800), fmax = num(L, "fmax", 3600), len = num(L, "len", 0.15);
        const int count = std::max(1, static_cast<int>(std::lround(span * density)));
        for (int b = 0; b < count; ++b) {
            ToneSpec s{};
            s.f0 = s.f1 = fmin * std::pow(fmax / fmin, rng.uniform());
            s.dur = len;
            s.attack = 0.002;
            s.decay = len / 4;
            s.release = 0.005;
            s.partialDecay = 2;
            s.partials = {{1, 1}, {2.0, 0.2}};
            double t = rng.range(0, std::max(0.0, span - len));
            double fade = 1.0 - 0.6 * t / span;  // thins out towards the end
            renderTone(s, start + t, gain * fade * rng.range(0.4, 1.0));
        }
    }

    // Crackle: random short noise ticks (crunch, crumble).
    void crackle(const json& L, double start, double gain, Rng& rng) {
        const double span = num(L, "dur", 0.3), density = num(L, "density", 100), lp = num(L, "lp", 4000);
        const double tick = num(L, "tick", 0.004);
        const int count = std::max(1, static_cast<int>(std::lround(span * density)));
        const double a = 1 - std::exp(-2 * kPi * lp / rate_);
        const long long tl = std::max(2LL, std::llround(tick * rate_));
        for (int c = 0; c < count; ++c) {
            double t = rng.range(0, std::max(0.0, span - tick));
            double amp = gain * rng.range(0.3, 1.0) * (1.0 - 0.5 * t / span);
            long long i0 = std::llround((start + t) * rate_);
            double y = 0;
            for (long long i = 0; i < tl; ++i) {
                y += a * (rng.range(-1, 1) - y);
                double env = std::sin(kPi * static_cast<double>(i) / static_cast<double>(tl));  // 0 at both ends
                add(i0 + i, 3.0 * amp * env * y);
            }
        }
    }

    // Creak: a train of pulses ("rate" rising to "rate1" per second), each ringing a wooden
    // resonance at "freq" — the stick-slip of wood on wood.
    void creak(const json& L, double start, double gain, Rng& rng) {
        const double dur = num(L, "dur", 0.8), r0 = num(L, "rate", 30), r1 = num(L, "rate1", r0);
        const double freq = num(L, "freq", 400), ring = num(L, "ring", 0.006);
        const double attack = num(L, "attack", 0.08), release = num(L, "release", 0.15);
        const long long rl = std::llround(ring * 5 * rate_);
        double t = 0;
        while (t < dur) {
            double u = t / dur;
            double rate = r0 + (r1 - r0) * std::sin(kPi * u);  // speeds up, then settles
            double env = envelope(t, dur, attack, 0, release);
            double f = freq * rng.range(0.92, 1.08);
            long long i0 = std::llround((start + t) * rate_);
            for (long long i = 0; i < rl; ++i) {
                double tt = static_cast<double>(i) / rate_;
                double w = std::sin(2 * kPi * f * tt) * std::exp(-tt / ring) *
                           std::sin(kPi * static_cast<double>(i) / static_cast<double>(rl));
                add(i0 + i, gain * env * w);
            }
            t += (1.0 / rate) * rng.range(0.8, 1.2);
        }
    }

    void finish() {
        double peak = 0;
        for (double v : buf_) peak = std::max(peak, std::abs(v));
        if (peak <= 0) throw Fail(name_ + ": renders to silence");
        for (double& v : buf_) v *= gain_ / peak;

        if (!loop_) {
            // Start from silence, end on an exact zero.
            const size_t fadeIn = std::min<size_t>(n_, static_cast<size_t>(0.001 * rate_));
            const size_t fadeOut = std::min<size_t>(n_, static_cast<size_t>(0.005 * rate_));
            for (size_t i = 0; i < fadeIn; ++i) buf_[i] *= static_cast<double>(i) / static_cast<double>(fadeIn);
            for (size_t i = 0; i < fadeOut; ++i)
                buf_[n_ - 1 - i] *= static_cast<double>(i) / static_cast<double>(fadeOut);
            return;
        }
        // Rotate the loop to begin on an upward zero crossing near its start (within 100 ms):
        // the one with the smallest samples on either side, so both ends sit at zero.
        auto at = [&](long long i) {
            long long n = static_cast<long long>(n_);
            return buf_[static_cast<size_t>(((i % n) + n) % n)];
        };
        if (std::abs(at(0)) < 1e-5 && std::abs(at(-1)) < 1e-5) return;
        const long long window = std::min(static_cast<long long>(0.1 * rate_), static_cast<long long>(n_ / 2));
        long long best = 0;
        double bestScore = -1;
        for (long long d = 0; d <= window; ++d) {
            for (long long cand : {d, -d}) {
                if (!(at(cand - 1) < 0 && at(cand) >= 0)) continue;
                double score = std::abs(at(cand - 1)) + std::abs(at(cand));
                if (bestScore < 0 || score < bestScore) {
                    bestScore = score;
                    best = cand;
                }
            }
        }
        if (bestScore >= 0) {
            std::vector<double> r(n_);
            for (size_t i = 0; i < n_; ++i) r[i] = at(best + static_cast<long long>(i));
            buf_.swap(r);
            return;
        }
        throw Fail(name_ + ": no zero crossing near the loop point");
    }

    std::string name_;
    int rate_;
    double duration_ = 0;
    bool loop_ = false;
    double gain_ = 0.7;
    size_t n_ = 0;
    std::vector<double> buf_;
};

void put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, static_cast<uint16_t>(v >> 16));
}

// Writes a PCM WAV through a temporary file renamed over the target: never a half-written clip.
void writeWav(const fs::path& path, const std::vector<int16_t>& pcm, int rate) {
    std::string d;
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    d += "RIFF";
    put32(d, 36 + bytes);
    d += "WAVEfmt ";
    put32(d, 16);
    put16(d, 1);  // PCM
    put16(d, 1);  // mono
    put32(d, static_cast<uint32_t>(rate));
    put32(d, static_cast<uint32_t>(rate) * 2);
    put16(d, 2);
    put16(d, 16);
    d += "data";
    put32(d, bytes);
    for (int16_t v : pcm) put16(d, static_cast<uint16_t>(v));

    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(d.data(), static_cast<std::streamsize>(d.size()));
        if (!f) throw Fail("cannot write " + tmp.string());
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw Fail("cannot write " + path.string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dt_soundgen <clips.json> <output folder>\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw Fail(std::string("cannot read ") + argv[1]);
        json doc = json::parse(in, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) throw Fail(std::string(argv[1]) + ": not a JSON object");
        const int rate = static_cast<int>(num(doc, "sampleRate", 22050));
        if (rate != 22050 && rate != 44100) throw Fail("sampleRate must be 22050 or 44100");
        const json& clips = doc.at("clips");
        fs::path out = argv[2];
        fs::create_directories(out);
        for (const json& def : clips) {
            Clip c(def, rate);
            c.render(def.at("layers"));
            writeWav(out / (c.name() + ".wav"), c.pcm(), rate);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dt_soundgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
