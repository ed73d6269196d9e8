/*
 * Draws each frame, either into a window or, when headless or when no window can be had, into a
 * surface in memory. render() collects the renderers and cameras, gathers what the cameras see
 * into one batch, draws that batch, adds the debug lines and then reports visibility. endOfFrame()
 * follows it and shows the picture, so a copy for lastFrame() has to be read before that.
 * Rectangles and points here have y pointing up while SDL's points down, hence the flips against
 * the height. Screen and get() reach the system through g_system, which is null while there is
 * none.
 */
#include "engine/render/render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/core/component_type.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/render/renderers.h"
#include "engine/render/sdl/render_batch.h"
#include "engine/render/texture.h"

namespace dt {

namespace {
RenderSystem* g_system = nullptr;

// Rounds the edges rather than the size, so that rectangles sharing an edge meet without a gap or
// an overlap: x 0.4 with w 10.2 spans 0 to 11, and a neighbour starting at 10.6 starts at 11 too.
// With y up, the top edge becomes SDL's y: y 0 and h 100 on a screen 720 high give y 620.
SDL_Rect toSdlRect(const Rect& r, int screenHeight) {
    int x0 = static_cast<int>(std::lround(r.x)), x1 = static_cast<int>(std::lround(r.x + r.w));
    int y0 = static_cast<int>(std::lround(r.y)), y1 = static_cast<int>(std::lround(r.y + r.h));
    return {x0, screenHeight - y1, x1 - x0, y1 - y0};
}

// Clamped first, as a value outside 0 to 1 would otherwise wrap round in the cast; 0.5 gives
// 127.5, rounded to 128.
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// An SDL stream that appends to a byte vector (PNG encoding into memory).
struct MemWriter {
    std::vector<uint8_t> bytes;
    // May lie past the end after a seek; the next write then fills the gap with zeros.
    size_t pos = 0;
};

// The stream keeps a pointer to `m`, which must outlive it. Closing frees the stream alone and
// leaves the bytes with `m`. Null when SDL cannot allocate one.
SDL_RWops* memWriter(MemWriter& m) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &m;
    rw->size = [](SDL_RWops* c) -> Sint64 {
        return static_cast<Sint64>(static_cast<MemWriter*>(c->hidden.unknown.data1)->bytes.size());
    };
    rw->seek = [](SDL_RWops* c, Sint64 off, int whence) -> Sint64 {
        auto* w = static_cast<MemWriter*>(c->hidden.unknown.data1);
        Sint64 base = whence == RW_SEEK_SET   ? 0
                      : whence == RW_SEEK_CUR ? static_cast<Sint64>(w->pos)
                                              : static_cast<Sint64>(w->bytes.size());
        Sint64 p = base + off;
        // A seek before the start fails and leaves the position where it was.
        if (p < 0) return -1;
        w->pos = static_cast<size_t>(p);
        return p;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t n) -> size_t {
        auto* w = static_cast<MemWriter*>(c->hidden.unknown.data1);
        size_t len = size * n;
        // Grows only by what runs past the end, so that an encoder going back overwrites in place:
        // at position 90 of 100 bytes, 20 more make 110.
        if (w->pos + len > w->bytes.size()) w->bytes.resize(w->pos + len);
        std::memcpy(w->bytes.data() + w->pos, data, len);
        w->pos += len;
        return n;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}
}  // namespace

Color FrameImage::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    // Rows are stored top first while y counts from the bottom: in a picture 720 high, y 0 reads
    // row 719.
    const uint8_t* p = rgba.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Tries an accelerated window, then a software one, then the off-screen surface. When even that
// fails renderer_ stays null, and render(), endOfFrame() and lastFrame() return at once.
RenderSystem::RenderSystem(RenderOptions options)
    : headless_(options.headless), keepLastFrame_(options.keepLastFrame), draw_(options.draw) {
    width_ = std::max(1, options.width);
    height_ = std::max(1, options.height);
    if (!headless_) {
        bool noDisplay = false;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            videoInit_ = true;
            // SDL's display-less video drivers (tests, CI) gain nothing from a GPU renderer, and
            // their GL path pulls in graphics drivers that leak at exit: draw in software there.
            const char* driver = SDL_GetCurrentVideoDriver();
            noDisplay = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
            if (noDisplay) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_,
                                       height_, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        }
        if (window_) {
            if (!noDisplay)
                renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
            // Serves the display-less drivers and also a display whose accelerated renderer could
            // not be made.
            if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) {
            // No display: keep the game running, drawing off-screen.
            Log::error(std::string("render: no window (") + SDL_GetError() + "); drawing off-screen instead");
            if (window_) SDL_DestroyWindow(window_);
            window_ = nullptr;
            // Leads into the off-screen block below, which is why that one is a separate test and
            // not an else.
            headless_ = true;
        }
    }
    if (headless_) {
        target_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
        if (target_) renderer_ = SDL_CreateSoftwareRenderer(target_);
        if (!renderer_) Log::error(std::string("render: cannot make the off-screen renderer: ") + SDL_GetError());
    }
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    batch_ = std::make_unique<RenderBatch>();
    batch_->renderer = renderer_;
    batch_->target = headless_ ? target_ : nullptr;
    // On a high-DPI display the output can have more pixels than the window size asked for.
    updateSize();
    g_system = this;
}

