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
#include "engine/render/sdl/pixels.h"
#include "engine/render/sdl/render_batch.h"

namespace dt {

namespace {

std::unordered_set<Texture*>& liveTextures() {
    static std::unordered_set<Texture*> s;
    return s;
}

// Drawing gathered for the frame may still name a device texture or a raster's pixels: they go
// once it is drawn.
void destroyDevice(SDL_Texture* t) { retire(t); }
void freePixels(SDL_Surface* s) { retire(s); }

uint64_t g_rasterisations = 0;
size_t g_turnedBytes = 0;
uint64_t g_turnedUse = 0;  // counts uses of turned rasters, for dropping the least recently used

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

// Removes every attribute `name` (a whole name, with its quoted value) from an element's tag.
void eraseAttribute(std::string& tag, std::string_view name) {
    size_t at = 0;
    while ((at = tag.find(name, at)) != std::string::npos) {
        size_t p = at + name.size();
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
        const bool whole = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        if (!whole || p >= tag.size() || tag[p] != '=') {
            at = p;
            continue;
        }
        ++p;
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
        size_t end = p < tag.size() && (tag[p] == '"' || tag[p] == '\'') ? tag.find(tag[p], p + 1) : std::string::npos;
        if (end == std::string::npos) return;
        tag.erase(at - 1, end + 1 - (at - 1));
        at -= 1;
    }
}

// The SVG text with its <svg> element sized w x h and its picture stretched to fill that, so
// that the reader (which keeps the aspect of the size it is given) rasterises at exactly w x h;
// own x own is the picture's own size, for an element without a viewBox.
std::string sizedSvg(const std::string& svg, int w, int h, int ownW, int ownH) {
    const size_t open = svg.find("<svg");
    const size_t close = open == std::string::npos ? open : svg.find('>', open);
    if (close == std::string::npos) return svg;
    std::string tag = svg.substr(open + 4, close - open - 4);
    for (std::string_view a : {"width", "height", "preserveAspectRatio"}) eraseAttribute(tag, a);
    std::string head =
        " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" preserveAspectRatio=\"none\"";
    if (tag.find("viewBox") == std::string::npos)
        head += " viewBox=\"0 0 " + std::to_string(ownW) + " " + std::to_string(ownH) + "\"";
    return svg.substr(0, open + 4) + head + tag + svg.substr(close);
}

// Rasterises SVG bytes as RGBA32 at w x h (both above 0: stretched to exactly that size from
// its own, ownW x ownH) or at its own size (0 x 0, checked by its header); null when the reader
// fails or the size is over the picture pixel limit.
SDL_Surface* rasteriseSvg(const std::string& svg, int w, int h, int ownW = 0, int ownH = 0) {
    if ((w != 0 || h != 0) && !rasterRefusal(w, h).empty()) return nullptr;
    const bool stretch = w > 0 && h > 0 && ownW > 0 && ownH > 0;
    const std::string sized = stretch ? sizedSvg(svg, w, h, ownW, ownH) : std::string();
    const std::string& text = stretch ? sized : svg;
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    if (s) ++g_rasterisations;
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

// Two rectangles of fully opaque pixels through the middle of a picture: the widest run of the
// middle row grown up and down while whole, and the tallest run of the middle column grown left
// and right. For a rounded panel they cover all but its corners. Empty when the middle pixel is
// not opaque.
void opaqueCores(const SDL_Surface* s, PixelRect out[2]) {
    out[0] = out[1] = {};
    const int w = s->w, h = s->h, cx = w / 2, cy = h / 2;
    auto solid = [&](int x, int y) {
        return static_cast<const uint8_t*>(
                   s->pixels)[static_cast<size_t>(y) * s->pitch + static_cast<size_t>(x) * 4 + 3] == 255;
    };
    if (w <= 0 || h <= 0 || !solid(cx, cy)) return;
    // Across: the middle row's run, then whole rows on both sides.
    int x0 = cx, x1 = cx, y0 = cy, y1 = cy;
    while (x0 > 0 && solid(x0 - 1, cy)) --x0;
    while (x1 + 1 < w && solid(x1 + 1, cy)) ++x1;
    auto rowSolid = [&](int y) {
        for (int x = x0; x <= x1; ++x)
            if (!solid(x, y)) return false;
        return true;
    };
    while (y0 > 0 && rowSolid(y0 - 1)) --y0;
    while (y1 + 1 < h && rowSolid(y1 + 1)) ++y1;
    out[0] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    // Along: the middle column's run, then whole columns on both sides.
    y0 = y1 = cy;
    while (y0 > 0 && solid(cx, y0 - 1)) --y0;
    while (y1 + 1 < h && solid(cx, y1 + 1)) ++y1;
    auto columnSolid = [&](int x) {
        for (int y = y0; y <= y1; ++y)
            if (!solid(x, y)) return false;
        return true;
    };
    x0 = x1 = cx;
    while (x0 > 0 && columnSolid(x0 - 1)) --x0;
    while (x1 + 1 < w && columnSolid(x1 + 1)) ++x1;
    out[1] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Rasters larger than this on a side are not made: the nearest one there is is scaled instead.
constexpr int kMaxRasterSide = 4096;
// Rasters kept per SVG besides its nominal one: enough for a repeating pulse of up to a tenth.
constexpr size_t kMaxRasters = 4;
// A size that moves is drawn from a raster this far off (in log scale) rather than rasterised.
constexpr double kMovingTolerance = 0.25;

// Whether every pixel holds the same four bytes; those bytes when so.
bool uniformPixels(const SDL_Surface* s, uint32_t& out) {
    if (!s || s->w <= 0 || s->h <= 0) return false;
    const uint32_t first = *static_cast<const uint32_t*>(s->pixels);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            static_cast<size_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if (row[x] != first) return false;
    }
    out = first;
    return true;
}

// The part (sx, sy, sw, sh) of an RGBA32 picture, stretched to ow x oh, mirrored left to right
// when asked, then turned clockwise by `degrees` (screen y down) about its centre, into a new
// picture just large enough. A pixel shows the part where its centre falls on it, sampled
// bilinearly in premultiplied alpha (the part's edge texels repeated outwards, as a stretched
// copy does); quarter turns at 1:1 copy texels exactly.
SDL_Surface* turnPixels(const SDL_Surface* src, int sx, int sy, int sw, int sh, int ow, int oh, int degrees,
                        bool mirror) {
    const bool quarter = degrees % 90 == 0;
    double c, s;
    if (quarter) {
        const int q = degrees / 90;
        c = q == 0 ? 1 : q == 2 ? -1 : 0;
        s = q == 1 ? 1 : q == 3 ? -1 : 0;
    } else {
        const double a = degrees * 3.14159265358979323846 / 180;
        c = std::cos(a);
        s = std::sin(a);
    }
    const int W = static_cast<int>(std::ceil(std::fabs(c) * ow + std::fabs(s) * oh - 1e-6)),
              H = static_cast<int>(std::ceil(std::fabs(s) * ow + std::fabs(c) * oh - 1e-6));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, W), std::max(1, H), 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    const bool exact = quarter && ow == sw && oh == sh;
    const auto* base = static_cast<const uint8_t*>(src->pixels);
    auto texel = [&](int x, int y) {
        x = std::clamp(x, 0, sw - 1);
        y = std::clamp(y, 0, sh - 1);
        return reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(sy + y) * src->pitch)[sx + x];
    };
    const double m = mirror ? -1 : 1, kx = static_cast<double>(sw) / ow, ky = static_cast<double>(sh) / oh;
    // The part's texel coordinates of an output pixel's centre move by a fixed step along a row.
    const double stepX = m * c * kx, stepY = -s * ky;
    for (int Y = 0; Y < out->h; ++Y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + static_cast<size_t>(Y) * out->pitch);
        std::memset(row, 0, static_cast<size_t>(out->w) * 4);
        const double dy = Y + 0.5 - out->h * 0.5, dx0 = 0.5 - out->w * 0.5;
        // The pixel's centre turned back, mirrored back and unstretched: part texels, from its
        // top-left corner.
        const double ux0 = sw * 0.5 + m * (c * dx0 + s * dy) * kx, uy0 = sh * 0.5 + (c * dy - s * dx0) * ky;
        // The columns whose centres fall on the part: where 0 <= u < size along both axes.
        double lo = 0, hi = out->w;
        auto within = [&](double u0, double du, double size) {
            if (du == 0) {
                if (u0 < 0 || u0 >= size) hi = lo;
                return;
            }
            double a0 = -u0 / du, a1 = (size - u0) / du;
            if (a0 > a1) std::swap(a0, a1);
            lo = std::max(lo, std::floor(a0) - 1);
            hi = std::min(hi, std::ceil(a1) + 1);
        };
        within(ux0, stepX, sw);
        within(uy0, stepY, sh);
        for (int X = static_cast<int>(std::max(0.0, lo)); X < static_cast<int>(std::min<double>(out->w, hi)); ++X) {
            const double ux = ux0 + X * stepX, uy = uy0 + X * stepY;
            if (ux < 0 || uy < 0 || ux >= sw || uy >= sh) continue;
            if (exact) {
                row[X] = texel(static_cast<int>(ux), static_cast<int>(uy));
                continue;
            }
            // Bilinear, with weights in 1/256ths.
            const double fx = ux - 0.5, fy = uy - 0.5, x0 = std::floor(fx), y0 = std::floor(fy);
            const auto tx = static_cast<uint32_t>((fx - x0) * 256), ty = static_cast<uint32_t>((fy - y0) * 256);
            const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
            const uint32_t q[4] = {texel(ix, iy), texel(ix + 1, iy), texel(ix, iy + 1), texel(ix + 1, iy + 1)};
            const uint32_t w[4] = {(256 - tx) * (256 - ty), tx * (256 - ty), (256 - tx) * ty, tx * ty};
            if ((q[0] & q[1] & q[2] & q[3]) >> 24 == 255) {
                // All opaque: the colours mixed as they are.
                uint32_t out4 = 0xFF000000u;
                for (int ch = 0; ch < 3; ++ch) {
                    uint32_t sum = 0;
                    for (int k = 0; k < 4; ++k) sum += w[k] * ((q[k] >> (8 * ch)) & 0xFF);
                    out4 |= ((sum + 32768) >> 16) << (8 * ch);
                }
                row[X] = out4;
                continue;
            }
            if (((q[0] | q[1] | q[2] | q[3]) >> 24) == 0) continue;  // all clear
            // Mixed: in premultiplied alpha.
            uint64_t a = 0, ch[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const uint64_t wa = uint64_t{w[k]} * (q[k] >> 24);
                a += wa;
                for (int j = 0; j < 3; ++j) ch[j] += wa * ((q[k] >> (8 * j)) & 0xFF);
            }
            if (a < 32768) continue;
            uint32_t out4 = static_cast<uint32_t>(std::min<uint64_t>(255, (a + 32768) >> 16)) << 24;
            for (int j = 0; j < 3; ++j)
                out4 |= static_cast<uint32_t>(std::min<uint64_t>(255, (ch[j] + a / 2) / a)) << (8 * j);
            row[X] = out4;
        }
    }
    return out;
}

}  // namespace

