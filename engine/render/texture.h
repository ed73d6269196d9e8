// Textures, sprites and sprite atlases, with the process-wide caches that share them.
//
// A Texture is an RGBA picture kept in memory; the renderer makes its device copy on first use.
// Textures are shared by std::shared_ptr: the use count is the reference count, and
// Textures::unloadUnused() frees every cached texture (and sprite, atlas and text picture) that
// nothing outside the caches holds any more.
//
// A Sprite is a region of a texture with a pivot and a pixels-per-unit scale:
//   - region: texture pixels, x from the left, y from the TOP (image order);
//   - pivot: normalised within the region, (0, 0) bottom-left, (0.5, 0.5) the centre; the
//     object's position sits on the pivot;
//   - pixelsPerUnit: texture pixels per world unit (the size of the sprite in the world is
//     region size / pixelsPerUnit).
// SVG pictures keep their source. Their size is read from the <svg> element when loaded; they are
// rasterised when first needed: for drawing, at the pixel size they are drawn at (see
// Texture::raster), for pixel reads at their nominal size (the size the sprite asks for, else the
// picture's own). pixelsPerUnit always refers to the SVG's own size (its width and height
// attributes), so a sprite of any raster size keeps its size in the world.
//
// Sprite keys (as scene files write them): a resource path "Sprites/dino/walk_0" names the file
// Resources/Sprites/dino/walk_0.svg (or .png, .jpg, .jpeg); "atlas:name" names the sprite
// "name" of the atlas "atlas", the file Resources/Atlases/atlas/name.svg (or .png, ...).
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;
struct SDL_Rect;

namespace dt {

// A rectangle of whole pixels, x and y from the top-left; empty when w or h is 0.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Decodes a PNG, JPEG or SVG picture from memory (for instance a downloaded one): the one
    // entry point of every picture's bytes. An SVG's nominal size is width x height pixels (0 for
    // one of them keeps the aspect; both 0: its own size). Null and one log line naming `source`
    // when the bytes are not a picture.
    static std::shared_ptr<Texture> fromBytes(const void* data, size_t size, const std::string& source, int width = 0,
                                              int height = 0);
    // Reads and decodes a file, uncached; null and one log line when it is missing or bad.
    static std::shared_ptr<Texture> fromFile(const std::filesystem::path& file, int width = 0, int height = 0);
    // From RGBA bytes, rows from the top (width * height * 4 bytes).
    static std::shared_ptr<Texture> fromPixels(int width, int height, const uint8_t* rgba, std::string name);
    // A 1 x 1 texture of one colour.
    static std::shared_ptr<Texture> solid(Color c, std::string name = "solid");

    // Nominal size in pixels (for SVG pictures: the size asked for when loaded, whatever size
    // they are drawn at).
    int width() const { return width_; }
    int height() const { return height_; }
    bool isVector() const { return svg_ != nullptr; }
    // For SVG pictures: raster size / the picture's own size (1 for pixel formats).
    float rasterScale() const { return rasterScale_; }
    // The file or label it was made from (for logs).
    const std::string& source() const { return source_; }
    // The resource path it was loaded by through Textures::load ("Textures/rope"), else empty.
    const std::string& key() const { return key_; }
    // The colour of a texel (x from the left, y from the top); clear black outside.
    Color pixel(int x, int y) const;
    // Number of texels whose alpha is above zero (for tests and checks of generated pictures).
    size_t opaqueTexels() const;

    // Textures alive in the process (freed ones no longer count).
    static size_t liveCount();

    // Backend: the device copy (nominal size) for a renderer, made on first use.
    SDL_Texture* deviceTexture(SDL_Renderer* r) const;
    // Backend: drops every device copy made for this renderer (before it is destroyed).
    static void releaseDeviceTextures(SDL_Renderer* r);

    // The colour of every texel, alpha included, when the picture has only one (a plain
    // backdrop); nullopt otherwise. Worked out once: from the pixels, for SVG from a raster at its
    // own size (at most 512 pixels a side). Such a picture is drawn as a filled shape and never
    // rasterised for drawing.
    std::optional<Color> oneColour() const;

    // SVG rasters made so far in this process (for drawing, preparing or pixel reads).
    static uint64_t rasterisations();

