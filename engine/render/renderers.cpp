/*
 * Turns drawable components into world-space quads and triangles and keeps track of which of them
 * are enabled. Renderers join a shared weak list in onEnable() and leave it in onDisable();
 * collect() reads that list back in creation order. Each type gives its extent through
 * worldBounds() and hands its geometry to the RenderContext in draw(). Lines and trails share
 * buildStrip(), while trails and particles also advance their own state once per frame. The
 * sorting layer table ranks layers by their position in the list, apart from their ids.
 */
#include "engine/render/renderers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <set>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/render/camera.h"

namespace dt {

DT_DEFINE_COMPONENT(Renderer)
DT_DEFINE_COMPONENT(SpriteRenderer)
DT_DEFINE_COMPONENT(MeshRenderer)
DT_DEFINE_COMPONENT(LineRenderer)
DT_DEFINE_COMPONENT(TrailRenderer)
DT_DEFINE_COMPONENT(ParticleEmitter)

// --- Sorting layers ------------------------------------------------------------------------

namespace {
std::vector<SortingLayer> defaultLayers() {
    // The position in this list is the layer's order and the number is only its id. "Default" has
    // id 0 but order 3, so it ranks above "Middle" (order 2) and below "Front" (order 4).
    return {{"Background", 1}, {"Far", 2}, {"Middle", 3}, {"Default", 0}, {"Front", 4}, {"UI", 5}};
}
std::vector<SortingLayer>& layers() {
    static std::vector<SortingLayer> l = defaultLayers();
    return l;
}
}  // namespace

const std::vector<SortingLayer>& SortingLayers::list() { return layers(); }

void SortingLayers::set(std::vector<SortingLayer> l) {
    std::set<std::string> names;
    std::set<int> ids;
    bool hasDefault = false;
    for (auto& s : l) {
        names.insert(s.name);
        ids.insert(s.id);
        hasDefault |= s.name == "Default";
    }
    // Sets drop duplicates, so sets as large as the list prove that the names and ids are unique.
    // "Default" must be there because Renderer::sortingLayerOrder() falls back to it.
    assert(hasDefault && names.size() == l.size() && ids.size() == l.size() &&
           "sorting layers need \"Default\" and unique names and ids");
    (void)hasDefault;
    layers() = std::move(l);
}

void SortingLayers::reset() { layers() = defaultLayers(); }

int SortingLayers::order(const std::string& name) {
    auto& l = layers();
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i].name == name) return static_cast<int>(i);
    return -1;
}

int SortingLayers::id(const std::string& name) {
    for (auto& s : layers())
        if (s.name == name) return s.id;
    return -1;
}

// --- Bounds and colours --------------------------------------------------------------------

