#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/image_probe.h"

namespace dt {

namespace {

std::unordered_set<Texture*>& liveTextures() {
    static std::unordered_set<Texture*> s;
    return s;
}

// SDL2_image's SVG reader loses memory on files cut short; refuse those before it sees them.
bool looksLikeSvg(std::string_view text) {
    return text.find("<svg") != std::string_view::npos && text.rfind("</svg>") != std::string_view::npos;
}

// A length attribute of the <svg> element: a plain number, or one in px. False for other units
// (and percentages), whose size the reader works out itself.
bool svgLength(std::string_view tag, std::string_view name, double& out) {
    size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        size_t p = at + name.size();
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
        if (!startsWord || p >= tag.size() || tag[p] != '=') {
            at = p;
            continue;
        }
        ++p;
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) return false;
        char q = tag[p++];
        size_t end = tag.find(q, p);
        if (end == std::string_view::npos) return false;
        std::string v(tag.substr(p, end - p));
        char* rest = nullptr;
        out = std::strtod(v.c_str(), &rest);
        std::string_view unit(rest);
        while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.back()))) unit.remove_suffix(1);
        return rest != v.c_str() && (unit.empty() || unit == "px") && std::isfinite(out);
    }
    return false;
}

// The SVG's own size read from its <svg> element: width and height, else the viewBox's. False
// when the element does not give it in pixels.
bool svgHeaderSize(std::string_view text, int& w, int& h) {
    size_t open = text.find("<svg");
    if (open == std::string_view::npos) return false;
    size_t close = text.find('>', open);
    if (close == std::string_view::npos) return false;
    std::string_view tag = text.substr(open, close - open);
    double dw = 0, dh = 0;
    bool hasW = svgLength(tag, "width", dw), hasH = svgLength(tag, "height", dh);
    if (!hasW || !hasH) {
        size_t vb = tag.find("viewBox");
        if (vb == std::string_view::npos) return false;
        size_t q = tag.find_first_of("\"'", vb);
        if (q == std::string_view::npos) return false;
        std::string v(tag.substr(q + 1, tag.find(tag[q], q + 1) - q - 1));
        for (char& c : v)
            if (c == ',') c = ' ';
        double x, y, vw, vh;
        if (std::sscanf(v.c_str(), "%lf %lf %lf %lf", &x, &y, &vw, &vh) != 4) return false;
        if (!hasW) dw = vw;
        if (!hasH) dh = vh;
    }
    if (!(dw >= 0.5 && dh >= 0.5 && dw < 1e6 && dh < 1e6)) return false;
    // The reader rounds its sizes the same way.
    w = static_cast<int>(dw + 0.5);
    h = static_cast<int>(dh + 0.5);
    return w > 0 && h > 0;
}

// Rasterises SVG bytes at w x h (both above 0), as RGBA32; null when the reader fails or the size
// is over the picture pixel limit (0 x 0, the picture's own size, was checked by its header).
SDL_Surface* rasteriseSvg(const std::string& svg, int w, int h) {
    if ((w != 0 || h != 0) && !rasterRefusal(w, h).empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    if (s && s->format->format != SDL_PIXELFORMAT_RGBA32) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        s = c;
    }
    return s;
}

bool allOpaque(const SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            if (row[x * 4 + 3] != 255) return false;
    }
    return true;
}

// Rasters larger than this on a side are not made: the nearest one there is is scaled instead.
constexpr int kMaxRasterSide = 4096;
// Rasters kept per SVG besides its nominal one.
constexpr size_t kMaxRasters = 3;

}  // namespace

// --- Texture -------------------------------------------------------------------------------

Texture::~Texture() {
    if (device_) SDL_DestroyTexture(device_);
    if (surface_) SDL_FreeSurface(surface_);
    for (SizedRaster& r : rasters_) {
        if (r.device) SDL_DestroyTexture(r.device);
        SDL_FreeSurface(r.surface);
    }
    liveTextures().erase(this);
}

std::shared_ptr<Texture> Texture::adopt(SDL_Surface* s, std::string source, float rasterScale) {
    if (!s) return nullptr;
    SDL_Surface* rgba = s;
    if (s->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!rgba) {
            Log::error("picture \"" + source + "\": cannot convert to RGBA: " + SDL_GetError());
            return nullptr;
        }
    }
    std::shared_ptr<Texture> t(new Texture());
    t->surface_ = rgba;
    t->opaque_ = allOpaque(rgba);
    t->width_ = rgba->w;
    t->height_ = rgba->h;
    t->rasterScale_ = rasterScale;
    t->source_ = std::move(source);
    liveTextures().insert(t.get());
    return t;
}