// --- Texture -------------------------------------------------------------------------------

Texture::~Texture() {
    if (device_) destroyDevice(device_);
    freePixels(surface_);
    for (SizedRaster& r : rasters_) {
        if (r.device) destroyDevice(r.device);
        freePixels(r.surface);
    }
    for (TurnedRaster& t : turned_) dropTurned(t);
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
    opaqueCores(rgba, t->core_);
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
            opaqueCores(own, t->core_);
        } else if (own) {
            SDL_FreeSurface(own);
        }
        t->svg_ = std::move(svg);
        t->ownWidth_ = ow;
        t->ownHeight_ = oh;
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
    surface_ = rasteriseSvg(*svg_, width_, height_, ownWidth_, ownHeight_);
    if (surface_) {
        opaque_ = allOpaque(surface_);
        opaqueCores(surface_, core_);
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
        // A number no other device texture has had, for telling drawing of one from another's.
        static uintptr_t serial = 0;
        SDL_SetTextureUserData(t, reinterpret_cast<void*>(++serial));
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
    if (device_) destroyDevice(device_);
    device_ = nullptr;
    deviceOwner_ = r;
    if (SDL_Surface* s = surface()) device_ = makeDevice(r, s, source_);
    return device_;
}

void Texture::releaseDeviceTextures(SDL_Renderer* r) {
    for (Texture* t : liveTextures()) {
        if (t->device_ && t->deviceOwner_ == r) {
            destroyDevice(t->device_);
            t->device_ = nullptr;
            t->deviceOwner_ = nullptr;
        }
        for (SizedRaster& s : t->rasters_)
            if (s.device && s.owner == r) {
                destroyDevice(s.device);
                s.device = nullptr;
                s.owner = nullptr;
            }
        for (TurnedRaster& s : t->turned_)
            if (s.device && s.owner == r) dropTurned(s);
    }
}