namespace {
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A growing x/y box of points.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void add(Vec2 p) {
        if (empty) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            empty = false;
            return;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // Without points there is no rectangle, which differs from the zero-sized one of a single
    // point. The padding goes on every side: x from 2 to 5 with pad 1 gives x = 1 and w = 5.
    std::optional<Rect> rect(float pad = 0) const {
        if (empty) return std::nullopt;
        return Rect{x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad};
    }
};

// The x/y box of world points.
std::optional<Rect> boxOf(const Vec2* p, size_t n, float pad = 0) {
    if (n == 0) return std::nullopt;
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (size_t i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    return Rect{x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad};
}
}  // namespace

// --- Renderer base -------------------------------------------------------------------------

namespace {
uint64_t g_rendererCounter = 0;
// Weak references let a destroyed renderer leave an empty entry instead of a dangling pointer.
// Empty entries are swept out when a renderer enables or disables, and collect() skips them.
std::vector<Weak<Renderer>>& enabledRenderers() {
    static std::vector<Weak<Renderer>> v;
    return v;
}

// Delivers a visibility message to the object's components (disabled ones included), also
// while the object is being deactivated, where a plain sendMessage would reach nobody.
void tell(GameObject* g, const std::string& msg) {
    if (!g) return;
    // The targets are copied as weak references first, because a handler may add or destroy
    // components of this object. Each one is looked up again just before its call.
    std::vector<Weak<Component>> targets;
    for (auto& c : g->components()) targets.emplace_back(c.get());
    for (auto& w : targets)
        if (Component* c = w.get())
            if (const MessageFn* fn = c->componentType().findMessage(msg)) (*fn)(*c, MessageArg{});
}
}  // namespace

Renderer::Renderer() : creation_(++g_rendererCounter) {}
Renderer::~Renderer() = default;

void Renderer::describe(TypeBuilder<Renderer>& b) {
    b.field("sortingLayer", &Renderer::sortingLayer).field("orderInLayer", &Renderer::orderInLayer);
}

// An unknown layer name gives id 0, which is the id of "Default" in the built-in list.
int Renderer::sortingLayerId() const {
    int id = SortingLayers::id(sortingLayer);
    return id < 0 ? 0 : id;
}

int Renderer::sortingLayerOrder() const {
    int o = SortingLayers::order(sortingLayer);
    return o < 0 ? SortingLayers::order("Default") : o;
}

std::vector<Renderer*> Renderer::all() {
    std::vector<Renderer*> out;
    collect(out);
    return out;
}

// The list is in enable order, and a renderer that is switched off and on moves to its end.
// Sorting by creation number keeps the result independent of that.
void Renderer::collect(std::vector<Renderer*>& out) {
    out.clear();
    for (auto& w : enabledRenderers())
        if (Renderer* r = w.get(); r && r->isActiveAndEnabled()) out.push_back(r);
    std::sort(out.begin(), out.end(), [](Renderer* a, Renderer* b) { return a->creation_ < b->creation_; });
}

void Renderer::onEnable() {
    // Guards against a second entry, which would make collect() return this renderer twice.
    if (registered_) return;
    registered_ = true;
    auto& v = enabledRenderers();
    std::erase_if(v, [](const Weak<Renderer>& w) { return !w; });
    v.emplace_back(this);
}

// Leaving the list and telling invisibility are separate steps with their own flags. The message
// goes out only if the renderer was last marked visible, and is held back while the scene is being
// torn down.
void Renderer::onDisable() {
    if (registered_) {
        registered_ = false;
        std::erase_if(enabledRenderers(), [this](const Weak<Renderer>& w) { return !w || w.get() == this; });
    }
    if (visible_) {
        // Cleared before the message, so that a handler which causes setVisible(false) does not
        // trigger a second one.
        visible_ = false;
        Scene* s = gameObject() ? gameObject()->scene() : nullptr;
        if (!(s && s->tearingDown())) tell(gameObject(), "OnBecameInvisible");
    }
}

// Sends a message only on a change, so it can be called every frame with the current state.
void Renderer::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    tell(gameObject(), visible ? "OnBecameVisible" : "OnBecameInvisible");
}

// --- Sprite renderer -----------------------------------------------------------------------

void SpriteRenderer::describe(TypeBuilder<SpriteRenderer>& b) {
    b.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY);
}