uint64_t RenderSystem::geometryCalls() const { return batch_->calls; }

void RenderSystem::drewOver() {
    if (batch_) batch_->drawnOver = true;
}

// The order matters: textures can outlive this system, so they give up their device copies while
// the renderer still exists, and the surface goes after the software renderer that draws into it.
RenderSystem::~RenderSystem() {
    // A system made later may have taken the place already; it must stay reachable.
    if (g_system == this) g_system = nullptr;
    if (renderer_) {
        Texture::releaseDeviceTextures(renderer_);
        SDL_DestroyRenderer(renderer_);
    }
    if (target_) SDL_FreeSurface(target_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoInit_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The video subsystem brings helpers (the desktop bus for the screen saver) that only a
        // full shutdown releases; do it once nothing else of SDL is in use.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

RenderSystem* RenderSystem::get() { return g_system; }

uint32_t RenderSystem::windowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }

// Follows the window's output as it is resized. A failed query or an empty size keeps the last
// good one, and the off-screen size stays as it was set.
void RenderSystem::updateSize() {
    if (window_ && renderer_) {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) {
            width_ = w;
            height_ = h;
        }
    }
}

// Draws one frame without showing it; endOfFrame() does that.
void RenderSystem::render() {
    if (!renderer_) return;
    updateSize();
    SDL_RenderSetClipRect(renderer_, nullptr);
    Renderer::collect(renderers_);
    Camera::collect(cameras_);
    // One clear a frame: the first camera's own when it fills the whole screen with its colour,
    // else black here.
    bool firstClearsAll = false;
    if (!cameras_.empty() && cameras_.front()->clearFlags == CameraClear::SolidColor) {
        SDL_Rect clip = toSdlRect(cameras_.front()->pixelRect(), height_);
        // Alpha does not matter here, as drawCamera() writes a translucent background without
        // blending. On a 1280 x 720 screen a first camera 640 wide fails the test, and the black
        // fill is gathered first.
        firstClearsAll = clip.x <= 0 && clip.y <= 0 && clip.x + clip.w >= width_ && clip.y + clip.h >= height_;
    }
    // Raised before any drawing: a renderer whose seenFrame_ equals it has been in some camera's
    // view this frame, which updateVisibility() relies on.
    ++frameId_;
    // Shared by all cameras of the frame, not given to each.
    prepareBudget_ = kPreparedPerFrame;
    batch_->calls = 0;
    // Every camera gathers, then the frame is drawn at once: a camera's opaque pictures leave out
    // what lies under them in the cameras before.
    gatherInto(batch_.get());
    if (!firstClearsAll && draw_) {
        batch_->clip = {0, 0, width_, height_};
        gatherFill(*batch_, batch_->clip, {0, 0, 0, 255});
    }
    for (Camera* cam : cameras_) drawCamera(*cam);
    drawGathered(*batch_, true);
    // Ends the gathering only once the batch is drawn, since gathered drawing may still name
    // textures that are let go meanwhile.
    gatherInto(nullptr);

    // Drawing the cameras can leave a clip set; debug lines are cut to the main camera's rectangle
    // instead.
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (DebugDraw::enabled()) {
        Camera* cam = Camera::main();
        if (cam) {
            RenderContext ctx(*cam, renderer_, height_, frameId_, batch_.get());
            SDL_Rect clip = toSdlRect(cam->pixelRect(), height_);
            SDL_RenderSetClipRect(renderer_, &clip);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            DebugDraw::flush([&](Vec2 a, Vec2 b, Color c) {
                batch_->drawnOver = true;
                Vec2 sa = ctx.toScreen({a, 0}), sb = ctx.toScreen({b, 0});
                SDL_SetRenderDrawColor(renderer_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
                const auto h = static_cast<float>(height_);
                SDL_RenderDrawLineF(renderer_, sa.x, h - sa.y, sb.x, h - sb.y);
            });
            SDL_RenderSetClipRect(renderer_, nullptr);
        } else {
            // Without a main camera there is nothing to project with, so the lines go to a
            // callback that draws nothing.
            DebugDraw::flush([](Vec2, Vec2, Color) {});
        }
    }
    ++framesDrawn_;
    // Comes last because its handlers may destroy renderers, and the drawing above walks plain
    // pointers to them.
    updateVisibility();
}

// Gathers the background, then picks the renderers in view, sorts them and has each draw. It must
// run while render() is gathering, after renderers_ has been collected.
void RenderSystem::drawCamera(Camera& cam) {
    Rect pr = cam.pixelRect();
    SDL_Rect clip = toSdlRect(pr, height_);
    // A camera without area marks nothing as seen, so renderers that only it would show count as
    // not visible.
    if (clip.w <= 0 || clip.h <= 0) return;
    Rect view = cam.worldViewRect();
    batch_->clip = clip;
    RenderContext ctx(cam, renderer_, height_, frameId_, batch_.get());
    if (cam.clearFlags == CameraClear::SolidColor && draw_) {
        Color c = cam.backgroundColor;
        // Tested after rounding, so that an alpha of 0.999 (254.7, rounded to 255) still counts as
        // opaque.
        if (byte(c.a) == 255) {
            // Gathered like the rest, so that a picture covering the view leaves it out.
            ctx.fillRect(clip, {byte(c.r), byte(c.g), byte(c.b), 255});
        } else {
            // Set as it is, clear alpha included: after what the cameras before gathered.
            drawGathered(*batch_, false);
            SDL_RenderSetClipRect(renderer_, &clip);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
            SDL_RenderFillRect(renderer_, &clip);
            // Back to the mode the constructor set for the renderer.
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        }
    }
    items_.clear();
    for (Renderer* r : renderers_) {
        if (!cam.seesLayer(r->gameObject()->layer())) continue;
        auto b = r->worldBounds();
        // A renderer without bounds is neither drawn nor marked as seen.
        if (!b) continue;
        if (!b->overlaps(view)) {
            // Out of view for now: its pictures are made ready for when it comes in, a few a
            // frame so that a large scene's first frame stays short.
            if (!r->prepared_ && draw_ && prepareBudget_ > 0) {
                --prepareBudget_;
                r->prepared_ = true;
                r->prepare(ctx);
            }
            continue;
        }
        // Being in view counts as prepared, so going out of it later takes nothing from the
        // budget.
        r->prepared_ = true;
        items_.push_back({r, r->sortingLayerOrder(), r->orderInLayer, r->transform().position().z, r->creationOrder()});
    }
    // Creation order settles ties: std::sort does not keep the order of equal items, and
    // overlapping pictures could otherwise swap from frame to frame. Within one layer and order, z
    // 5 is drawn before z 2 and so lies under it.
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;  // further back first
        return a.creation < b.creation;
    });
    for (auto& it : items_) {
        if (draw_) it.r->draw(ctx);
        // Set even when draw_ is off, so that visibility is still reported without drawing.
        it.r->seenFrame_ = frameId_;
    }
}

