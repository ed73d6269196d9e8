// CPU per frame of the real scenes at 1280x720 in the software renderer, against a floor: a
// plain program on the same renderer that draws one opaque 1280x720 picture and half a screen
// of alpha-blended sprites at 1:1. The scenes and the floor run interleaved in one process, and
// the table at the end gives each scene's median per frame and its ratio to the floor's.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/interleaved.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "game/runtime.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kFramesPerRun = 60;
const char* const kScenes[] = {"title", "select", "e_1", "e_2", "e_3", "e_4"};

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

void BM_Scene(benchmark::State& state, const std::string& scene) {
    dt::Log::setTerminalSink(false);
    auto engine = std::make_unique<dt::Engine>();
    RegisterGame();
    RuntimeOptions options;
    options.headless = true;
    options.windowWidth = kW;
    options.windowHeight = kH;
    InstallModules(*engine, options);
    if (!engine->scenes().sceneExists(scene)) {
        state.SkipWithError("no such scene");
        return;
    }
    engine->scenes().loadScene(scene);
    // Past the load and the first fades and tweens.
    engine->step(120);
    for (auto _ : state) engine->step(kFramesPerRun);
    engine.reset();
    dt::Textures::unloadUnused();
    dt::Log::setTerminalSink(true);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_Floor", BM_Floor)->Repetitions(5)->Unit(benchmark::kMillisecond);
    for (const char* s : kScenes)
        benchmark::RegisterBenchmark(("BM_Scene/" + std::string(s)).c_str(),
                                     [s](benchmark::State& st) { BM_Scene(st, s); })
            ->Repetitions(5)
            ->Unit(benchmark::kMillisecond);
    dtbench::MedianReporter reporter;
    if (!dtbench::runInterleaved(argc, argv, reporter)) return 1;
    auto perFrame = [&](const std::string& name) {  // ms per frame, or -1 when it did not run
        auto it = reporter.median.find(name);
        return it == reporter.median.end() ? -1.0 : it->second / kFramesPerRun;
    };
    const double floor = perFrame("BM_Floor");
    if (floor > 0) {
        std::printf("\nCPU per frame at %dx%d (median of 5 runs of %d frames), and its ratio to the floor\n", kW, kH,
                    kFramesPerRun);
        std::printf("%-8s %9.3f ms\n", "floor", floor);
        for (const char* s : kScenes) {
            const double ms = perFrame("BM_Scene/" + std::string(s));
            if (ms >= 0) std::printf("%-8s %9.3f ms  %5.2fx\n", s, ms, ms / floor);
        }
    }
    benchmark::Shutdown();
    return 0;
}