namespace {
// The sprite's corners in world space: bottom-left, bottom-right, top-right, top-left.
void spriteCorners(const SpriteRenderer& r, const Sprite& s, Vec2 out[4]) {
    Vec2 size = s.size();
    // The pivot is a fraction of the size and lands on the local origin. A sprite 4 wide with
    // pivot x 0.25 spans -1 to 3; with flipX that becomes 1 to -3.
    float x0 = -s.pivot().x * size.x, x1 = x0 + size.x;
    float y0 = -s.pivot().y * size.y, y1 = y0 + size.y;
    // Mirroring about the pivot moves each corner, and its texture coordinate with it.
    if (r.flipX) x0 = -x0, x1 = -x1;
    if (r.flipY) y0 = -y0, y1 = -y1;
    const Transform& t = r.transform();
    Vec3 c[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    for (int i = 0; i < 4; ++i) out[i] = t.transformPoint(c[i]).xy();
}
}  // namespace

// The result is the upright box around the transformed corners, so a rotated sprite gets a box
// larger than itself.
std::optional<Rect> SpriteRenderer::worldBounds() const {
    if (!sprite) return std::nullopt;
    Vec2 c[4];
    spriteCorners(*this, *sprite, c);
    return boxOf(c, 4);
}

// Fills the corners in the order of spriteCorners(). The sprite must have a texture: it is
// dereferenced here, and the callers check it first.
void SpriteRenderer::quad(const Sprite& s, Vertex v[4]) const {
    Vec2 c[4];
    spriteCorners(*this, s, c);
    const Texture& tex = *s.texture();
    Rect reg = s.region();
    float tw = static_cast<float>(tex.width()), th = static_cast<float>(tex.height());
    float u0 = reg.x / tw, u1 = (reg.x + reg.w) / tw;
    // The region counts pixel rows downwards from the top of the texture, while v runs upwards,
    // hence the 1 - ... A region with y = 0 and h = 16 in a texture 64 high gives vTop = 1 and
    // vBottom = 0.75.
    float vTop = 1 - reg.y / th, vBottom = 1 - (reg.y + reg.h) / th;
    v[0] = {c[0], color, {u0, vBottom}};
    v[1] = {c[1], color, {u1, vBottom}};
    v[2] = {c[2], color, {u1, vTop}};
    v[3] = {c[3], color, {u0, vTop}};
}

// Replaces whatever is still waiting from an earlier call; the two lists are not joined.
void SpriteRenderer::prepareAlso(std::vector<std::shared_ptr<Sprite>> sprites) {
    // Kept last first, so that the sprites are taken from the back in the order given.
    prepareAlso_.assign(std::make_move_iterator(sprites.rbegin()), std::make_move_iterator(sprites.rend()));
}

// The current sprite comes first, then a limited number of the waiting ones. A missing sprite does
// not hold up the waiting list.
void SpriteRenderer::prepare(RenderContext& ctx) {
    Vertex v[4];
    if (sprite && sprite->texture()) {
        quad(*sprite, v);
        ctx.prepareQuad(sprite->texture().get(), v);
    }
    prepareSomeAlso(ctx);
}

void SpriteRenderer::prepareSomeAlso(RenderContext& ctx) {
    Vertex v[4];
    // Spreads the work over several calls. An entry that is null or has no texture is dropped but
    // still uses up one of the places.
    for (size_t n = 0; n < kPreparedAlsoPerFrame && !prepareAlso_.empty(); ++n) {
        std::shared_ptr<Sprite> s = std::move(prepareAlso_.back());
        prepareAlso_.pop_back();
        if (s && s->texture()) {
            quad(*s, v);
            ctx.prepareQuad(s->texture().get(), v);
        }
    }
}

void SpriteRenderer::draw(RenderContext& ctx) {
    if (!sprite || !sprite->texture()) return;
    // Drawing works through the waiting list too, so the list also shrinks while the renderer is
    // only drawn and prepare() is not called.
    if (!prepareAlso_.empty()) prepareSomeAlso(ctx);
    Vertex v[4];
    quad(*sprite, v);
    ctx.drawQuad(sprite->texture().get(), v);
}

// --- Mesh renderer -------------------------------------------------------------------------

std::optional<Rect> Mesh::localBounds() const {
    if (positions.empty()) return std::nullopt;
    Box box;
    for (auto& q : positions) box.add(q.xy());
    return box.rect();
}

// Reads into a fresh mesh and assigns it only at the end, so a failed read leaves v as it was.
// JSON null clears the mesh, and a missing key leaves that part empty.
bool FieldCodec<std::shared_ptr<Mesh>>::read(const json& j, std::shared_ptr<Mesh>& v, LoadContext& ctx,
                                             std::string& err) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    if (!j.is_object()) {
        err = "expected a mesh {\"positions\": [...], \"indices\": [...]}";
        return false;
    }
    auto m = std::make_shared<Mesh>();
    auto part = [&](const char* key, auto& into) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        using T = std::decay_t<decltype(into)>;
        if (!FieldCodec<T>::read(*it, into, ctx, err)) {
            err = std::string(key) + err;
            return false;
        }
        return true;
    };
    if (auto it = j.find("name"); it != j.end() && !FieldCodec<std::string>::read(*it, m->name, ctx, err)) {
        err = "name: " + err;
        return false;
    }
    if (!part("positions", m->positions) || !part("uvs", m->uvs) || !part("colors", m->colors) ||
        !part("indices", m->indices))
        return false;
    // Three indices make one triangle, so a count such as 7 is rejected here.
    if (m->indices.size() % 3 != 0) {
        err = "indices: " + std::to_string(m->indices.size()) + " is not a whole number of triangles";
        return false;
    }
    // Runs after all parts are read, because the indices can only be checked against the final
    // number of positions.
    for (size_t i = 0; i < m->indices.size(); ++i)
        if (m->indices[i] < 0 || static_cast<size_t>(m->indices[i]) >= m->positions.size()) {
            err = "indices[" + std::to_string(i) + "]: " + std::to_string(m->indices[i]) + " is outside the " +
                  std::to_string(m->positions.size()) + " positions";
            return false;
        }
    v = std::move(m);
    return true;
}

