// CPU per frame of the real scenes at 1280x720 in the software renderer, against a floor: a
// plain program on the same renderer that draws one opaque 1280x720 picture and half a screen
// of alpha-blended sprites at 1:1. The scenes and the floor run interleaved in one process, and
// the table at the end gives each play's median per frame, its ratio to the floor's, the SVG rasters
// it made per second and, for the pop-ups, its ratio to the screen under them.
//
// Then the peak memory of the pop-ups against the screen under them: each play runs alone in a
// fresh process of this program (`--peak=NAME`), which reports its own peak resident size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/interleaved.h"
#include "bench/support/scene_play.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace {

using dtbench::Play;
using dtbench::ScenePlay;

constexpr int kW = 1280, kH = 720;
constexpr int kFramesPerRun = 60;  // the floor's
constexpr int kRun = 120;          // a play's, unless it says otherwise

// Each run of a play measures the same frames of its own fresh game: idle scenes from frame 120,
// walks from frame 180 (a finger down since 120), the e_2 walk over the river from frame 300 to
// 600, the pop-ups once they have settled.
const ScenePlay kPlays[] = {
    {"title", "title", Play::Idle, 120, kRun},
    {"title+page", "title", Play::ParentsPage, 240, kRun},
    {"title+page+lock", "title", Play::NumLock, 300, kRun},
    {"select", "select", Play::Idle, 120, kRun},
    {"e_1", "e_1", Play::Idle, 120, kRun},
    {"e_1+leave", "e_1", Play::LeaveLevel, 240, kRun},
    {"e_2", "e_2", Play::Idle, 120, kRun},
    {"e_3", "e_3", Play::Idle, 120, kRun},
    {"e_4", "e_4", Play::Idle, 120, kRun},
    {"e_1 walk", "e_1", Play::Walk, 180, kRun},
    {"e_2 walk", "e_2", Play::Walk, 180, kRun},
    {"e_2 river", "e_2", Play::Walk, 300, 300},
    {"e_3 walk", "e_3", Play::Walk, 180, kRun},
    {"e_4 walk", "e_4", Play::Walk, 180, kRun},
};

// Pop-ups and the plain screen they are compared with.
const std::pair<const char*, const char*> kOver[] = {
    {"title+page", "title"}, {"title+page+lock", "title"}, {"e_1+leave", "e_1"}};

const ScenePlay* findPlay(const std::string& name) {
    for (const ScenePlay& p : kPlays)
        if (name == p.name) return &p;
    return nullptr;
}

SDL_Texture* makeTexture(SDL_Renderer* r, int w, int h, bool opaque) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < w; ++x) {
            uint8_t* p = row + x * 4;
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = 128;
            // Sprites: a round shape with a soft edge, clear corners.
            int dx = x - w / 2, dy = y - h / 2;
            int d2 = dx * dx + dy * dy, r2 = (w / 2) * (w / 2);
            p[3] = opaque ? 255 : d2 > r2 ? 0 : d2 > r2 * 3 / 4 ? 128 : 255;
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return t;
}

void BM_Floor(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* back = makeTexture(r, kW, kH, true);
    SDL_Texture* sprite = makeTexture(r, 160, 160, false);
    // 18 sprites of 160 x 160: half of the 1280 x 720 screen.
    for (auto _ : state) {
        for (int f = 0; f < kFramesPerRun; ++f) {
            SDL_RenderCopy(r, back, nullptr, nullptr);
            for (int i = 0; i < 18; ++i) {
                SDL_Rect d{(i % 6) * 200 + (f % 7), (i / 6) * 220 + 20, 160, 160};
                SDL_RenderCopy(r, sprite, nullptr, &d);
            }
            SDL_RenderFlush(r);
        }
    }
    SDL_DestroyTexture(sprite);
    SDL_DestroyTexture(back);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}

// SVG rasters made per second of play in the measured frames, the most of any run, by play.
std::map<std::string, double> g_rastersPerSecond;

