// dinotrek_soak: plays the real game headless for a set number of frames with seeded random
// taps, holds, drags and back keys, over the title, the level select and the four levels, and
// watches the resident memory of the process.
//
// The play starts where the game starts; then every --segment frames it goes on to the next
// scene of the round (title, select, e_1 .. e_4), so that every level is loaded many times
// whatever the random fingers do in between (they may leave a scene on their own too). The
// resident size is taken once the first round is done (every scene loaded once, caches
// filled): the baseline. At the end the growth over the baseline must stay within --bound-mb.
//
// Output: one line per round (frame, scene loads, quits the fingers made, RSS), then the summary. Exit status 0 when
// the growth is within the bound, 1 when it is not, 2 on bad options. The same seed gives the
// same play.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "game/core/app.h"
#include "game/runtime.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif
#else
constexpr bool kAsan = false;
#endif

// Release: the resident size stays within a few MB once warm. ASan: its quarantine of freed
// blocks (256 MB by default) and shadow pages fill over a long run; the bound covers them.
constexpr double kDefaultBoundMb = kAsan ? 400 : 48;

const std::vector<std::string> kRound = {"title", "select", "e_1", "e_2", "e_3", "e_4"};

struct Options {
    long frames = 20000;
    unsigned seed = 1;
    long segment = 600;  // frames per scene of the round (10 s of play)
    double boundMb = kDefaultBoundMb;
    int width = 640, height = 360;
    std::string channel = "GooglePaid";  // no ad feeds: nothing goes out
    std::string model = "Debug";         // the log stays on, and with it the console's list
};

const char* kHelp =
    "usage: dinotrek_soak [options]\n"
    "  --frames N      frames to play (default 20000)\n"
    "  --seed S        seed of the random play (default 1)\n"
    "  --segment N     frames in each scene of the round before going on (default 600)\n"
    "  --bound-mb M    largest allowed growth of the resident size over the first round's end\n"
    "                  (default 48, 400 in an ASan build)\n"
    "  --size WxH      off-screen size (default 640x360)\n"
    "  --channel NAME  store channel (default GooglePaid)\n"
    "  --model NAME    Release or Debug (default Debug)\n";

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "dinotrek_soak: %s needs a value\n", a.c_str());
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](long& out, long min) {
            const char* v = value();
            if (!v) return false;
            char* end = nullptr;
            long n = std::strtol(v, &end, 10);
            if (*v == '\0' || *end != '\0' || n < min) {
                std::fprintf(stderr, "dinotrek_soak: %s: bad number \"%s\"\n", a.c_str(), v);
                return false;
            }
            out = n;
            return true;
        };
        long n = 0;
        if (a == "--help") {
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (a == "--frames") {
            if (!number(o.frames, 1)) return false;
        } else if (a == "--seed") {
            if (!number(n, 0)) return false;
            o.seed = static_cast<unsigned>(n);
        } else if (a == "--segment") {
            if (!number(o.segment, 60)) return false;
        } else if (a == "--bound-mb") {
            if (!number(n, 1)) return false;
            o.boundMb = static_cast<double>(n);
        } else if (a == "--size") {
            const char* v = value();
            if (!v || std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 64 || o.height < 64 ||
                o.width > 4096 || o.height > 4096) {
                std::fprintf(stderr, "dinotrek_soak: --size: bad size\n");
                return false;
            }
        } else if (a == "--channel") {
            const char* v = value();
            if (!v) return false;
            o.channel = v;
        } else if (a == "--model") {
            const char* v = value();
            if (!v) return false;
            o.model = v;
        } else {
            std::fprintf(stderr, "dinotrek_soak: unknown option %s (see --help)\n", a.c_str());
            return false;
        }
    }
    return true;
}

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What a child's fingers do, one gesture at a time on finger 0; now and then the back key.
class RandomPlay {
public:
    RandomPlay(unsigned seed, int w, int h) : rng_(seed), w_(w), h_(h) {}