// Writes the same keys that read() looks up, and null for no mesh, which read() turns back into an
// empty pointer.
void FieldCodec<std::shared_ptr<Mesh>>::write(const std::shared_ptr<Mesh>& v, json& out) {
    if (!v) {
        out = nullptr;
        return;
    }
    out = json::object();
    out["name"] = v->name;
    FieldCodec<std::vector<Vec3>>::write(v->positions, out["positions"]);
    FieldCodec<std::vector<Vec2>>::write(v->uvs, out["uvs"]);
    FieldCodec<std::vector<Color>>::write(v->colors, out["colors"]);
    FieldCodec<std::vector<int>>::write(v->indices, out["indices"]);
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& b) {
    b.field("mesh", &MeshRenderer::mesh).field("texture", &MeshRenderer::texture).field("color", &MeshRenderer::color);
}

// Transforms the corners of the local box instead of every vertex, so for a rotated object the
// result can be larger than the mesh's exact extent.
std::optional<Rect> MeshRenderer::worldBounds() const {
    if (!mesh) return std::nullopt;
    auto lb = mesh->localBounds();
    if (!lb) return std::nullopt;
    const Transform& t = transform();
    Vec2 c[4] = {t.transformPoint({lb->x, lb->y, 0}).xy(), t.transformPoint({lb->x + lb->w, lb->y, 0}).xy(),
                 t.transformPoint({lb->x + lb->w, lb->y + lb->h, 0}).xy(),
                 t.transformPoint({lb->x, lb->y + lb->h, 0}).xy()};
    return boxOf(c, 4);
}

void MeshRenderer::draw(RenderContext& ctx) {
    if (!mesh || mesh->positions.empty() || mesh->indices.empty()) return;
    const Mesh& m = *mesh;
    // The indices are checked at every draw, since a mesh may also be built or changed in code and
    // not only come through the codec. One bad index leaves the whole mesh undrawn.
    for (int i : m.indices)
        if (i < 0 || static_cast<size_t>(i) >= m.positions.size()) {
            // The flag keeps a bad mesh from logging again at every frame.
            if (!badIndicesLogged_)
                Log::error("mesh \"" + m.name + "\" of " + gameObject()->name() + ": index " + std::to_string(i) +
                           " outside its " + std::to_string(m.positions.size()) + " positions; not drawn");
            badIndicesLogged_ = true;
            return;
        }
    const Transform& t = transform();
    scratch_.resize(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
        scratch_[i].position = t.transformPoint(m.positions[i]).xy();
        // The uv and colour lists may be shorter than the positions: missing entries count as uv
        // zero and white, so only the renderer's own colour then tints the vertex.
        scratch_[i].uv = i < m.uvs.size() ? m.uvs[i] : Vec2{};
        scratch_[i].color = mul(i < m.colors.size() ? m.colors[i] : Color::white(), color);
    }
    ctx.drawTriangles(texture.get(), scratch_, m.indices);
}

