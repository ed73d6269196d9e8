// Off-screen drawing cost: a frame of many sprites, and a long tiled line.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"

namespace {

struct Stage {
    std::unique_ptr<dt::Engine> engine = std::make_unique<dt::Engine>();
    Stage() {
        dt::Log::setTerminalSink(false);
        dt::RenderOptions o;
        o.width = 1280;
        o.height = 720;
        engine->addModule(std::make_unique<dt::RenderSystem>(o));
        dt::GameObject* cam = dt::GameObject::create("cam");
        cam->transform().setPosition({0, 0, -10});
        cam->addComponent<dt::Camera>();
    }
    ~Stage() {
        engine.reset();
        dt::Textures::unloadUnused();
        dt::Log::setTerminalSink(true);
    }
};

void BM_FrameOfSprites(benchmark::State& state) {
    Stage stage;
    std::vector<uint8_t> px(64 * 64 * 4, 200);
    auto sprite = dt::Sprite::fromTexture(dt::Texture::fromPixels(64, 64, px.data(), "tile"), {0.5f, 0.5f}, 100);
    for (int i = 0; i < state.range(0); ++i) {
        dt::GameObject* g = dt::GameObject::create("s");
        g->transform().setPosition(
            {-8.0f + static_cast<float>(i % 32) * 0.5f, -4.5f + static_cast<float>(i / 32 % 18) * 0.5f, 0});
        auto* r = g->addComponent<dt::SpriteRenderer>();
        r->sprite = sprite;
        r->orderInLayer = i % 7;
    }
    for (auto _ : state) stage.engine->step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfSprites)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FrameOfTiledLine(benchmark::State& state) {
    Stage stage;
    std::vector<uint8_t> px(64 * 16 * 4, 150);
    auto* l = dt::GameObject::create("rope")->addComponent<dt::LineRenderer>();
    l->texture = dt::Texture::fromPixels(64, 16, px.data(), "rope");
    l->textureMode = dt::LineTextureMode::Tile;
    l->textureScale = {4, 1};
    for (int i = 0; i < state.range(0); ++i)
        l->positions.push_back({-8.0f + 16.0f * static_cast<float>(i) / static_cast<float>(state.range(0)),
                                static_cast<float>(i % 2) * 0.3f, 0});
    for (auto _ : state) stage.engine->step();
}
BENCHMARK(BM_FrameOfTiledLine)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
