// Rendering: the module that owns the window (or the off-screen picture), draws every camera's
// view in the render stage of the frame and shows the finished frame after the GUI pass.
//
// Screen convention (used by every engine and game API that takes or returns a screen point):
// pixels, x to the right, y UP, (0, 0) at the bottom-left corner of the bottom-left pixel, so the
// pixel in column c and row r (counted from the bottom) covers [c, c+1] x [r, r+1]. The window
// system's own coordinates (origin top-left, y down) convert with Screen::fromWindow.
//
// Headless mode draws with the software renderer into an in-memory picture of the configured
// size: no video driver is needed, and screenshots and pixel read-back work the same as in a
// window. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace dt {

class Camera;
class Renderer;
struct RenderBatch;

struct RenderOptions {
    bool headless = true;  // off-screen software rendering, no window
    int width = 1280;      // pixels: the window's first size, or the off-screen size
    int height = 720;
    std::string title = "dinotrek";
    // Windowed only: keep a copy of each finished frame so that screenshot() can read it after
    // the frame was shown (costs one frame copy per frame). Headless frames are always readable.
    bool keepLastFrame = false;
    // False: every frame culls and tells visibility as usual but draws nothing (the picture stays
    // black), for runs that never look at the picture, such as scenario tests.
    bool draw = true;
};

// A picture read back from the renderer: rows from the TOP, 4 bytes per pixel, R G B A.
struct FrameImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The colour at screen point (x, y) (bottom-left origin); clear black outside the picture.
    Color pixel(int x, int y) const;
};

class RenderSystem : public EngineModule {
public:
    explicit RenderSystem(RenderOptions options = {});
    ~RenderSystem() override;

    // The module of the running engine, or nullptr when none was added.
    static RenderSystem* get();

    bool headless() const { return headless_; }
    // Current output size in pixels (follows window resizes).
    int width() const { return width_; }
    int height() const { return height_; }
    // The window's id as the window system reports it in its events (0 when headless), for the
    // input module to match close and resize events.
    uint32_t windowId() const;

    // The last finished frame (headless: the off-screen picture; windowed: the kept copy, else
    // what the renderer's back buffer holds). Empty when nothing was drawn yet.
    std::optional<FrameImage> lastFrame() const;
    // Writes the last frame as a PNG file, atomically. False (one log line) on failure.
    bool screenshot(const std::string& path) const;

    // Number of frames drawn so far.
    uint64_t framesDrawn() const { return framesDrawn_; }
    // Geometry calls of the last frame drawn: triangles of one texture that were drawn one after
    // another (meshes, lines, plain shapes) go in one.
    uint64_t geometryCalls() const;

    // Backend access for engine modules (the GUI pass); game code never uses these. A module that
    // draws with the renderer outside the render stage says so with drewOver(): the off-screen
    // picture is otherwise redrawn only where the frame's own drawing changed.
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    SDL_Window* sdlWindow() const { return window_; }
    void drewOver();

    void render() override;
    void endOfFrame() override;

private:
    void updateSize();
    void drawCamera(Camera& cam);
    void updateVisibility();

    bool headless_ = true;
    bool keepLastFrame_ = false;
    bool draw_ = true;
    int width_ = 0, height_ = 0;
    bool videoInit_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* target_ = nullptr;  // headless picture
    FrameImage kept_;
    uint64_t framesDrawn_ = 0;
    uint64_t frameId_ = 0;  // counts render() calls, for the renderers' per-frame marks
    // Out-of-view renderers whose pictures are made ready per frame.
    static constexpr int kPreparedPerFrame = 4;
    int prepareBudget_ = 0;
    // Buffers kept from frame to frame, so that a steady frame allocates nothing.
    struct DrawItem {
        Renderer* r;
        int layer, order;
        float z;
        uint64_t creation;
    };
    std::vector<Renderer*> renderers_;
    std::vector<Camera*> cameras_;
    std::vector<DrawItem> items_;
    std::vector<std::pair<Weak<Renderer>, bool>> visibility_;
    std::unique_ptr<RenderBatch> batch_;
};

// The output size, for code that must not depend on the render module being there: the module's
// size, else the default 1280 x 720.
class Screen {
public:
    static int width();
    static int height();
    // Converts a point in window-system coordinates (origin top-left, y down, in window units)
    // to screen pixels (origin bottom-left, y up), allowing for high-density displays.
    static Vec2 fromWindow(float x, float y);
};

// Registers Camera, SpriteRenderer, MeshRenderer, LineRenderer, TrailRenderer and ParticleEmitter.
void registerRenderComponents();

}  // namespace dt