// --- Strips (lines and trails) -------------------------------------------------------------

namespace {
struct StripStyle {
    float startWidth, endWidth;
    Color startColor, endColor;
    bool textured;
    LineTextureMode mode;
    // In Tile mode this is texture repeats per world unit, otherwise repeats over the whole strip.
    // With 0.5 and a strip 4 long, u ends at 2 in Tile mode and at 0.5 otherwise.
    float uScale;
};

// Builds a strip along the points: quads cut wherever the texture coordinate u crosses a whole
// number, each quad's u mapped into 0..1, since the backend clamps texture coordinates.
void buildStrip(const std::vector<Vec2>& pts, const StripStyle& st, std::vector<Vertex>& verts, std::vector<int>& idx) {
    // Kept from call to call (one thread draws): a steady frame allocates nothing here.
    static std::vector<Vec2> p, off;
    static std::vector<float> len;
    verts.clear();
    idx.clear();
    // Drop repeated points: they have no direction.
    p.clear();
    // The limit applies to the squared length, so a point within about 1e-6 units of the last kept
    // one is dropped.
    for (auto& q : pts)
        if (p.empty() || (q - p.back()).sqrLength() > 1e-12f) p.push_back(q);
    size_t n = p.size();
    if (n < 2) return;
    // len[i] is the distance along the strip from the first point to point i; width, colour and u
    // all derive from it. Segments of 3 and 2 give 0, 3, 5.
    len.assign(n, 0);
    for (size_t i = 1; i < n; ++i) len[i] = len[i - 1] + Vec2::distance(p[i - 1], p[i]);
    float total = len[n - 1];
    // Offsets from each point to the strip's left edge (unit width): mitred at joints, with the
    // mitre capped at twice the width so sharp turns do not spike.
    off.resize(n);
    // The left-hand normal of the segment from point i to i + 1, so i must be below n - 1. A
    // segment running right, (1, 0), gives (0, 1).
    auto normal = [&](size_t i) {
        Vec2 d = (p[i + 1] - p[i]).normalized();
        return Vec2{-d.y, d.x};
    };
    for (size_t i = 0; i < n; ++i) {
        if (i == 0)
            off[i] = normal(0);
        else if (i == n - 1)
            off[i] = normal(n - 2);
        else {
            Vec2 a = normal(i - 1), b = normal(i);
            Vec2 m = (a + b).normalized();
            // c is the cosine of half the turn, and dividing by it keeps both segments at full
            // width around the joint. A 90 degree turn gives c = 0.707 and a factor of 1.41; the
            // lower bound of 0.5 is what caps the factor at 2. If the strip doubles straight back,
            // the normals cancel out and the first one is used.
            float c = Vec2::dot(m, a);
            off[i] = m.sqrLength() == 0 ? a : m * (1.0f / std::max(c, 0.5f));
        }
    }
    auto uAt = [&](float l) {
        if (!st.textured) return 0.0f;
        return st.mode == LineTextureMode::Tile ? l * st.uScale : (total > 0 ? l / total : 0) * st.uScale;
    };
    auto emitQuad = [&](Vec2 pa, Vec2 oa, float la, Vec2 pb, Vec2 ob, float lb, float ua, float ub) {
        // Adds the left (v = 1) and right (v = 0) vertex at one distance along the strip. The
        // fraction f is taken over the whole strip, so width and colour change evenly along it and
        // do not restart at each quad.
        auto edge = [&](Vec2 pos, Vec2 o, float l, float u) {
            float f = total > 0 ? l / total : 0;
            float hw = mathf::lerpUnclamped(st.startWidth, st.endWidth, f) * 0.5f;
            Color c = Color::lerp(st.startColor, st.endColor, f);
            verts.push_back({pos + o * hw, c, {u, 1}});
            verts.push_back({pos - o * hw, c, {u, 0}});
        };
        // edge() adds two vertices per end: base and base + 1 at the start, base + 2 and base + 3
        // at the end. The two triangles share the diagonal from base to base + 3.
        int base = static_cast<int>(verts.size());
        edge(pa, oa, la, ua);
        edge(pb, ob, lb, ub);
        idx.insert(idx.end(), {base, base + 1, base + 3, base, base + 3, base + 2});
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        float u0 = uAt(len[i]), u1 = uAt(len[i + 1]);
        // Cut points along this segment, as fractions 0..1: at each whole u inside it.
        bool cut = st.textured && u1 > u0;
        // k is the first whole number above u0. For u from 0.5 to 2.25 the cuts fall at 1 and 2,
        // giving quads over 0.5..1, 1..2 and 2..2.25. A segment starting exactly at u = 1 begins
        // with k = 2, which avoids an empty first quad.
        float k = cut ? std::floor(u0) + 1 : 0;
        for (float ta = 0; ta < 1;) {
            float tb = cut && k < u1 ? (k - u0) / (u1 - u0) : 1;
            k += 1;
            Vec2 pa = Vec2::lerp(p[i], p[i + 1], ta), pb = Vec2::lerp(p[i], p[i + 1], tb);
            Vec2 oa = Vec2::lerp(off[i], off[i + 1], ta), ob = Vec2::lerp(off[i], off[i + 1], tb);
            float la = mathf::lerpUnclamped(len[i], len[i + 1], ta), lb = mathf::lerpUnclamped(len[i], len[i + 1], tb);
            float ua = mathf::lerpUnclamped(u0, u1, ta), ub = mathf::lerpUnclamped(u0, u1, tb);
            // The middle of the quad tells which repeat it lies in. Its ends may sit on whole
            // numbers, where the floor would be ambiguous: for 1..2 the middle is 1.5, so 1 is
            // subtracted and the quad maps to 0..1.
            float whole = st.textured ? std::floor((ua + ub) * 0.5f) : 0;
            emitQuad(pa, oa, la, pb, ob, lb, ua - whole, ub - whole);
            ta = tb;
        }
    }
}

}  // namespace