    // Queues the next gesture once the previous one is over.
    void frame(dt::ScriptedInput& in, long now) {
        if (now < busyUntil_) return;
        int pick = roll(100);
        if (pick < 3) {
            in.keyPress(dt::KeyCode::Escape);
            busyUntil_ = now + 2 + roll(60);
        } else if (pick < 40) {
            in.tap(point());
            busyUntil_ = now + 2 + roll(40);
        } else if (pick < 70) {
            int frames = 10 + roll(110);
            in.hold(point(), frames);
            busyUntil_ = now + frames + 2 + roll(20);
        } else if (pick < 95) {
            int frames = 8 + roll(50);
            in.drag(point(), point(), frames);
            busyUntil_ = now + frames + 3 + roll(20);
        } else {
            busyUntil_ = now + 30 + roll(90);  // hands off for a while
        }
    }

private:
    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    dt::Vec2 point() { return {static_cast<float>(roll(w_)), static_cast<float>(roll(h_))}; }
    std::mt19937 rng_;
    int w_, h_;
    long busyUntil_ = 0;
};

template <class E> bool enumValue(const std::string& name, E& out) {
    for (auto& [n, v] : dt::EnumNames<E>::list())
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return 2;
    ExportType channel{};
    ExportModel model{};
    if (!enumValue(o.channel, channel) || !enumValue(o.model, model)) {
        std::fprintf(stderr, "dinotrek_soak: unknown channel or model\n");
        return 2;
    }
    // A data folder of its own, so that the soak never touches a player's settings.
    char dirTemplate[] = "/tmp/dinotrek-soak-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        std::perror("dinotrek_soak: mkdtemp");
        return 1;
    }
    const std::filesystem::path dataDir = dirTemplate;
    dt::Files::setDataDir(dataDir);
    dt::Log::setTerminalSink(false);

    auto engine = std::make_unique<dt::Engine>();
    RegisterGame();
    RuntimeOptions runtime;
    runtime.headless = true;
    runtime.windowWidth = o.width;
    runtime.windowHeight = o.height;
    InstallModules(*engine, runtime);
    App::Overrides().exportType = channel;
    App::Overrides().exportModel = model;
    dt::InputSystem* input = engine->module<dt::InputSystem>();
    if (!input) {
        std::fprintf(stderr, "dinotrek_soak: no input module\n");
        return 1;
    }

    std::printf("soak: %ld frames, seed %u, %ld frames a scene, %dx%d, %s %s%s\n", o.frames, o.seed, o.segment, o.width,
                o.height, o.channel.c_str(), o.model.c_str(), kAsan ? ", ASan build" : "");
    const double startMb = residentMb();
    engine->scenes().loadScene("Start");
    RandomPlay play(o.seed, o.width, o.height);
    size_t next = 0;
    long loads = 0, quits = 0;
    double baseline = -1, peak = 0, last = startMb;
    const long roundFrames = o.segment * static_cast<long>(kRound.size());
    for (long f = 1; f <= o.frames; ++f) {
        play.frame(input->script(), f);
        engine->step(1);
        // The fingers may quit the game (back on the title, then yes): the next session goes
        // on with the round.
        bool quit = engine->quitRequested();
        if (quit) {
            engine->cancelQuit();
            ++quits;
        }
        if (quit || f % o.segment == 0) {
            input->script().clear();
            engine->scenes().loadScene(kRound[next]);
            next = (next + 1) % kRound.size();
            ++loads;
        }
        // After the start-up segment, at the end of each round.
        if ((f > o.segment && (f - o.segment) % roundFrames == 0) || f == o.frames) {
            double mb = residentMb();
            peak = std::max(peak, mb);
            last = mb;
            if (baseline < 0) baseline = mb;
            std::printf("soak: frame %6ld  scene loads %4ld  quits %3ld  RSS %7.1f MB\n", f, loads, quits, mb);
            std::fflush(stdout);
        }
    }
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);

    if (baseline < 0) baseline = last;
    const double growth = last - baseline;
    std::printf("soak: RSS at start %.1f MB, after the first round %.1f MB, peak %.1f MB, at the end %.1f MB\n",
                startMb, baseline, peak, last);
    std::printf("soak: growth over the first round's end %.1f MB (bound %.0f MB): %s\n", growth, o.boundMb,
                growth <= o.boundMb ? "ok" : "TOO MUCH");
    return growth <= o.boundMb ? 0 : 1;
}