    // Backend: a picture to draw the texture with when it covers w x h pixels on screen: a device
    // texture of the renderer r, or (r null) only its pixels, for drawing them straight into a
    // picture.
    // Pixel formats: always the nominal picture. SVG (rasterised at exactly the size asked, the
    // picture stretched to it): the raster of that size when there is one; else the nearest one
    // when it is within kRasterTolerance of the size on both sides; else one rasterised now, unless the
    // size moves (a pulse, a tween: this size was not asked for on an earlier frame) and a
    // raster within a quarter of it exists, which is used meanwhile. Rasters are kept per size
    // (the few last used), so a repeating pulse rasterises only on its first round.
    struct Raster {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;  // pixels of the raster
        bool opaque = false;        // every texel fully opaque
        // Two large rectangles of fully opaque texels (a panel's inside, across and along), for
        // drawing that leaves out what they will cover.
        PixelRect core[2];
        const SDL_Surface* pixels = nullptr;  // null once only the device copy is kept
    };
    static constexpr double kRasterTolerance = 0.04;
    Raster raster(SDL_Renderer* r, int w, int h, uint64_t frame) const;
    // Backend: rasterises an SVG at w x h now unless it has a raster within kRasterTolerance of
    // that (for pictures that are about to be shown, so that they are not rasterised in the
    // middle of play).
    void prepare(SDL_Renderer* r, int w, int h) const;

    // Backend: the part `src` (raster pixels) of a raster of this texture, stretched to outW x
    // outH, mirrored left to right when `mirror` is set and then turned `degrees` (whole degrees,
    // clockwise on screen) about its centre, for a copy at 1:1. Made on first need and kept; one
    // kept for a degree either way serves (but for quarter turns), so a new one is made when the
    // angle has moved by more than a degree. All turned rasters of the process together stay
    // within kTurnedBytes, the least recently used dropped first. Empty when it cannot be made.
    static constexpr size_t kTurnedBytes = size_t{16} << 20;
    Raster turned(SDL_Renderer* r, const Raster& upright, const SDL_Rect& src, int outW, int outH, int degrees,
                  bool mirror) const;
    // Backend: the part `src` of a pixel picture (`upright`: its nominal raster) stretched to
    // outW x outH for a copy at 1:1, kept with the turned rasters. Made only once that stretch
    // was also asked for on an earlier frame (a steady scale, not one in the middle of a tween):
    // empty until then.
    Raster stretched(SDL_Renderer* r, const Raster& upright, const SDL_Rect& src, int outW, int outH,
                     uint64_t frame) const;
    // Bytes held by turned rasters now, over every texture.
    static size_t turnedBytes();

private:
    struct SizedRaster {
        int width = 0, height = 0;
        SDL_Surface* surface = nullptr;
        SDL_Texture* device = nullptr;
        SDL_Renderer* owner = nullptr;
        bool opaque = false;
        PixelRect core[2];
        uint64_t used = 0;
    };
    struct TurnedRaster {
        int fromW = 0, fromH = 0;  // the upright raster's size
        int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
        int outW = 0, outH = 0, degrees = 0;
        bool mirror = false;
        int width = 0, height = 0;
        SDL_Texture* device = nullptr;  // for a renderer, or
        SDL_Surface* pixels = nullptr;  // for drawing from pixels (owner null)
        SDL_Renderer* owner = nullptr;
        uint64_t used = 0;
        PixelRect core[2];
    };
    Texture() = default;
    static std::shared_ptr<Texture> adopt(SDL_Surface* s, std::string source, float rasterScale);
    // The nominal picture, rasterised on first need for SVG; null when that fails.
    SDL_Surface* surface() const;
    SizedRaster* rasterAt(int w, int h) const;
    SizedRaster* makeRaster(int rw, int rh, uint64_t frame) const;
    Raster deviceOf(SDL_Renderer* r, SizedRaster& s) const;
    TurnedRaster* findTurned(const Raster& up, const SDL_Rect& src, int outW, int outH, int degrees, bool mirror) const;
    static void dropTurned(TurnedRaster& t);
    static void trimTurned(size_t room);
    mutable SDL_Surface* surface_ = nullptr;  // RGBA32
    mutable SDL_Texture* device_ = nullptr;
    mutable SDL_Renderer* deviceOwner_ = nullptr;
    mutable bool opaque_ = false;
    mutable PixelRect core_[2];
    mutable bool rasterFailed_ = false;
    mutable int oneColour_ = -1;  // -1 not worked out yet, 0 no, 1 yes
    mutable Color colour_;
    int width_ = 0, height_ = 0;
    float rasterScale_ = 1;
    std::string source_;
    std::string key_;
    // SVG only: the picture's source and own size, its rasters at drawn sizes. The sizes asked
    // for that are not made yet (SVG: rasters; pixel formats: stretches), with the frame they were
    // asked on; the turned (and stretched) rasters.
    std::shared_ptr<const std::string> svg_;
    int ownWidth_ = 0, ownHeight_ = 0;
    mutable std::vector<SizedRaster> rasters_;
    struct Ask {
        int width, height;
        uint64_t frame;
    };
    mutable std::vector<Ask> asked_;
    mutable std::vector<TurnedRaster> turned_;
    friend class Textures;
};