void LineRenderer::describe(TypeBuilder<LineRenderer>& b) {
    b.field("positions", &LineRenderer::positions)
        .field("useWorldSpace", &LineRenderer::useWorldSpace)
        .field("startWidth", &LineRenderer::startWidth)
        .field("endWidth", &LineRenderer::endWidth)
        .field("startColor", &LineRenderer::startColor)
        .field("endColor", &LineRenderer::endColor)
        .field("texture", &LineRenderer::texture)
        .field("textureMode", &LineRenderer::textureMode)
        .field("textureScale", &LineRenderer::textureScale);
}

// A negative count is taken as 0. Shrinking drops points from the end.
void LineRenderer::setPositionCount(int n) { positions.resize(static_cast<size_t>(std::max(0, n))); }

// An index out of range gives a default Vec3 here and is ignored by setPosition(), so neither
// touches memory outside the list.
Vec3 LineRenderer::position(int i) const {
    return i >= 0 && i < positionCount() ? positions[static_cast<size_t>(i)] : Vec3{};
}

void LineRenderer::setPosition(int i, Vec3 p) {
    if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
}

Vec2 LineRenderer::worldPoint(size_t i) const {
    return useWorldSpace ? positions[i].xy() : transform().transformPoint(positions[i]).xy();
}

std::optional<Rect> LineRenderer::worldBounds() const {
    if (positions.size() < 2) return std::nullopt;
    Box box;
    for (size_t i = 0; i < positions.size(); ++i) box.add(worldPoint(i));
    // buildStrip() moves an edge by at most twice the half width, which is the full width. The
    // larger of the two end widths therefore covers every joint.
    return box.rect(std::max(std::fabs(startWidth), std::fabs(endWidth)));  // room for mitred joints
}