uint64_t Texture::rasterisations() { return g_rasterisations; }

std::optional<Color> Texture::oneColour() const {
    if (oneColour_ < 0) {
        oneColour_ = 0;
        uint32_t bytes = 0;
        bool one = false;
        constexpr int kSide = 512;
        if (!svg_ || (surface_ && surface_->w <= kSide && surface_->h <= kSide)) {
            one = uniformPixels(surface(), bytes);
        } else if (ownWidth_ > 0 && ownHeight_ > 0) {
            // A tiny raster turns most pictures down at once; one that is a single colour there
            // is checked at its own size.
            const int own = std::max(ownWidth_, ownHeight_);
            for (int side : {std::min(16, own), std::min(kSide, own)}) {
                const double k = static_cast<double>(side) / own;
                SDL_Surface* probe =
                    rasteriseSvg(*svg_, std::max(1, static_cast<int>(std::lround(ownWidth_ * k))),
                                 std::max(1, static_cast<int>(std::lround(ownHeight_ * k))), ownWidth_, ownHeight_);
                one = uniformPixels(probe, bytes);
                if (probe) SDL_FreeSurface(probe);
                if (!one || side == own) break;
            }
        }
        if (one) {
            const auto* p = reinterpret_cast<const uint8_t*>(&bytes);  // RGBA32: R G B A in memory
            oneColour_ = 1;
            colour_ = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
        }
    }
    if (oneColour_ == 1) return colour_;
    return std::nullopt;
}

