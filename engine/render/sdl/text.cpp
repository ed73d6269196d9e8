/*
 * Turns UTF-8 text into textures through SDL_ttf. Text::texture() looks in a process-wide cache
 * first; on a miss it takes the shared font of that size from Font::system() and has it draw the
 * text. Failures come back as null and are not cached, so the next call tries again. The caches
 * have no locks, so they must be used from one thread at a time.
 */
#include "engine/render/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "engine/core/log.h"

namespace dt {

namespace {

// Asked at every load, so the library starts with the first font and not before.
bool ensureTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        Log::error(std::string("fonts: cannot start the font library: ") + TTF_GetError());
        return false;
    }
    return true;
}

uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Soft because textures still held elsewhere are kept, and the cache can grow past it.
constexpr size_t kTextCacheSoftLimit = 256;
using TextKey = std::tuple<std::string, int, uint32_t>;
std::map<TextKey, std::shared_ptr<Texture>>& textCache() {
    static std::map<TextKey, std::shared_ptr<Texture>> c;
    return c;
}

}  // namespace

Font::~Font() {
    // Fonts cached for the process may outlive the font library's shutdown at exit.
    if (font_ && TTF_WasInit()) TTF_CloseFont(font_);
}

// In order of preference, as systemFontPath() takes the first that exists: the fonts with Chinese,
// Japanese and Korean glyphs come before DejaVu Sans, which lacks them.
const std::vector<std::string>& Font::searchList() {
    static const std::vector<std::string> list = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJKsc-Regular.otf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    return list;
}

// Searched once per process, so a font installed later is found only after a restart. Empty when
// none of the list exists.
const std::string& Font::systemFontPath() {
    static const std::string path = [] {
        std::error_code ec;
        for (auto& p : searchList())
            if (std::filesystem::is_regular_file(p, ec)) return p;
        return std::string();
    }();
    return path;
}

// Opens a new font at every call; system() is the one that shares. `faceIndex` picks a face in
// files that hold several, such as .ttc collections.
std::shared_ptr<Font> Font::load(const std::string& path, int pixelSize, int faceIndex) {
    if (pixelSize <= 0 || pixelSize > 1024) {
        Log::error("font \"" + path + "\": unusable size " + std::to_string(pixelSize));
        return nullptr;
    }
    if (!ensureTtf()) return nullptr;
    TTF_Font* f = TTF_OpenFontIndex(path.c_str(), pixelSize, faceIndex);
    if (!f) {
        Log::error("font \"" + path + "\": " + TTF_GetError());
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    font->font_ = f;
    font->size_ = pixelSize;
    font->path_ = path;
    return font;
}

// One font per size, kept for the life of the process. A missing font is logged once, but a font
// file that fails to load is tried and logged again at each call.
std::shared_ptr<Font> Font::system(int pixelSize) {
    static std::map<int, std::shared_ptr<Font>> fonts;
    if (auto it = fonts.find(pixelSize); it != fonts.end()) return it->second;
    const std::string& path = systemFontPath();
    if (path.empty()) {
        static bool logged = false;
        if (!logged)
            Log::error(
                "fonts: none of the label fonts is installed (fonts-wqy-microhei, fonts-noto-cjk or "
                "fonts-dejavu-core)");
        logged = true;
        return nullptr;
    }
    auto f = load(path, pixelSize);
    if (f) fonts[pixelSize] = f;
    return f;
}

int Font::lineHeight() const { return TTF_FontLineSkip(font_); }

bool Font::hasGlyph(char32_t codepoint) const { return TTF_GlyphIsProvided32(font_, codepoint) != 0; }

// Empty text, or text that cannot be measured, is 0 wide but as tall as the font, so an empty
// label keeps its height.
Vec2 Font::measure(const std::string& utf8) const {
    // Labels measure their text every frame; the shaper allocates for each measure.
    if (auto it = measured_.find(utf8); it != measured_.end()) return it->second;
    int w = 0, h = 0;
    Vec2 size;
    if (utf8.empty() || TTF_SizeUTF8(font_, utf8.c_str(), &w, &h) != 0)
        size = {0, static_cast<float>(TTF_FontHeight(font_))};
    else
        size = {static_cast<float>(w), static_cast<float>(h)};
    // Emptied whole at the limit, which bounds the memory without tracking use; texts still shown
    // are simply measured again.
    if (measured_.size() >= kMeasuredLimit) measured_.clear();
    measured_.emplace(utf8, size);
    return size;
}

// The colour is drawn into the pixels, so each colour of a text needs its own texture. Null for
// empty text or when a step fails.
std::shared_ptr<Texture> Font::render(const std::string& utf8, Color colour) const {
    if (utf8.empty()) return nullptr;
    SDL_Color c{byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font_, utf8.c_str(), c);
    if (!s) {
        Log::error("font \"" + path_ + "\": cannot draw text: " + TTF_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return nullptr;
    // Packed without the surface's row padding, since Texture::fromPixels() reads rows of exactly
    // width * 4 bytes.
    std::vector<uint8_t> px(static_cast<size_t>(rgba->w) * rgba->h * 4);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(px.data() + static_cast<size_t>(y) * rgba->w * 4,
                    static_cast<uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    int w = rgba->w, h = rgba->h;
    SDL_FreeSurface(rgba);
    return Texture::fromPixels(w, h, px.data(), "text \"" + utf8 + "\"");
}

std::shared_ptr<Texture> Text::texture(const std::string& utf8, int pixelSize, Color colour) {
    if (utf8.empty()) return nullptr;
    // Colours that round to the same bytes share one texture; opaque red packs to 0xFF0000FF.
    uint32_t packed = (uint32_t(byte(colour.r)) << 24) | (uint32_t(byte(colour.g)) << 16) |
                      (uint32_t(byte(colour.b)) << 8) | byte(colour.a);
    TextKey k{utf8, pixelSize, packed};
    auto& c = textCache();
    if (auto it = c.find(k); it != c.end()) return it->second;
    auto font = Font::system(pixelSize);
    if (!font) return nullptr;
    auto t = font->render(utf8, colour);
    // Labels whose text changes every frame (timers, scores) would otherwise pile up pictures
    // until the next unloadUnused: past a few hundred, drop those nothing holds any more.
    if (c.size() >= kTextCacheSoftLimit) unloadUnused();
    if (t) c[k] = t;
    return t;
}

size_t Text::cached() { return textCache().size(); }

// A count of 1 means that only the cache holds the texture. erase() returns the next entry, so the
// loop never steps from a removed one.
void Text::unloadUnused() {
    auto& c = textCache();
    for (auto it = c.begin(); it != c.end();) it = it->second.use_count() == 1 ? c.erase(it) : std::next(it);
}

}  // namespace dt