void LineRenderer::draw(RenderContext& ctx) {
    StripStyle st{startWidth, endWidth, startColor, endColor, texture != nullptr, textureMode, textureScale.x};
    points_.clear();
    for (size_t i = 0; i < positions.size(); ++i) points_.push_back(worldPoint(i));
    // With fewer than two distinct points both buffers come back empty, so nothing is left over
    // from the previous frame.
    buildStrip(points_, st, verts_, idx_);
    ctx.drawTriangles(texture.get(), verts_, idx_);
}

// --- Trail renderer ------------------------------------------------------------------------

void TrailRenderer::describe(TypeBuilder<TrailRenderer>& b) {
    b.field("time", &TrailRenderer::time)
        .field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .field("startWidth", &TrailRenderer::startWidth)
        .field("endWidth", &TrailRenderer::endWidth)
        .field("startColor", &TrailRenderer::startColor)
        .field("endColor", &TrailRenderer::endColor)
        .field("texture", &TrailRenderer::texture)
        .field("textureMode", &TrailRenderer::textureMode);
}

void TrailRenderer::onEnable() {
    // Forgets the old path, so that a trail enabled again elsewhere is not joined to the place
    // where it was disabled. The base call is still needed to register the renderer.
    points_.clear();
    Renderer::onEnable();
}

// Points are appended in time order, so the oldest is at the front and the loop can stop at the
// first one young enough.
void TrailRenderer::expire() {
    float now = Time::time();
    while (!points_.empty() && now - points_.front().born > time) points_.pop_front();
}

void TrailRenderer::lateUpdate() {
    // Written as a negation so that a NaN time also counts as no trail; worldBounds() and draw()
    // test it the same way.
    if (!(time > 0)) {
        points_.clear();
        return;
    }
    expire();
    Vec2 here = transform().position().xy();
    // Records a point only after the object has moved far enough, which limits the number of
    // points. An empty trail always takes one, including after all its points have expired at
    // rest.
    if (points_.empty() || Vec2::distance(points_.back().pos, here) >= minVertexDistance)
        points_.push_back({here, Time::time()});
}

std::optional<Rect> TrailRenderer::worldBounds() const {
    if (!(time > 0) || points_.empty()) return std::nullopt;
    Box box;
    for (auto& q : points_) box.add(q.pos);
    // draw() starts the strip at the object's present position, which may lie beyond the last
    // recorded point, so the box must include it.
    box.add(transform().position().xy());
    return box.rect(std::max(std::fabs(startWidth), std::fabs(endWidth)));  // room for mitred joints
}

void TrailRenderer::draw(RenderContext& ctx) {
    if (!(time > 0)) return;
    // Newest first, so that the strip starts (startWidth, startColor) at the object.
    strip_.clear();
    // The live position closes the gap between the last recorded point and the object. If the two
    // coincide, buildStrip() drops the repeat.
    strip_.push_back(transform().position().xy());
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) strip_.push_back(it->pos);
    StripStyle st{startWidth, endWidth, startColor, endColor, texture != nullptr, textureMode, 1};
    buildStrip(strip_, st, verts_, idx_);
    ctx.drawTriangles(texture.get(), verts_, idx_);
}

// --- Particles -----------------------------------------------------------------------------