Texture::SizedRaster* Texture::rasterAt(int w, int h) const {
    for (SizedRaster& s : rasters_)
        if (s.width == w && s.height == h) return &s;
    return nullptr;
}

Texture::Raster Texture::deviceOf(SDL_Renderer* r, SizedRaster& s) const {
    if (r && (!s.device || s.owner != r)) {
        if (s.device) destroyDevice(s.device);
        s.device = makeDevice(r, s.surface, source_);
        s.owner = r;
    }
    return {r ? s.device : nullptr, s.surface->w, s.surface->h, s.opaque, {s.core[0], s.core[1]}, s.surface};
}

Texture::SizedRaster* Texture::makeRaster(int rw, int rh, uint64_t frame) const {
    SDL_Surface* s = rasteriseSvg(*svg_, rw, rh, ownWidth_, ownHeight_);
    if (!s) return nullptr;
    if (rasters_.size() >= kMaxRasters) {
        auto oldest = std::min_element(rasters_.begin(), rasters_.end(),
                                       [](const SizedRaster& a, const SizedRaster& b) { return a.used < b.used; });
        if (oldest->device) destroyDevice(oldest->device);
        freePixels(oldest->surface);
        rasters_.erase(oldest);
    }
    std::erase_if(asked_, [&](const Ask& a) { return a.width == rw && a.height == rh; });
    SizedRaster made{rw, rh, s, nullptr, nullptr, allOpaque(s), {}, frame};
    opaqueCores(s, made.core);
    rasters_.push_back(made);
    return &rasters_.back();
}