void BM_Play(benchmark::State& state, const ScenePlay& p) {
    dt::Log::setTerminalSink(false);
    auto engine = dtbench::makeHeadlessGame(kW, kH);
    std::string why = dtbench::startPlay(*engine, p);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
    } else {
        const uint64_t rasters = dt::Texture::rasterisations();
        for (auto _ : state) engine->step(p.frames);
        const double perSecond = static_cast<double>(dt::Texture::rasterisations() - rasters) * 60 / p.frames;
        g_rastersPerSecond[p.name] = std::max(g_rastersPerSecond[p.name], perSecond);
    }
    engine.reset();
    dt::Textures::unloadUnused();
    dt::Log::setTerminalSink(true);
}

// The child's side of a peak-memory measurement: plays `name` to its first measured frame and
// through the frames measured, then prints its peak resident size in KiB (the kernel's high-water
// mark of this process image); 0 when it ran.
int runAlone(const std::string& name) {
    const ScenePlay* p = findPlay(name);
    if (!p) return 2;
    dt::Log::setTerminalSink(false);
    auto engine = dtbench::makeHeadlessGame(kW, kH);
    if (!dtbench::startPlay(*engine, *p).empty()) return 1;
    engine->step(p->frames);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) std::printf("%s\n", line.c_str() + 6);
    return 0;
}

// Peak resident size in MiB of a fresh process of this program running `name` alone; -1 when it
// failed.
double peakMiB(const std::string& name) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    FILE* child = popen(("'" + std::string(self) + "' '--peak=" + name + "'").c_str(), "r");
    if (!child) return -1;
    long kib = -1;
    if (std::fscanf(child, "%ld", &kib) != 1) kib = -1;
    if (pclose(child) != 0) return -1;
    return kib < 0 ? -1 : static_cast<double>(kib) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--peak=", 7) == 0) return runAlone(argv[i] + 7);

    benchmark::RegisterBenchmark("BM_Floor", BM_Floor)->Repetitions(5)->Unit(benchmark::kMillisecond);
    for (const ScenePlay& p : kPlays)
        benchmark::RegisterBenchmark(("BM_Play/" + std::string(p.name)).c_str(),
                                     [&p](benchmark::State& st) { BM_Play(st, p); })
            ->Iterations(1)
            ->Repetitions(5)
            ->Unit(benchmark::kMillisecond);
    dtbench::MedianReporter reporter;
    if (!dtbench::runInterleaved(argc, argv, reporter)) return 1;
    auto perFrame = [&](const char* name, int frames) {  // ms per frame, or -1 when it did not run
        auto it = reporter.median.find(name);
        return it == reporter.median.end() ? -1.0 : it->second / frames;
    };
    const double floor = perFrame("BM_Floor", kFramesPerRun);
    std::map<std::string, double> ms;
    for (const ScenePlay& p : kPlays) ms[p.name] = perFrame(("BM_Play/" + std::string(p.name)).c_str(), p.frames);
    if (floor > 0) {
        std::printf(
            "\nCPU per frame at %dx%d (median of 5 runs), its ratio to the floor, and SVG rasters made per second (the "
            "most of any run)\n",
            kW, kH);
        std::printf("%-16s %9.3f ms\n", "floor", floor);
        for (const ScenePlay& p : kPlays)
            if (ms[p.name] >= 0)
                std::printf("%-16s %9.3f ms  %5.2fx  %5.1f rasters/s  (frames %d-%d)\n", p.name, ms[p.name],
                            ms[p.name] / floor, g_rastersPerSecond[p.name], p.from, p.from + p.frames);
        std::printf("\nPop-ups against the screen under them: CPU per frame\n");
        for (auto [over, under] : kOver)
            if (ms[over] > 0 && ms[under] > 0) std::printf("%-16s %5.2fx %s\n", over, ms[over] / ms[under], under);
    }
    std::printf("\nPeak memory of each play alone (whole process)\n");
    std::map<std::string, double> peak;
    for (auto [over, under] : kOver)
        for (const char* name : {under, over})
            if (!peak.count(name)) peak[name] = peakMiB(name);
    for (auto [over, under] : kOver) {
        if (peak[over] < 0 || peak[under] < 0) {
            std::printf("%-16s did not run\n", over);
            continue;
        }
        std::printf("%-16s %7.1f MiB  %+6.1f MiB over %s (%.1f MiB)\n", over, peak[over], peak[over] - peak[under],
                    under, peak[under]);
    }
    benchmark::Shutdown();
    return 0;
}
