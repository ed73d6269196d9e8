// Off-screen drawing cost: a frame of many sprites, a long tiled line, a river-like strip of
// translucent quads, a dim backdrop over the screen, and a sprite turned a little every frame.
// Each frame is drawn whole (the off-screen picture is otherwise redrawn only where it changed).
#include <benchmark/benchmark.h>

#include <cmath>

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
    // One frame, drawn whole.
    void frame() {
        dt::RenderSystem::get()->drewOver();
        engine->step();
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
    for (auto _ : state) stage.frame();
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
    for (auto _ : state) stage.frame();
}
BENCHMARK(BM_FrameOfTiledLine)->Arg(200)->Unit(benchmark::kMillisecond);

// A strip of translucent quads across the screen, their tops moving every frame (as the water
// surface of a level), over an opaque ground mesh.
void BM_FrameOfWaterMesh(benchmark::State& state) {
    Stage stage;
    const int quads = static_cast<int>(state.range(0));
    auto makeMesh = [&](const char* name, dt::Color c, float top, float bottom) {
        auto* r = dt::GameObject::create(name)->addComponent<dt::MeshRenderer>();
        r->mesh = std::make_shared<dt::Mesh>();
        r->color = c;
        for (int i = 0; i <= quads; ++i) {
            float x = -6.4f + 12.8f * static_cast<float>(i) / static_cast<float>(quads);
            r->mesh->positions.push_back({x, bottom, 0});
            r->mesh->positions.push_back({x, top, 0});
        }
        for (int i = 0; i < quads; ++i)
            r->mesh->indices.insert(r->mesh->indices.end(),
                                    {2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 2, 2 * i + 1, 2 * i + 3});
        return r;
    };
    makeMesh("ground", {0.8f, 0.6f, 0.3f, 1}, -1.0f, -3.6f);
    auto* water = makeMesh("water", {0.25f, 0.7f, 0.95f, 0.7f}, -0.5f, -3.6f);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        auto& p = water->mesh->positions;
        for (size_t i = 1; i < p.size(); i += 2)
            p[i].y = -0.5f + 0.1f * std::sin(0.3f * static_cast<float>(i) + 0.1f * static_cast<float>(frame));
        stage.frame();
    }
}
BENCHMARK(BM_FrameOfWaterMesh)->Arg(93)->Unit(benchmark::kMillisecond);

// A pop-up's dim backdrop: a one-colour picture, far larger than the screen, half transparent.
void BM_FrameOfDimBackdrop(benchmark::State& state) {
    Stage stage;
    std::vector<uint8_t> px(16 * 16 * 4, 255);
    auto* r = dt::GameObject::create("mask")->addComponent<dt::SpriteRenderer>();
    r->sprite = dt::Sprite::fromTexture(dt::Texture::fromPixels(16, 16, px.data(), "white"), {0.5f, 0.5f}, 1);
    r->color = {0, 0, 0, 0.5f};
    r->gameObject()->transform().setLocalScale({30, 16, 1});
    for (auto _ : state) stage.frame();
}
BENCHMARK(BM_FrameOfDimBackdrop)->Unit(benchmark::kMillisecond);

// A 200-pixel sprite turned a little further every frame (a walker tilting on a slope).
void BM_FrameOfTurningSprite(benchmark::State& state) {
    Stage stage;
    std::vector<uint8_t> px;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            px.insert(px.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 90,
                                 static_cast<uint8_t>((x - 100) * (x - 100) + (y - 100) * (y - 100) < 9000 ? 255 : 0)});
    auto* r = dt::GameObject::create("walker")->addComponent<dt::SpriteRenderer>();
    r->sprite = dt::Sprite::fromTexture(dt::Texture::fromPixels(200, 200, px.data(), "walker"), {0.5f, 0.5f}, 100);
    float degrees = 0;
    for (auto _ : state) {
        degrees += 0.25f;
        if (degrees > 20) degrees = -20;
        r->gameObject()->transform().setLocalEulerAngles({0, 0, degrees});
        stage.frame();
    }
}
BENCHMARK(BM_FrameOfTurningSprite)->Unit(benchmark::kMillisecond);

}  // namespace