// Notes every renderer's state before the first handler runs, so what one handler does cannot
// change what the others are told. A handler must not call render(), which would clear the list
// being walked.
void RenderSystem::updateVisibility() {
    // Handlers may disable or destroy renderers (their own or others'): each is looked up again.
    visibility_.clear();
    for (Renderer* r : renderers_) visibility_.push_back({Weak<Renderer>(r), r->seenFrame_ == frameId_});
    for (auto& [w, seen] : visibility_)
        if (Renderer* r = w.get(); r && r->isActiveAndEnabled()) r->setVisible(seen);
}

void RenderSystem::endOfFrame() {
    if (!renderer_) return;
    if (headless_) {
        // Carries out the queued drawing, so that target_ holds the finished frame.
        SDL_RenderFlush(renderer_);
        return;
    }
    // Read before presenting, after which SDL no longer defines what the back buffer holds. A
    // failed read empties kept_, so that lastFrame() gives nothing rather than an older picture.
    if (keepLastFrame_) {
        kept_.width = width_;
        kept_.height = height_;
        kept_.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, kept_.rgba.data(), width_ * 4) != 0)
            kept_ = FrameImage{};
    }
    SDL_RenderPresent(renderer_);
}

// With keepLastFrame_ this is the frame of the last endOfFrame(). A window without it is read
// directly, which has to happen between render() and endOfFrame().
std::optional<FrameImage> RenderSystem::lastFrame() const {
    if (!renderer_ || framesDrawn_ == 0) return std::nullopt;
    if (!headless_ && keepLastFrame_) {
        if (kept_.rgba.empty()) return std::nullopt;
        return kept_;
    }
    FrameImage f;
    f.width = width_;
    f.height = height_;
    f.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    SDL_RenderFlush(renderer_);
    if (headless_) {
        // Copied row by row, as the surface's pitch may be more than width * 4.
        for (int y = 0; y < height_; ++y)
            std::memcpy(f.rgba.data() + static_cast<size_t>(y) * width_ * 4,
                        static_cast<uint8_t*>(target_->pixels) + static_cast<size_t>(y) * target_->pitch,
                        static_cast<size_t>(width_) * 4);
    } else if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, f.rgba.data(), width_ * 4) != 0) {
        return std::nullopt;
    }
    return f;
}