std::shared_ptr<Texture> Texture::fromBytes(const void* data, size_t size, const std::string& source, int width,
                                            int height) {
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        Log::error("picture \"" + source + "\": empty or too large");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) {
        Log::error("picture \"" + source + "\": " + SDL_GetError());
        return nullptr;
    }
    // The header decides the decoder and whether the picture is decoded at all.
    const ImageHeader header = probeImage(data, size);
    if (std::string why = pictureRefusal(data, size); !why.empty()) {
        SDL_RWclose(rw);
        Log::error("picture \"" + source + "\": refused: " + why);
        return nullptr;
    }
    if (header.format == ImageFormat::Svg) {
        SDL_RWclose(rw);
        std::string_view text(static_cast<const char*>(data), size);
        auto svg = std::make_shared<const std::string>(text);
        int ow = 0, oh = 0;
        SDL_Surface* own = nullptr;  // rasterised only when the <svg> element does not tell the size
        if (!looksLikeSvg(text) || !svgHeaderSize(text, ow, oh)) {
            own = looksLikeSvg(text) ? rasteriseSvg(*svg, 0, 0) : nullptr;
            if (own) ow = own->w, oh = own->h;
            if (!own || ow <= 0 || oh <= 0) {
                if (own) SDL_FreeSurface(own);
                Log::error("picture \"" + source + "\": not a readable SVG picture");
                return nullptr;
            }
        }
        int w = width, h = height;
        if (w <= 0 && h <= 0) {
            w = ow;
            h = oh;
        } else if (w <= 0)
            w = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * ow / oh)));
        else if (h <= 0)
            h = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * oh / ow)));
        if (std::string why = rasterRefusal(w, h); !why.empty()) {
            if (own) SDL_FreeSurface(own);
            Log::error("picture \"" + source + "\": refused at the asked size: " + why);
            return nullptr;
        }
        std::shared_ptr<Texture> t(new Texture());
        if (own && own->w == w && own->h == h) {
            t->surface_ = own;
            t->opaque_ = allOpaque(own);
        } else if (own) {
            SDL_FreeSurface(own);
        }
        t->svg_ = std::move(svg);
        t->width_ = w;
        t->height_ = h;
        t->rasterScale_ = static_cast<float>(w) / static_cast<float>(ow);
        t->source_ = source;
        liveTextures().insert(t.get());
        return t;
    }
    SDL_Surface* s = header.format == ImageFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!s || s->w <= 0 || s->h <= 0) {
        if (s) SDL_FreeSurface(s);
        Log::error("picture \"" + source + "\": not a PNG, JPEG or SVG picture (" + IMG_GetError() + ")");
        return nullptr;
    }
    return adopt(s, source, 1);
}

std::shared_ptr<Texture> Texture::fromFile(const std::filesystem::path& file, int width, int height) {
    auto bytes = Files::readBytes(file);
    if (!bytes) {
        Log::error("picture \"" + file.string() + "\": cannot read the file");
        return nullptr;
    }
    return fromBytes(bytes->data(), bytes->size(), file.string(), width, height);
}

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, const uint8_t* rgba, std::string name) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        if (rgba)
            std::memcpy(row, rgba + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
        else
            std::memset(row, 0, static_cast<size_t>(width) * 4);
    }
    return adopt(s, std::move(name), 1);
}

std::shared_ptr<Texture> Texture::solid(Color c, std::string name) {
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    uint8_t px[4] = {b(c.r), b(c.g), b(c.b), b(c.a)};
    return fromPixels(1, 1, px, std::move(name));
}

SDL_Surface* Texture::surface() const {
    if (surface_ || !svg_ || rasterFailed_) return surface_;
    surface_ = rasteriseSvg(*svg_, width_, height_);
    if (surface_) {
        opaque_ = allOpaque(surface_);
    } else {
        rasterFailed_ = true;
        Log::error("picture \"" + source_ + "\": cannot rasterise the SVG picture (" + IMG_GetError() + ")");
    }
    return surface_;
}

Color Texture::pixel(int x, int y) const {
    SDL_Surface* s = surface();
    if (!s || x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch + x * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

size_t Texture::opaqueTexels() const {
    SDL_Surface* s = surface();
    if (!s) return 0;
    size_t n = 0;
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < width_; ++x)
            if (row[x * 4 + 3] > 0) ++n;
    }
    return n;
}

size_t Texture::liveCount() { return liveTextures().size(); }