void Texture::prepare(SDL_Renderer* r, int w, int h) const {
    (void)r;
    if (!svg_ || w <= 0 || h <= 0 || oneColour()) return;
    const int rw = w, rh = h, nw = width_, nh = height_;
    if (rw > kMaxRasterSide || rh > kMaxRasterSide || (rw == nw && rh == nh)) return;
    auto near = [&](int aw, int ah) {
        return std::max(std::fabs(std::log(static_cast<double>(aw) / rw)),
                        std::fabs(std::log(static_cast<double>(ah) / rh))) <= kRasterTolerance;
    };
    if (surface_ && near(nw, nh)) return;
    for (const SizedRaster& s : rasters_)
        if (near(s.width, s.height)) return;
    uint64_t newest = 0;
    for (const SizedRaster& s : rasters_) newest = std::max(newest, s.used);
    makeRaster(rw, rh, newest);
}

Texture::Raster Texture::raster(SDL_Renderer* r, int w, int h, uint64_t frame) const {
    auto nominal = [&]() -> Raster {
        SDL_Texture* t = r ? deviceTexture(r) : nullptr;
        if (!r) surface();
        return {
            t,       surface_ ? surface_->w : width_, surface_ ? surface_->h : height_, opaque_, {core_[0], core_[1]},
            surface_};
    };
    if (!svg_ || w <= 0 || h <= 0) return nominal();
    const int rw = w, rh = h, nw = width_, nh = height_;
    if (rw == nw && rh == nh) return nominal();
    if (SizedRaster* s = rasterAt(rw, rh)) {
        s->used = frame;
        return deviceOf(r, *s);
    }
    // The raster nearest in scale: the nominal one when it exists, or one made for another size.
    auto far = [&](int aw, int ah) {
        return std::max(std::fabs(std::log(static_cast<double>(aw) / rw)),
                        std::fabs(std::log(static_cast<double>(ah) / rh)));
    };
    SizedRaster* best = nullptr;
    double bestFar = surface_ ? far(nw, nh) : 1e30;
    for (SizedRaster& s : rasters_)
        if (double f = far(s.width, s.height); f < bestFar) best = &s, bestFar = f;
    if (bestFar > kRasterTolerance) {
        const bool fits = rw <= kMaxRasterSide && rh <= kMaxRasterSide;
        auto ask =
            std::find_if(asked_.begin(), asked_.end(), [&](const Ask& a) { return a.width == rw && a.height == rh; });
        const bool rests = ask != asked_.end() && ask->frame != frame;
        if (fits && (bestFar > kMovingTolerance || rests)) {
            if (SizedRaster* s = makeRaster(rw, rh, frame)) return deviceOf(r, *s);
        } else if (fits && ask == asked_.end()) {
            if (asked_.size() >= 4) asked_.erase(asked_.begin());
            asked_.push_back({rw, rh, frame});
        }
    }
    if (!best) return nominal();
    best->used = frame;
    return deviceOf(r, *best);
}

// --- Turned rasters ------------------------------------------------------------------------

size_t Texture::turnedBytes() { return g_turnedBytes; }

void Texture::dropTurned(TurnedRaster& t) {
    if (!t.device && !t.pixels) return;
    if (t.device) destroyDevice(t.device);
    freePixels(t.pixels);
    t.device = nullptr;
    t.pixels = nullptr;
    t.owner = nullptr;
    g_turnedBytes -= static_cast<size_t>(t.width) * t.height * 4;
}