bool RenderSystem::screenshot(const std::string& path) const {
    auto frame = lastFrame();
    if (!frame) {
        Log::error("screenshot \"" + path + "\": no frame has been drawn");
        return false;
    }
    // The surface borrows the frame's pixels, so `frame` must stay alive until it is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(frame->rgba.data(), frame->width, frame->height, 32,
                                                        frame->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        Log::error("screenshot \"" + path + "\": " + SDL_GetError());
        return false;
    }
    MemWriter mem;
    SDL_RWops* rw = memWriter(mem);
    // The final 1 makes the encoder close the stream, so it is not freed here.
    int rc = rw ? IMG_SavePNG_RW(s, rw, 1) : -1;
    SDL_FreeSurface(s);
    if (rc != 0 || mem.bytes.empty()) {
        Log::error("screenshot \"" + path + "\": cannot encode PNG: " + IMG_GetError());
        return false;
    }
    std::string err;
    // The PNG is complete in memory by now; a failed encoding never touches the file at `path`.
    if (!Files::writeAtomic(path, mem.bytes, &err)) {
        Log::error("screenshot \"" + path + "\": " + err);
        return false;
    }
    return true;
}

int Screen::width() { return g_system ? g_system->width() : 1280; }
int Screen::height() { return g_system ? g_system->height() : 720; }

// From window units with y down to drawing pixels with y up. For a 640 x 360 window with a 1280 x
// 720 output both scales are 2, so (100, 50) becomes (200, 620). Without a window the scales stay
// 1.
Vec2 Screen::fromWindow(float x, float y) {
    float sx = 1, sy = 1;
    if (g_system && g_system->sdlWindow()) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(g_system->sdlWindow(), &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = static_cast<float>(g_system->width()) / static_cast<float>(ww);
            sy = static_cast<float>(g_system->height()) / static_cast<float>(wh);
        }
    }
    return {x * sx, static_cast<float>(height()) - y * sy};
}

void registerRenderComponents() {
    ComponentRegistry::add(Camera::staticType());
    ComponentRegistry::add(SpriteRenderer::staticType());
    ComponentRegistry::add(MeshRenderer::staticType());
    ComponentRegistry::add(LineRenderer::staticType());
    ComponentRegistry::add(TrailRenderer::staticType());
    ComponentRegistry::add(ParticleEmitter::staticType());
}

}  // namespace dt