class Textures {
public:
    // The texture at Resources/<path> with .png, .jpg, .jpeg or .svg, shared through the cache
    // (SVG at the given raster size). Null when there is no such file (silent: the caller names
    // what it looked for) or when it is bad (logged once per load attempt).
    static std::shared_ptr<Texture> load(const std::string& resourcePath, int width = 0, int height = 0);
    // The texture decoded from this file, from the cache when it is there.
    static std::shared_ptr<Texture> loadFile(const std::filesystem::path& file, int width = 0, int height = 0);
    // Frees every cached sprite, atlas, text picture and texture that only the caches hold.
    static void unloadUnused();
    static size_t cached();
};

struct SpriteOptions {
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};
    // Raster size for SVG pictures (0 for one keeps the aspect; both 0: the picture's own size).
    int width = 0, height = 0;
    bool operator==(const SpriteOptions&) const = default;
};

class Sprite {
public:
    // A sprite over a region of a texture (see the header comment for the units).
    static std::shared_ptr<Sprite> create(std::shared_ptr<Texture> texture, Rect region, Vec2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = 100, std::string name = "");
    // A sprite over a whole texture; for SVG textures pixelsPerUnit is corrected by the raster scale.
    static std::shared_ptr<Sprite> fromTexture(std::shared_ptr<Texture> texture, Vec2 pivot = {0.5f, 0.5f},
                                               float pixelsPerUnit = 100, std::string name = "");

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    Rect region() const { return region_; }
    Vec2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return ppu_; }
    // World size (region / pixelsPerUnit).
    Vec2 size() const { return {region_.w / ppu_, region_.h / ppu_}; }
    // The sprite's name: the file stem for loaded sprites.
    const std::string& name() const { return name_; }
    // The key it was loaded by ("Sprites/dino/walk_0", "dino:walk_0"), empty for made ones.
    const std::string& key() const { return key_; }
    const SpriteOptions& options() const { return options_; }

private:
    friend class Sprites;
    std::shared_ptr<Texture> texture_;
    Rect region_;
    Vec2 pivot_;
    float ppu_ = 100;
    std::string name_, key_;
    SpriteOptions options_;
};

class Sprites {
public:
    // The sprite of that key (see the header comment), shared through the cache. Null when no
    // file exists (silent) or the file is bad (logged by the decoder).
    static std::shared_ptr<Sprite> load(const std::string& key, const SpriteOptions& options = {});
};

// A folder of named sprites: Resources/Atlases/<name>/<sprite>.svg (or .png, ...), merged over
// every asset root (the first root that has a sprite wins).
class SpriteAtlas {
public:
    // Null (silent) when no root has that folder.
    static std::shared_ptr<SpriteAtlas> load(const std::string& name);
    const std::string& name() const { return name_; }
    // Sprite names in plain ascending string order ("walk_1" < "walk_10" < "walk_2").
    const std::vector<std::string>& spriteNames() const { return names_; }
    bool contains(const std::string& sprite) const;
    // The sprite, loaded on first use through the sprite cache; null when not in the atlas.
    std::shared_ptr<Sprite> sprite(const std::string& sprite, const SpriteOptions& options = {}) const;

private:
    std::string name_;
    std::vector<std::string> names_;
};

// Scene-file form of a sprite field: a key string ("Sprites/dino/walk_0", "dino:walk_0"), null
// for none, or {"sprite": key, "pixelsPerUnit": n, "pivot": [x, y], "size": [w, h]}.
template <> struct FieldCodec<std::shared_ptr<Sprite>> {
    static bool read(const json& j, std::shared_ptr<Sprite>& v, LoadContext& ctx, std::string& err);
    static void write(const std::shared_ptr<Sprite>& v, json& out);
};

// Scene-file form of a texture field: a resource path string ("Textures/rope"), or null.
template <> struct FieldCodec<std::shared_ptr<Texture>> {
    static bool read(const json& j, std::shared_ptr<Texture>& v, LoadContext& ctx, std::string& err);
    static void write(const std::shared_ptr<Texture>& v, json& out);
};

}  // namespace dt