namespace {
SDL_Texture* makeDevice(SDL_Renderer* r, SDL_Surface* s, const std::string& source) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    } else {
        Log::error("picture \"" + source + "\": cannot make a device texture: " + SDL_GetError());
    }
    return t;
}
}  // namespace

SDL_Texture* Texture::deviceTexture(SDL_Renderer* r) const {
    if (device_ && deviceOwner_ == r) return device_;
    if (device_) SDL_DestroyTexture(device_);
    device_ = nullptr;
    deviceOwner_ = r;
    if (SDL_Surface* s = surface()) device_ = makeDevice(r, s, source_);
    return device_;
}

void Texture::releaseDeviceTextures(SDL_Renderer* r) {
    for (Texture* t : liveTextures()) {
        if (t->device_ && t->deviceOwner_ == r) {
            SDL_DestroyTexture(t->device_);
            t->device_ = nullptr;
            t->deviceOwner_ = nullptr;
        }
        for (SizedRaster& s : t->rasters_)
            if (s.device && s.owner == r) {
                SDL_DestroyTexture(s.device);
                s.device = nullptr;
                s.owner = nullptr;
            }
    }
}

Texture::SizedRaster* Texture::rasterAt(int w, int h) const {
    for (SizedRaster& s : rasters_)
        if (s.width == w && s.height == h) return &s;
    return nullptr;
}

Texture::Raster Texture::deviceOf(SDL_Renderer* r, SizedRaster& s) const {
    if (!s.device || s.owner != r) {
        if (s.device) SDL_DestroyTexture(s.device);
        s.device = makeDevice(r, s.surface, source_);
        s.owner = r;
    }
    return {s.device, s.width, s.height, s.opaque};
}

void Texture::prepare(SDL_Renderer* r, int w, int h) const {
    if (!svg_ || w <= 0 || h <= 0 || w > kMaxRasterSide || h > kMaxRasterSide) return;
    if ((w == width_ && h == height_) || rasterAt(w, h)) return;
    uint64_t newest = 0;
    for (const SizedRaster& s : rasters_) newest = std::max(newest, s.used);
    SDL_Surface* s = rasteriseSvg(*svg_, w, h);
    if (!s) return;
    if (rasters_.size() >= kMaxRasters) {
        auto oldest = std::min_element(rasters_.begin(), rasters_.end(),
                                       [](const SizedRaster& a, const SizedRaster& b) { return a.used < b.used; });
        if (oldest->device) SDL_DestroyTexture(oldest->device);
        SDL_FreeSurface(oldest->surface);
        rasters_.erase(oldest);
    }
    rasters_.push_back({w, h, s, nullptr, nullptr, allOpaque(s), newest});
    std::erase_if(asked_, [&](const Ask& a) { return a.width == w && a.height == h; });
    (void)r;
}

Texture::Raster Texture::raster(SDL_Renderer* r, int w, int h, uint64_t frame) const {
    auto nominal = [&]() -> Raster {
        SDL_Texture* t = deviceTexture(r);
        return {t, width_, height_, opaque_};
    };
    if (!svg_ || w <= 0 || h <= 0 || (w == width_ && h == height_)) return nominal();
    if (SizedRaster* s = rasterAt(w, h)) {
        s->used = frame;
        return deviceOf(r, *s);
    }
    bool fits = w <= kMaxRasterSide && h <= kMaxRasterSide;
    bool none = !surface_ && rasters_.empty();
    auto ask = std::find_if(asked_.begin(), asked_.end(), [&](const Ask& a) { return a.width == w && a.height == h; });
    bool steady = ask != asked_.end() && ask->frame != frame;
    if (fits && (none || steady)) {
        prepare(r, w, h);
        if (SizedRaster* s = rasterAt(w, h)) {
            s->used = frame;
            return deviceOf(r, *s);
        }
    }
    if (fits && ask == asked_.end()) {
        if (asked_.size() >= 4) asked_.erase(asked_.begin());
        asked_.push_back({w, h, frame});
    }
    // The raster nearest in size: the nominal one, or one made for another size.
    auto far = [&](int rw, int rh) {
        return std::fabs(std::log(static_cast<double>(rw) * rh / (static_cast<double>(w) * h)));
    };
    SizedRaster* best = nullptr;
    double bestFar = surface_ || rasters_.empty() ? far(width_, height_) : 1e30;
    for (SizedRaster& s : rasters_)
        if (double f = far(s.width, s.height); f < bestFar) best = &s, bestFar = f;
    if (!best) return nominal();
    best->used = frame;
    return deviceOf(r, *best);
}

}  // namespace dt