void ParticleEmitter::describe(TypeBuilder<ParticleEmitter>& b) {
    b.field("rate", &ParticleEmitter::rate)
        .field("speed", &ParticleEmitter::speed)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("startSize", &ParticleEmitter::startSize)
        .field("startColor", &ParticleEmitter::startColor)
        .field("gravity", &ParticleEmitter::gravity)
        .field("spread", &ParticleEmitter::spread)
        .field("maxParticles", &ParticleEmitter::maxParticles)
        .field("playOnAwake", &ParticleEmitter::playOnAwake)
        .field("texture", &ParticleEmitter::texture)
        .message("Play", &ParticleEmitter::play);
}

void ParticleEmitter::awake() { playing_ = playOnAwake; }

// Without clear, the living particles carry on until their lifetime ends, because update() moves
// them whether or not the emitter is playing.
void ParticleEmitter::stop(bool clear) {
    playing_ = false;
    // Drops the leftover fraction, so that it does not count towards the first particle after a
    // later start.
    pending_ = 0;
    if (clear) particles_.clear();
}

// Works on a stopped emitter as well; only the maxParticles cap in emit() limits it.
void ParticleEmitter::burst(int n) { emit(n); }

void ParticleEmitter::emit(int n) {
    // Particles start at the world position and are moved in world space, so those already emitted
    // do not follow the emitter.
    Vec3 origin = transform().position();
    Vec3 dir = transform().transformDirection({0, 0, 1});
    // Particles over the cap are dropped and not made up for later.
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        // The spread is the full angle in degrees: 30 gives a turn between -15 and 15 about the z
        // axis, which leaves the z part of the direction unchanged.
        float a = spread != 0 ? Random::range(-spread * 0.5f, spread * 0.5f) * kDeg2Rad : 0;
        float c = std::cos(a), s = std::sin(a);
        Vec3 d{dir.x * c - dir.y * s, dir.x * s + dir.y * c, dir.z};
        particles_.push_back({origin, d * speed, 0, lifetime, startSize, startColor});
    }
}

void ParticleEmitter::update() {
    float dt = Time::deltaTime();
    for (auto& p : particles_) {
        p.age += dt;
        // The velocity changes before the position, so a particle's move already includes this
        // frame's gravity.
        p.vel.y -= gravity * 9.81f * dt;
        p.pos += p.vel * dt;
    }
    // Expired particles go before new ones are emitted, which makes room under maxParticles in the
    // same frame. New ones come last and so start at age 0 without being moved.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (playing_ && rate > 0) {
        // Carries the fraction of a particle over to the next frame, so low rates still emit. With
        // rate 10 and frames of 0.25 s, 2.5 emits 2 and keeps 0.5, and the next frame reaches 3
        // and emits 3.
        pending_ += rate * dt;
        int n = static_cast<int>(pending_);
        pending_ -= static_cast<float>(n);
        emit(n);
    }
}

std::optional<Rect> ParticleEmitter::worldBounds() const {
    if (particles_.empty()) return std::nullopt;
    Box box;
    float pad = 0;
    for (auto& q : particles_) {
        box.add(q.pos.xy());
        // The box holds the centres only, so it is padded by half the size of the largest
        // particle. This may be more than needed but cuts none off.
        pad = std::max(pad, q.size * 0.5f);
    }
    return box.rect(pad);
}

void ParticleEmitter::draw(RenderContext& ctx) {
    // Each particle is an upright square: copied as a rectangle.
    for (auto& q : particles_) {
        float h = q.size * 0.5f;
        Vec2 c = q.pos.xy();
        Vertex v[4] = {{{c.x - h, c.y - h}, q.color, {0, 0}},
                       {{c.x + h, c.y - h}, q.color, {1, 0}},
                       {{c.x + h, c.y + h}, q.color, {1, 1}},
                       {{c.x - h, c.y + h}, q.color, {0, 1}}};
        ctx.drawQuad(texture.get(), v);
    }
}

}  // namespace dt