void Texture::trimTurned(size_t room) {
    while (g_turnedBytes + room > kTurnedBytes && g_turnedBytes > 0) {
        Texture* owner = nullptr;
        size_t at = 0;
        uint64_t oldest = UINT64_MAX;
        for (Texture* t : liveTextures())
            for (size_t i = 0; i < t->turned_.size(); ++i)
                if ((t->turned_[i].device || t->turned_[i].pixels) && t->turned_[i].used < oldest) {
                    oldest = t->turned_[i].used;
                    owner = t;
                    at = i;
                }
        if (!owner) break;
        dropTurned(owner->turned_[at]);
        owner->turned_.erase(owner->turned_.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

Texture::TurnedRaster* Texture::findTurned(const Raster& up, const SDL_Rect& src, int outW, int outH, int degrees,
                                           bool mirror) const {
    for (TurnedRaster& t : turned_)
        if (t.fromW == up.width && t.fromH == up.height && t.srcX == src.x && t.srcY == src.y && t.srcW == src.w &&
            t.srcH == src.h && t.outW == outW && t.outH == outH && t.degrees == degrees && t.mirror == mirror)
            return &t;
    return nullptr;
}

Texture::Raster Texture::turned(SDL_Renderer* r, const Raster& up, const SDL_Rect& src, int outW, int outH, int degrees,
                                bool mirror) const {
    degrees = ((degrees % 360) + 360) % 360;
    if (!up.pixels || src.w <= 0 || src.h <= 0 || outW <= 0 || outH <= 0 || !rasterRefusal(outW, outH).empty())
        return {};
    TurnedRaster* kept = findTurned(up, src, outW, outH, degrees, mirror);
    if ((!kept || !(kept->device || kept->pixels) || kept->owner != r) && degrees % 90 != 0) {
        // One turned a degree either way serves: a tilt rocking about a half degree does not
        // make a raster at every rock.
        for (int near : {degrees - 1, degrees + 1})
            if (TurnedRaster* n = findTurned(up, src, outW, outH, (near + 360) % 360, mirror);
                n && (n->device || n->pixels) && n->owner == r) {
                kept = n;
                break;
            }
    }
    if (kept) {
        if ((kept->device || kept->pixels) && kept->owner == r) {
            kept->used = ++g_turnedUse;
            return {kept->device, kept->width, kept->height, false, {kept->core[0], kept->core[1]}, kept->pixels};
        }
        dropTurned(*kept);
        turned_.erase(turned_.begin() + (kept - turned_.data()));
    }
    SDL_Surface* s = turnPixels(up.pixels, src.x, src.y, src.w, src.h, outW, outH, degrees, mirror);
    if (!s) return {};
    const size_t bytes = static_cast<size_t>(s->w) * s->h * 4;
    trimTurned(bytes);
    TurnedRaster t;
    t.fromW = up.width;
    t.fromH = up.height;
    t.srcX = src.x;
    t.srcY = src.y;
    t.srcW = src.w;
    t.srcH = src.h;
    t.outW = outW;
    t.outH = outH;
    t.degrees = degrees;
    t.mirror = mirror;
    t.width = s->w;
    t.height = s->h;
    t.owner = r;
    t.used = ++g_turnedUse;
    opaqueCores(s, t.core);
    if (r) {
        // Only the device copy is kept; a renderer drawing from pixels (r null) keeps these.
        t.device = makeDevice(r, s, source_);
        SDL_FreeSurface(s);
        if (!t.device) return {};
    } else {
        t.pixels = s;
    }
    g_turnedBytes += bytes;
    turned_.push_back(t);
    return {t.device, t.width, t.height, false, {t.core[0], t.core[1]}, t.pixels};
}

Texture::Raster Texture::stretched(SDL_Renderer* r, const Raster& up, const SDL_Rect& src, int outW, int outH,
                                   uint64_t frame) const {
    if (TurnedRaster* t = findTurned(up, src, outW, outH, 0, false); t && (t->device || t->pixels) && t->owner == r) {
        t->used = ++g_turnedUse;
        return {t->device, t->width, t->height, false, {t->core[0], t->core[1]}, t->pixels};
    }
    auto ask =
        std::find_if(asked_.begin(), asked_.end(), [&](const Ask& a) { return a.width == outW && a.height == outH; });
    if (ask != asked_.end() && ask->frame != frame) {
        asked_.erase(ask);
        return turned(r, up, src, outW, outH, 0, false);
    }
    if (ask == asked_.end()) {
        if (asked_.size() >= 4) asked_.erase(asked_.begin());
        asked_.push_back({outW, outH, frame});
    }
    return {};
}

}  // namespace dt
