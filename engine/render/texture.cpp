/*
 * Loads pictures from disk as textures, cuts sprites from them, lists atlas folders, and reads and
 * writes both kinds of reference in scene files. A scene field goes through its codec to
 * Sprites::load or Textures::load, which turn a key into a file and end in Textures::loadFile,
 * where the texture is decoded once and kept. Sprites, atlases and textures are held strongly by
 * process-wide caches, so they stay alive until Textures::unloadUnused() finds that nobody else
 * holds them. Failed loads are not cached, so a later call looks for the file again. The caches
 * have no locks.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/render/text.h"

namespace dt {

namespace {

// Lower case, because isPictureFile() lowers a file's extension before comparing.
const std::vector<std::string> kPictureExts = {".png", ".jpg", ".jpeg", ".svg"};

// Cache keys include the raster size only for SVG pictures (pixel formats ignore it).
std::string sizeKey(const std::filesystem::path& file, int w, int h) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // A PNG asked for at 64x64 and at 0x0 gets the same key, ending in "|0x0", and so one texture;
    // an SVG gets one key and one texture for each size.
    if (ext != ".svg") w = h = 0;
    return file.string() + "|" + std::to_string(w) + "x" + std::to_string(h);
}

// Textures by the resource path and size they were asked for: a path asked for again (an object
// made in play from a template) finds its texture without looking for its file. Weak: the
// texture cache above decides how long a texture lives.
using NamedKey = std::tuple<std::string, int, int>;
std::map<NamedKey, std::weak_ptr<Texture>, std::less<>>& namedCache() {
    static std::map<NamedKey, std::weak_ptr<Texture>, std::less<>> c;
    return c;
}

std::map<std::string, std::shared_ptr<Texture>>& textureCache() {
    static std::map<std::string, std::shared_ptr<Texture>> c;
    return c;
}

// Everything fixed in a sprite when it is made, so one picture with two pivots gives two sprites
// over one texture. The defaulted comparison supplies the order std::map needs; the floats must
// not be NaN, which has no order.
struct SpriteKey {
    std::string key;
    float ppu;
    float px, py;
    int w, h;
    auto operator<=>(const SpriteKey&) const = default;
};

std::map<SpriteKey, std::shared_ptr<Sprite>>& spriteCache() {
    static std::map<SpriteKey, std::shared_ptr<Sprite>> c;
    return c;
}

std::map<std::string, std::shared_ptr<SpriteAtlas>>& atlasCache() {
    static std::map<std::string, std::shared_ptr<SpriteAtlas>> c;
    return c;
}

bool isPictureFile(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(kPictureExts.begin(), kPictureExts.end(), ext) != kPictureExts.end();
}

}  // namespace

// --- Textures ------------------------------------------------------------------------------

std::shared_ptr<Texture> Textures::load(const std::string& resourcePath, int width, int height) {
    auto& named = namedCache();
    // The tuple refers to the caller's string instead of copying it; the map accepts it as a key
    // because its comparator is std::less<>.
    if (auto it = named.find(std::tuple<const std::string&, int, int>(resourcePath, width, height)); it != named.end())
        if (auto t = it->second.lock()) return t;
    auto file = Resources::findResource(resourcePath, kPictureExts);
    if (!file) return nullptr;
    auto t = loadFile(*file, width, height);
    // Two resource paths may lead to the same cached texture. The key set first stays, and it is
    // what the texture codec writes to scene files.
    if (t && t->key_.empty()) t->key_ = resourcePath;
    if (t) named[NamedKey{resourcePath, width, height}] = t;
    return t;
}

std::shared_ptr<Texture> Textures::loadFile(const std::filesystem::path& file, int width, int height) {
    std::string k = sizeKey(file, width, height);
    auto& c = textureCache();
    if (auto it = c.find(k); it != c.end()) return it->second;
    auto t = Texture::fromFile(file, width, height);
    if (t) c[k] = t;
    return t;
}

// The order matters. A cached sprite holds its texture, so sprites go first; otherwise the
// texture's count would still be above 1 and it would survive this pass. The weak entries go last,
// since they expire only once the texture cache has let go. A use count of 1 means the cache is
// the sole holder.
void Textures::unloadUnused() {
    auto& sc = spriteCache();
    for (auto it = sc.begin(); it != sc.end();) it = it->second.use_count() == 1 ? sc.erase(it) : std::next(it);
    auto& ac = atlasCache();
    for (auto it = ac.begin(); it != ac.end();) it = it->second.use_count() == 1 ? ac.erase(it) : std::next(it);
    Text::unloadUnused();
    auto& tc = textureCache();
    for (auto it = tc.begin(); it != tc.end();) it = it->second.use_count() == 1 ? tc.erase(it) : std::next(it);
    auto& nc = namedCache();
    for (auto it = nc.begin(); it != nc.end();) it = it->second.expired() ? nc.erase(it) : std::next(it);
}

size_t Textures::cached() { return textureCache().size(); }

// --- Sprites -------------------------------------------------------------------------------

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture> texture, Rect region, Vec2 pivot, float pixelsPerUnit,
                                       std::string name) {
    // Written as !(x > 0) so that a NaN is refused along with zero and negative values.
    if (!texture || region.w <= 0 || region.h <= 0 || !(pixelsPerUnit > 0)) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->texture_ = std::move(texture);
    s->region_ = region;
    s->pivot_ = pivot;
    s->ppu_ = pixelsPerUnit;
    s->name_ = std::move(name);
    s->options_.pixelsPerUnit = pixelsPerUnit;
    s->options_.pivot = pivot;
    return s;
}

std::shared_ptr<Sprite> Sprite::fromTexture(std::shared_ptr<Texture> texture, Vec2 pivot, float pixelsPerUnit,
                                            std::string name) {
    if (!texture) return nullptr;
    // The scale and the size must be read before the texture is moved into create().
    float scale = texture->rasterScale();
    Rect region{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    // Multiplying by the raster scale keeps the sprite's size in units the same at any raster
    // resolution: at scale 2, 100 pixels per unit becomes 200, so a 400-pixel-wide raster spans 2
    // units, as 200 pixels would at scale 1.
    auto s = create(std::move(texture), region, pivot, pixelsPerUnit * scale, std::move(name));
    // create() stored the scaled figure; the options keep the one the caller asked for.
    if (s) s->options_.pixelsPerUnit = pixelsPerUnit;
    return s;
}

namespace {
// Resolves a sprite key to its file; nullopt when no file exists.
std::optional<std::filesystem::path> spriteFile(const std::string& key) {
    // A key with a colon names an atlas picture: "hud:icon" is looked up as "Atlases/hud/icon".
    // Without a colon the key is itself the resource path.
    auto colon = key.find(':');
    if (colon == std::string::npos) return Resources::findResource(key, kPictureExts);
    std::string atlas = key.substr(0, colon), name = key.substr(colon + 1);
    if (atlas.empty() || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    return Resources::findResource("Atlases/" + atlas + "/" + name, kPictureExts);
}
}  // namespace

std::shared_ptr<Sprite> Sprites::load(const std::string& key, const SpriteOptions& options) {
    SpriteKey k{key, options.pixelsPerUnit, options.pivot.x, options.pivot.y, options.width, options.height};
    auto& c = spriteCache();
    if (auto it = c.find(k); it != c.end()) return it->second;
    auto file = spriteFile(key);
    if (!file) return nullptr;
    // An atlas key is not a resource path, so its texture is loaded from the file already found. A
    // plain key goes through Textures::load, which also gives the texture its key.
    bool inAtlas = key.find(':') != std::string::npos;
    auto tex = inAtlas ? Textures::loadFile(*file, options.width, options.height)
                       : Textures::load(key, options.width, options.height);
    if (!tex) return nullptr;
    auto s = Sprite::fromTexture(tex, options.pivot, options.pixelsPerUnit, file->stem().string());
    if (!s) return nullptr;
    // The key and the full options, size included, are what the sprite codec writes back, so they
    // must be set before the sprite is shared.
    s->key_ = key;
    s->options_ = options;
    c[k] = s;
    return s;
}

// --- Atlases -------------------------------------------------------------------------------

std::shared_ptr<SpriteAtlas> SpriteAtlas::load(const std::string& name) {
    // The name must be a single folder name, as it is joined onto each asset root below.
    if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos) return nullptr;
    auto& c = atlasCache();
    if (auto it = c.find(name); it != c.end()) return it->second;
    // The set merges the folder's pictures from all roots, so icon.png and icon.svg give one
    // "icon", and it yields them sorted, as contains() needs.
    std::set<std::string> names;
    bool found = false;
    std::error_code ec;
    for (auto& root : Assets::roots()) {
        auto dir = root / "Resources" / "Atlases" / name;
        if (!std::filesystem::is_directory(dir, ec)) continue;
        // An existing folder without pictures still gives an atlas, only an empty one; null means
        // that no root has the folder.
        found = true;
        for (auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.is_regular_file(ec) && isPictureFile(e.path())) names.insert(e.path().stem().string());
    }
    if (!found) return nullptr;
    auto a = std::make_shared<SpriteAtlas>();
    a->name_ = name;
    a->names_.assign(names.begin(), names.end());
    c[name] = a;
    return a;
}

bool SpriteAtlas::contains(const std::string& sprite) const {
    // Relies on names_ being sorted, which load() ensures by filling it from a set.
    return std::binary_search(names_.begin(), names_.end(), sprite);
}

std::shared_ptr<Sprite> SpriteAtlas::sprite(const std::string& sprite, const SpriteOptions& options) const {
    if (!contains(sprite)) return nullptr;
    // Goes through the shared sprite cache, so the result is the same object that loading
    // "atlas:sprite" directly with equal options gives.
    return Sprites::load(name_ + ":" + sprite, options);
}

// --- Scene-file fields ---------------------------------------------------------------------

bool FieldCodec<std::shared_ptr<Sprite>>::read(const json& j, std::shared_ptr<Sprite>& v, LoadContext& ctx,
                                               std::string& err) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    std::string key;
    SpriteOptions o;
    // A plain string means default options; the object form changes only those it names. On a
    // malformed value the function returns false before v is touched.
    if (j.is_string()) {
        key = j.get<std::string>();
    } else if (j.is_object()) {
        auto k = j.find("sprite");
        if (k == j.end() || !k->is_string()) {
            err = "expected \"sprite\": a sprite key";
            return false;
        }
        key = k->get<std::string>();
        if (auto p = j.find("pixelsPerUnit"); p != j.end()) {
            if (!p->is_number() || !(p->get<double>() > 0)) {
                err = "pixelsPerUnit: expected a number above 0";
                return false;
            }
            o.pixelsPerUnit = p->get<float>();
        }
        if (auto p = j.find("pivot"); p != j.end()) {
            float f[2];
            if (!detail::readFloats(*p, f, 2, 2, err)) {
                err = "pivot: " + err;
                return false;
            }
            o.pivot = {f[0], f[1]};
        }
        if (auto p = j.find("size"); p != j.end()) {
            float f[2];
            if (!detail::readFloats(*p, f, 2, 2, err) || f[0] < 0 || f[1] < 0 || f[0] > 16384 || f[1] > 16384) {
                err = "size: expected [width, height] in pixels";
                return false;
            }
            // Fractions are cut off, so 64.9 becomes 64.
            o.width = static_cast<int>(f[0]);
            o.height = static_cast<int>(f[1]);
        }
    } else {
        err = "expected a sprite key or {\"sprite\": key, ...}";
        return false;
    }
    bool exists = spriteFile(key).has_value();
    v = Sprites::load(key, o);
    // A missing picture leaves the sprite empty and the rest of the file usable; a bad one was
    // already named by the decoder.
    if (!v && !exists) Log::warning(ctx.source() + ": " + ctx.keyPath + ": no sprite \"" + key + "\"");
    return true;
}

void FieldCodec<std::shared_ptr<Sprite>>::write(const std::shared_ptr<Sprite>& v, json& out) {
    // A sprite built in code has no key to find it by again, so it is saved as null and reads back
    // as empty.
    if (!v || v->key().empty()) {
        out = nullptr;
        return;
    }
    if (v->options() == SpriteOptions{}) {
        out = v->key();
        return;
    }
    // These are the options as requested, not the scaled pixels per unit, so repeated saving and
    // loading does not multiply the value by the raster scale.
    const SpriteOptions& o = v->options();
    out =
        json{{"sprite", v->key()}, {"pixelsPerUnit", o.pixelsPerUnit}, {"pivot", json::array({o.pivot.x, o.pivot.y})}};
    // Left out when both are 0, which is also what read() accepts as a size.
    if (o.width || o.height) out["size"] = json::array({o.width, o.height});
}

bool FieldCodec<std::shared_ptr<Texture>>::read(const json& j, std::shared_ptr<Texture>& v, LoadContext& ctx,
                                                std::string& err) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    if (!j.is_string()) {
        err = "expected a texture path string";
        return false;
    }
    std::string path = j.get<std::string>();
    v = Textures::load(path);
    // Looked up again only when it did not load (an object made from a template in play, such as
    // a splash, reads its textures each time).
    if (!v && !Resources::findResource(path, kPictureExts))
        Log::warning(ctx.source() + ": " + ctx.keyPath + ": no texture \"" + path + "\"");
    return true;
}

void FieldCodec<std::shared_ptr<Texture>>::write(const std::shared_ptr<Texture>& v, json& out) {
    // Only the key is saved, not a raster size; read() asks for the default size.
    if (!v || v->key().empty())
        out = nullptr;
    else
        out = v->key();
}

}  // namespace dt
