// The render context on SDL's renderer: the camera's world-to-screen mapping, and triangles and
// quads drawn as gathered geometry, plain shapes or straight copies of a texture's raster.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/render/sdl/pixels.h"
#include "engine/render/sdl/render_batch.h"

namespace dt {

namespace {
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// The list of the frame being drawn: what it holds is drawn before a device texture goes.
RenderBatch* g_gathering = nullptr;

// Opaque areas smaller than this leave what is under them drawn (the saving would not pay for
// cutting it up), and a camera keeps its few largest ones.
constexpr int kMinOccluder = 64 * 64;
constexpr size_t kMaxOccluders = 16;
// A copy is cut into at most this many pieces around the areas that cover it.
constexpr size_t kMaxPieces = 32;

bool empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    return SDL_IntersectRect(&a, &b, &r) ? r : SDL_Rect{0, 0, 0, 0};
}

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// The whole pixels inside a rectangle of screen pixels.
SDL_Rect innerPixels(float x0, float y0, float x1, float y1) {
    const int a = static_cast<int>(std::ceil(x0)), b = static_cast<int>(std::ceil(y0));
    return {a, b, static_cast<int>(std::floor(x1)) - a, static_cast<int>(std::floor(y1)) - b};
}

// The pixels a rectangle of screen pixels touches.
SDL_Rect outerPixels(float x0, float y0, float x1, float y1) {
    const int a = static_cast<int>(std::floor(x0)), b = static_cast<int>(std::floor(y0));
    return {a, b, static_cast<int>(std::ceil(x1)) - a, static_cast<int>(std::ceil(y1)) - b};
}

// Cuts `pieces` around `hole`: every piece that overlaps it is replaced by the up to four parts
// of it outside the hole (unless that would pass `limit` pieces: it is then left whole).
void cutAround(std::vector<SDL_Rect>& pieces, std::vector<SDL_Rect>& out, const SDL_Rect& hole, size_t limit) {
    out.clear();
    for (const SDL_Rect& p : pieces) {
        const SDL_Rect o = intersect(p, hole);
        if (empty(o) || pieces.size() + out.size() + 3 > limit) {
            out.push_back(p);
            continue;
        }
        if (o.y > p.y) out.push_back({p.x, p.y, p.w, o.y - p.y});
        if (o.y + o.h < p.y + p.h) out.push_back({p.x, o.y + o.h, p.w, p.y + p.h - o.y - o.h});
        if (o.x > p.x) out.push_back({p.x, o.y, o.x - p.x, o.h});
        if (o.x + o.w < p.x + p.w) out.push_back({o.x + o.w, o.y, p.x + p.w - o.x - o.w, o.h});
    }
    pieces.swap(out);
}
}  // namespace

void retire(SDL_Texture* t) {
    if (!t) return;
    if (g_gathering)
        g_gathering->retiredTextures.push_back(t);
    else
        SDL_DestroyTexture(t);
}

void retire(SDL_Surface* s) {
    if (!s) return;
    if (g_gathering) {
        g_gathering->retiredPixels.push_back(s);
        return;
    }
    forgetRows(s);
    SDL_FreeSurface(s);
}

void gatherInto(RenderBatch* b) { g_gathering = b; }

RenderContext::RenderContext(const Camera& cam, SDL_Renderer* r, int screenHeight, uint64_t frame, RenderBatch* batch)
    : camera_(&cam), renderer_(r), screenHeight_(screenHeight), frame_(frame), batch_(batch) {
    Quat inv = cam.transform().rotation().inverse();
    Vec3 cx = inv.rotate({1, 0, 0}), cy = inv.rotate({0, 1, 0}), cz = inv.rotate({0, 0, 1});
    Vec3 p = cam.transform().position();
    Rect pr = cam.pixelRect();
    float h = 2 * cam.orthographicSize, w = h * cam.aspect();
    float kx = w != 0 ? pr.w / w : 0, ky = h != 0 ? pr.h / h : 0;
    // local = cx * dx + cy * dy + cz * dz; screen = rect origin + rect size * (local / view + 0.5)
    m_[0] = cx.x * kx;
    m_[1] = cy.x * kx;
    m_[2] = cz.x * kx;
    m_[3] = pr.x + pr.w * 0.5f - (m_[0] * p.x + m_[1] * p.y + m_[2] * p.z);
    m_[4] = cx.y * ky;
    m_[5] = cy.y * ky;
    m_[6] = cz.y * ky;
    m_[7] = pr.y + pr.h * 0.5f - (m_[4] * p.x + m_[5] * p.y + m_[6] * p.z);
}

Vec2 RenderContext::toScreen(Vec3 w) const {
    return {m_[0] * w.x + m_[1] * w.y + m_[2] * w.z + m_[3], m_[4] * w.x + m_[5] * w.y + m_[6] * w.z + m_[7]};
}

void RenderContext::drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount,
                                  const int* indices, size_t indexCount) {
    indexCount -= indexCount % 3;
    if (!renderer_ || vertexCount == 0 || indexCount == 0) return;
    for (size_t i = 0; i < indexCount; ++i)
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertexCount) return;
    if (!texture) {
        drawGeometry(nullptr, true, vertices, vertexCount, indices, indexCount);
        return;
    }
    if (std::optional<Color> flat = texture->oneColour()) {
        drawGeometry(nullptr, true, vertices, vertexCount, indices, indexCount, *flat);
        return;
    }
    Texture::Raster r = texture->raster(renderer_, texture->width(), texture->height(), frame_);
    if (!r.texture) return;
    drawGeometry(r.texture, r.opaque, vertices, vertexCount, indices, indexCount);
}

DrawCommand& RenderContext::triangles(SDL_Texture* tex, bool opaque, bool alone) {
    RenderBatch& b = *batch_;
    // Untextured triangles filled straight into the picture blend per triangle, so they all go
    // together; elsewhere the blending is one per geometry call.
    const bool direct = !tex && b.target;
    if (!alone && !b.commands.empty()) {
        DrawCommand& last = b.commands.back();
        if (last.kind == DrawCommand::Kind::Triangles && last.texture == tex && empty(last.core[0]) &&
            SDL_RectEquals(&last.clip, &b.clip) && (direct || last.opaque == opaque) &&
            last.firstVertex + last.vertexCount == b.vertices.size()) {
            last.opaque = last.opaque && opaque;
            return last;
        }
    }
    DrawCommand& c = b.commands.emplace_back();
    c.kind = DrawCommand::Kind::Triangles;
    c.clip = b.clip;
    c.texture = tex;
    c.source = tex ? reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(tex)) : 0;
    c.opaque = opaque;
    c.firstIndex = b.indices.size();
    c.firstVertex = b.vertices.size();
    c.bounds = {0, 0, 0, 0};
    return c;
}

namespace {
// Grows a command's bounds by the pixels around a screen point.
void grow(DrawCommand& c, float x, float y, bool first) {
    const SDL_Rect p = outerPixels(x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f);
    if (first) {
        c.bounds = p;
        return;
    }
    SDL_UnionRect(&c.bounds, &p, &c.bounds);
}
}  // namespace

void RenderContext::drawGeometry(SDL_Texture* tex, bool opaque, const Vertex* vertices, size_t vertexCount,
                                 const int* indices, size_t indexCount, Color tint) {
    for (size_t i = 0; i < vertexCount; ++i) opaque = opaque && byte(vertices[i].color.a * tint.a) == 255;
    DrawCommand& c = triangles(tex, opaque, false);
    RenderBatch& b = *batch_;
    const bool first = c.indexCount == 0;
    const int base = static_cast<int>(c.vertexCount);  // indices count from the command's first vertex
    const float H = static_cast<float>(screenHeight_);
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        Vec2 s = toScreen({v.position, 0});
        b.vertices.push_back(
            {{s.x, H - s.y},
             {byte(v.color.r * tint.r), byte(v.color.g * tint.g), byte(v.color.b * tint.b), byte(v.color.a * tint.a)},
             {v.uv.x, 1 - v.uv.y}});
        grow(c, s.x, H - s.y, first && i == 0);
    }
    for (size_t i = 0; i < indexCount; ++i) b.indices.push_back(base + indices[i]);
    c.indexCount += indexCount;
    c.vertexCount += vertexCount;
}

void RenderContext::fillRect(const SDL_Rect& r, const SDL_Color& colour) { gatherFill(*batch_, r, colour); }

void gatherFill(RenderBatch& b, const SDL_Rect& r, const SDL_Color& colour) {
    if (empty(r) || colour.a == 0) return;
    static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
    // A large opaque one stands alone, so that what it covers is left out.
    const bool occludes = colour.a == 255 && r.w * r.h >= kMinOccluder;
    DrawCommand* c = nullptr;
    if (!occludes && !b.commands.empty()) {
        DrawCommand& last = b.commands.back();
        if (last.kind == DrawCommand::Kind::Triangles && !last.texture && empty(last.core[0]) &&
            SDL_RectEquals(&last.clip, &b.clip) && (b.target || last.opaque == (colour.a == 255)) &&
            last.firstVertex + last.vertexCount == b.vertices.size())
            c = &last;
    }
    if (!c) {
        c = &b.commands.emplace_back();
        c->kind = DrawCommand::Kind::Triangles;
        c->clip = b.clip;
        c->opaque = colour.a == 255;
        c->firstIndex = b.indices.size();
        c->firstVertex = b.vertices.size();
        c->bounds = r;
    }
    c->opaque = c->opaque && colour.a == 255;
    const int base = static_cast<int>(c->vertexCount);
    const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y), x1 = static_cast<float>(r.x + r.w),
                y1 = static_cast<float>(r.y + r.h);
    for (SDL_FPoint p : {SDL_FPoint{x0, y0}, SDL_FPoint{x1, y0}, SDL_FPoint{x1, y1}, SDL_FPoint{x0, y1}})
        b.vertices.push_back({p, colour, {0, 0}});
    for (int i : kIdx) b.indices.push_back(base + i);
    c->indexCount += 6;
    c->vertexCount += 4;
    SDL_UnionRect(&c->bounds, &r, &c->bounds);
    if (occludes) c->core[0] = r;
}

void RenderContext::copy(const Texture::Raster& from, const SDL_Rect& src, const SDL_FRect& dst, const SDL_Color& mod,
                         bool blended, bool nearest) {
    const SDL_BlendMode blend = blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    DrawCommand& c = batch_->commands.emplace_back();
    c.kind = DrawCommand::Kind::Copy;
    c.clip = batch_->clip;
    c.texture = from.texture;
    c.pixels = from.pixels;
    if (batch_->target && from.pixels) {
        describeRows(const_cast<SDL_Surface*>(from.pixels));
        c.source = pictureSerial(from.pixels);
    } else if (from.texture) {
        c.source = reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(from.texture));
    }
    c.src = src;
    c.dst = dst;
    c.mod = mod;
    c.blend = blend;
    c.scale = nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    c.bounds = outerPixels(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
    if (mod.a != 255) return;
    if (blend == SDL_BLENDMODE_NONE) {
        c.core[0] = innerPixels(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
        return;
    }
    // The picture's opaque parts, where the copy lands them; a stretch may reach a texel further.
    const float kx = dst.w / static_cast<float>(src.w), ky = dst.h / static_cast<float>(src.h);
    const bool exact = kx == 1 && ky == 1;
    for (int i = 0; i < 2; ++i) {
        const PixelRect& k = from.core[i];
        const SDL_Rect inSrc = intersect({k.x, k.y, k.w, k.h}, src);
        if (empty(inSrc)) continue;
        const float m = exact ? 0 : 1;
        const float x0 = dst.x + (static_cast<float>(inSrc.x - src.x) + m) * kx,
                    y0 = dst.y + (static_cast<float>(inSrc.y - src.y) + m) * ky,
                    x1 = dst.x + (static_cast<float>(inSrc.x + inSrc.w - src.x) - m) * kx,
                    y1 = dst.y + (static_cast<float>(inSrc.y + inSrc.h - src.y) - m) * ky;
        c.core[i] = innerPixels(x0, y0, x1, y1);
    }
}

namespace {

// Same pixels from both: the same picture (by serial) the same way to the same place, or the
// same triangles.
bool sameDrawing(const DrawCommand& x, const RenderBatch& xs, const DrawCommand& y, const std::vector<SDL_Vertex>& yv,
                 const std::vector<int>& yi) {
    auto rectEq = [](const SDL_Rect& p, const SDL_Rect& q) { return SDL_RectEquals(&p, &q); };
    if (x.kind != y.kind || x.source != y.source || !rectEq(x.clip, y.clip) || !rectEq(x.bounds, y.bounds))
        return false;
    if (x.kind == DrawCommand::Kind::Copy)
        return x.pixels == y.pixels && x.texture == y.texture && rectEq(x.src, y.src) && x.dst.x == y.dst.x &&
               x.dst.y == y.dst.y && x.dst.w == y.dst.w && x.dst.h == y.dst.h && x.mod.r == y.mod.r &&
               x.mod.g == y.mod.g && x.mod.b == y.mod.b && x.mod.a == y.mod.a && x.blend == y.blend &&
               x.scale == y.scale;
    return x.texture == y.texture && x.opaque == y.opaque && x.indexCount == y.indexCount &&
           x.vertexCount == y.vertexCount &&
           std::memcmp(xs.vertices.data() + x.firstVertex, yv.data() + y.firstVertex,
                       x.vertexCount * sizeof(SDL_Vertex)) == 0 &&
           std::memcmp(xs.indices.data() + x.firstIndex, yi.data() + y.firstIndex, x.indexCount * sizeof(int)) == 0;
}

// The places where this frame's drawing differs from the last frame's, as rectangles that do not
// overlap: the changed pixels are marked on tiles of kTile x kTile pixels, and the marked tiles
// joined into rectangles, along rows first. Empty when nothing changed; false when much of the
// picture changed (it is then drawn whole).
bool changedPlaces(RenderBatch& b, std::vector<SDL_Rect>& out) {
    constexpr int kTile = 16;
    const int W = b.target->w, H = b.target->h, cols = (W + kTile - 1) / kTile, rows = (H + kTile - 1) / kTile;
    std::vector<uint8_t>& marked = b.tiles;
    marked.assign(static_cast<size_t>(cols) * rows, 0);
    auto mark = [&](const SDL_Rect& r) {
        const SDL_Rect p = intersect(r, {0, 0, W, H});
        if (empty(p)) return;
        for (int ty = p.y / kTile; ty <= (p.y + p.h - 1) / kTile; ++ty)
            for (int tx = p.x / kTile; tx <= (p.x + p.w - 1) / kTile; ++tx)
                marked[static_cast<size_t>(ty) * cols + tx] = 1;
    };
    const size_t n = std::max(b.commands.size(), b.previous.size());
    for (size_t i = 0; i < n; ++i) {
        const DrawCommand* now = i < b.commands.size() ? &b.commands[i] : nullptr;
        const DrawCommand* was = i < b.previous.size() ? &b.previous[i] : nullptr;
        if (now && was && sameDrawing(*now, b, *was, b.previousVertices, b.previousIndices)) continue;
        // Its pixels then and now, less what later commands paint over (those that changed are
        // places of their own).
        for (const DrawCommand* c : {now, was}) {
            if (!c || empty(c->bounds)) continue;
            b.pieces.assign(1, c->bounds);
            if (now)
                for (size_t h = 0; h < now->hiddenCount; ++h)
                    cutAround(b.pieces, b.spare, b.hidden[now->firstHidden + h], 4 * kMaxPieces);
            for (const SDL_Rect& p : b.pieces) mark(p);
        }
    }
    // Runs of marked tiles along each row, each joined with the same run in the rows below it.
    constexpr size_t kMostPlaces = 48;
    out.clear();
    int64_t area = 0;
    std::vector<uint8_t>& used = b.tilesUsed;
    used.assign(marked.size(), 0);
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < cols; ++tx) {
            const size_t at = static_cast<size_t>(ty) * cols + tx;
            if (!marked[at] || used[at]) continue;
            int end = tx;
            while (end + 1 < cols && marked[at + (end + 1 - tx)] && !used[at + (end + 1 - tx)]) ++end;
            int down = ty;
            auto rowMatches = [&](int r) {
                for (int x = tx; x <= end; ++x)
                    if (!marked[static_cast<size_t>(r) * cols + x] || used[static_cast<size_t>(r) * cols + x])
                        return false;
                return true;
            };
            while (down + 1 < rows && rowMatches(down + 1)) ++down;
            for (int r = ty; r <= down; ++r)
                for (int x = tx; x <= end; ++x) used[static_cast<size_t>(r) * cols + x] = 1;
            const SDL_Rect place =
                intersect({tx * kTile, ty * kTile, (end - tx + 1) * kTile, (down - ty + 1) * kTile}, {0, 0, W, H});
            out.push_back(place);
            area += int64_t{place.w} * place.h;
            if (out.size() > kMostPlaces) return false;
        }
    return 8 * area < 7 * int64_t{W} * H;
}

// A rectangle filled with one colour, partly transparent (a pop-up's dim backdrop): its rectangle
// and colour.
bool plainFill(const RenderBatch& b, const DrawCommand& c, SDL_Rect& rect, SDL_Color& colour) {
    if (c.kind != DrawCommand::Kind::Triangles || c.texture || c.vertexCount != 4 || c.indexCount != 6) return false;
    const SDL_Vertex* v = b.vertices.data() + c.firstVertex;
    colour = v[0].color;
    for (int i = 1; i < 4; ++i)
        if (std::memcmp(&v[i].color, &colour, sizeof colour) != 0) return false;
    // Made by gatherFill: corners (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    if (v[0].position.y != v[1].position.y || v[1].position.x != v[2].position.x ||
        v[2].position.y != v[3].position.y || v[3].position.x != v[0].position.x || colour.a == 255)
        return false;
    rect = c.bounds;
    return true;
}

// Two translucent fills with nothing drawn between them in some place (a dim backdrop over a
// page, then another over a lock): there the earlier is left out and the later drawn once in the
// colour of both, one pass over those pixels instead of two.
void mergeFills(RenderBatch& b) {
    constexpr size_t kLookBack = 64;
    for (size_t j = 1; j < b.commands.size(); ++j) {
        SDL_Rect later, earlier;
        SDL_Color c2, c1;
        if (!plainFill(b, b.commands[j], later, c2)) continue;
        size_t i = j;
        bool found = false;
        while (i-- > 0 && j - i <= kLookBack)
            if (plainFill(b, b.commands[i], earlier, c1) && SDL_RectEquals(&b.commands[i].clip, &b.commands[j].clip)) {
                found = true;
                break;
            }
        if (!found) continue;
        // Where both fill and nothing drawn between them reaches.
        b.pieces.assign(1, intersect(earlier, later));
        for (size_t k = i + 1; k < j && !b.pieces.empty(); ++k)
            if (!empty(b.commands[k].bounds)) cutAround(b.pieces, b.spare, b.commands[k].bounds, 4 * kMaxPieces);
        std::erase_if(b.pieces, [](const SDL_Rect& r) { return empty(r); });
        if (b.pieces.empty()) continue;
        // c2 over (c1 over d) = C over d with alpha A = 1 - (1 - a1)(1 - a2).
        const float a1 = c1.a / 255.0f, a2 = c2.a / 255.0f, A = 1 - (1 - a1) * (1 - a2);
        auto mix = [&](uint8_t x1, uint8_t x2) { return byte((x2 / 255.0f * a2 + x1 / 255.0f * a1 * (1 - a2)) / A); };
        DrawCommand& f1 = b.commands[i];
        DrawCommand& f2 = b.commands[j];
        f2.merged = {mix(c1.r, c2.r), mix(c1.g, c2.g), mix(c1.b, c2.b), byte(A)};
        f2.firstMerged = b.merges.size();
        b.merges.insert(b.merges.end(), b.pieces.begin(), b.pieces.end());
        f2.mergedCount = b.pieces.size();
        // Both leave the place out (the later draws it in the merged colour first).
        for (DrawCommand* c : {&f1, &f2}) {
            const size_t first = b.hidden.size();
            for (size_t h = 0; h < c->hiddenCount; ++h) b.hidden.push_back(b.hidden[c->firstHidden + h]);
            b.hidden.insert(b.hidden.end(), b.pieces.begin(), b.pieces.end());
            c->firstHidden = first;
            c->hiddenCount = b.hidden.size() - first;
        }
    }
}

// Draws one command, only within the `within` rectangles (which do not overlap; none: anywhere).
void drawCommand(RenderBatch& b, DrawCommand& c, const SDL_Rect* within, size_t withinCount, SDL_Rect& sdlClip) {
    SDL_Renderer* renderer = b.renderer;
    if (empty(c.bounds)) return;
    const SDL_Rect* hidden = b.hidden.data() + c.firstHidden;
    // Wholly hidden: nothing to draw, unless it draws an earlier fill's place in the colour of both.
    if (c.mergedCount == 0)
        for (size_t h = 0; h < c.hiddenCount; ++h)
            if (contains(hidden[h], c.bounds)) return;
    const bool direct = (c.kind == DrawCommand::Kind::Triangles && !c.texture && b.target) ||
                        (c.kind == DrawCommand::Kind::Copy && b.target);
    size_t hiddenCount = c.hiddenCount;
    if (direct && withinCount > 0 && hiddenCount > 0) {
        // Only what covers the places drawn in matters there.
        b.nearby.clear();
        for (size_t h = 0; h < c.hiddenCount; ++h)
            for (size_t w = 0; w < withinCount; ++w)
                if (SDL_HasIntersection(&hidden[h], &within[w])) {
                    b.nearby.push_back(hidden[h]);
                    break;
                }
        hidden = b.nearby.data();
        hiddenCount = b.nearby.size();
    }
    if (direct) {
        SDL_RenderFlush(renderer);  // whatever the renderer still holds goes first
        if (c.kind == DrawCommand::Kind::Copy) {
            copyPixels(b.target, c.clip, c.pixels, c.src, c.dst, c.mod, c.blend == SDL_BLENDMODE_BLEND,
                       c.scale == SDL_ScaleModeLinear, hidden, hiddenCount, within, withinCount);
        } else {
            ++b.calls;
            const SDL_Vertex* v = b.vertices.data() + c.firstVertex;
            if (c.mergedCount) {
                // Where an earlier fill was left out: this one in the colour of both.
                SDL_Vertex both[4];
                for (int k = 0; k < 4; ++k) both[k] = {v[k].position, c.merged, v[k].tex_coord};
                b.scratch.clear();
                for (size_t m = 0; m < c.mergedCount; ++m) {
                    const SDL_Rect& place = b.merges[c.firstMerged + m];
                    if (withinCount == 0) b.scratch.push_back(place);
                    for (size_t w = 0; w < withinCount; ++w)
                        if (SDL_Rect both2 = intersect(place, within[w]); !empty(both2)) b.scratch.push_back(both2);
                }
                if (!b.scratch.empty())
                    fillTriangles(b.target, c.clip, both, b.indices.data() + c.firstIndex, c.indexCount, nullptr, 0,
                                  b.scratch.data(), b.scratch.size());
            }
            fillTriangles(b.target, c.clip, v, b.indices.data() + c.firstIndex, c.indexCount, hidden, hiddenCount,
                          within, withinCount);
        }
        return;
    }
    // Through the renderer: once a rectangle, clipped to it.
    const SDL_Rect everywhere = c.clip;
    if (withinCount == 0) {
        within = &everywhere;
        withinCount = 1;
    }
    if (c.kind == DrawCommand::Kind::Triangles) ++b.calls;
    for (size_t w = 0; w < withinCount; ++w) {
        const SDL_Rect area = intersect(c.clip, within[w]);
        const SDL_Rect bounds = intersect(c.bounds, area);
        if (empty(bounds)) continue;
        if (!SDL_RectEquals(&sdlClip, &area)) {
            sdlClip = area;
            SDL_RenderSetClipRect(renderer, &sdlClip);
        }
        if (c.kind == DrawCommand::Kind::Copy) {
            SDL_SetTextureColorMod(c.texture, c.mod.r, c.mod.g, c.mod.b);
            SDL_SetTextureAlphaMod(c.texture, c.mod.a);
            SDL_SetTextureBlendMode(c.texture, c.blend);
            SDL_SetTextureScaleMode(c.texture, c.scale);
            const bool whole = c.dst.x == std::floor(c.dst.x) && c.dst.y == std::floor(c.dst.y) &&
                               c.dst.w == static_cast<float>(c.src.w) && c.dst.h == static_cast<float>(c.src.h);
            // A blended copy with a large opaque part copies that part plainly.
            const SDL_Rect& own = c.core[0].w * c.core[0].h >= c.core[1].w * c.core[1].h ? c.core[0] : c.core[1];
            const bool split = whole && c.blend == SDL_BLENDMODE_BLEND && own.w * own.h >= kMinOccluder;
            if (!whole || (c.hiddenCount == 0 && !split)) {
                SDL_RenderCopyF(renderer, c.texture, &c.src, &c.dst);
                continue;
            }
            // A copy at 1:1: only its pieces outside what covers it, its opaque part unblended.
            b.pieces.assign(1, bounds);
            for (size_t h = 0; h < c.hiddenCount; ++h) cutAround(b.pieces, b.spare, hidden[h], kMaxPieces);
            const int dx = static_cast<int>(c.dst.x), dy = static_cast<int>(c.dst.y);
            auto copyPiece = [&](const SDL_Rect& p) {
                const SDL_Rect src{c.src.x + p.x - dx, c.src.y + p.y - dy, p.w, p.h};
                SDL_RenderCopy(renderer, c.texture, &src, &p);
            };
            if (split) {
                for (const SDL_Rect& p : b.pieces)
                    if (SDL_Rect inner = intersect(p, own); !empty(inner)) {
                        SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
                        copyPiece(inner);
                    }
                SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
                cutAround(b.pieces, b.spare, own, kMaxPieces + 4);
            }
            for (const SDL_Rect& p : b.pieces) copyPiece(p);
            continue;
        }
        if (c.texture) {
            SDL_SetTextureColorMod(c.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(c.texture, 255);
            SDL_SetTextureBlendMode(c.texture, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        } else {
            SDL_SetRenderDrawBlendMode(renderer, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        }
        SDL_RenderGeometry(renderer, c.texture, b.vertices.data() + c.firstVertex, static_cast<int>(c.vertexCount),
                           b.indices.data() + c.firstIndex, static_cast<int>(c.indexCount));
        if (!c.texture) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
}

}  // namespace

void drawGathered(RenderBatch& b, bool wholeFrame) {
    if (b.commands.empty()) return;
    // Which later commands paint each command's place opaque: from the last one back, with the
    // largest opaque areas seen so far.
    b.hidden.clear();
    b.occluders.clear();
    for (size_t i = b.commands.size(); i-- > 0;) {
        DrawCommand& c = b.commands[i];
        c.bounds = intersect(c.bounds, c.clip);
        c.firstHidden = b.hidden.size();
        if (!empty(c.bounds))
            for (const SDL_Rect& o : b.occluders)
                if (SDL_Rect over = intersect(o, c.bounds); !empty(over)) b.hidden.push_back(over);
        c.hiddenCount = b.hidden.size() - c.firstHidden;
        for (const SDL_Rect& k : c.core) {
            const SDL_Rect core = intersect(k, c.clip);
            if (empty(core) || core.w * core.h < kMinOccluder) continue;
            if (b.occluders.size() < kMaxOccluders) {
                b.occluders.push_back(core);
                continue;
            }
            auto smallest = std::min_element(b.occluders.begin(), b.occluders.end(),
                                             [](auto& p, auto& q) { return p.w * p.h < q.w * q.h; });
            if (smallest->w * smallest->h < core.w * core.h) *smallest = core;
        }
    }
    // Drawn into the off-screen picture, which keeps the last frame: a whole frame only where it
    // differs from the last one (a pop-up over a still screen redraws nothing). A part of a frame
    // (drawn early) is drawn whole, and so is the rest of it.
    if (!wholeFrame) b.split = true;
    const bool track =
        b.target && wholeFrame && !b.split && !b.drawnOver && b.previousValid && changedPlaces(b, b.places);
    if (b.target) mergeFills(b);
    SDL_Rect sdlClip{0, 0, -1, -1};
    for (DrawCommand& c : b.commands) {
        if (!track) {
            drawCommand(b, c, nullptr, 0, sdlClip);
            continue;
        }
        b.within.clear();
        for (const SDL_Rect& p : b.places)
            if (SDL_HasIntersection(&p, &c.bounds)) b.within.push_back(p);
        if (!b.within.empty()) drawCommand(b, c, b.within.data(), b.within.size(), sdlClip);
    }
    if (sdlClip.w >= 0) SDL_RenderSetClipRect(b.renderer, nullptr);
    if (wholeFrame) {
        b.previousValid = b.target && !b.split && !b.drawnOver;
        b.split = b.drawnOver = false;
        if (b.previousValid) {
            b.previous = b.commands;
            b.previousVertices = b.vertices;
            b.previousIndices = b.indices;
        }
        // What went while the frame was gathered goes now that nothing names it.
        for (SDL_Texture* t : b.retiredTextures) SDL_DestroyTexture(t);
        for (SDL_Surface* p : b.retiredPixels) {
            forgetRows(p);
            SDL_FreeSurface(p);
        }
        b.retiredTextures.clear();
        b.retiredPixels.clear();
    }
    b.commands.clear();
    b.vertices.clear();
    b.indices.clear();
    b.merges.clear();
}

namespace {
// How a quad lies on the screen, worked out from its corners (screen pixels, y down) and their
// texture coordinates (nominal texture pixels, y down).
struct QuadPlan {
    bool textureAligned = false;  // texture axes map to the quad's edges (a sprite, not a warp)
    bool screenAligned = false;   // ... and the edges lie on the screen's axes
    bool turned = false;          // texture x runs along screen y (90 or 270 degrees)
    bool flipX = false, flipY = false;
    float scaleX = 0, scaleY = 0;  // screen pixels per texture pixel along texture x and y
    Vec2 cx, cy;                   // screen step per texture pixel along texture x and y
    Vec2 centre;
    float srcX0 = 0, srcY0 = 0, srcX1 = 0, srcY1 = 0;  // texture pixels covered
};

bool nearly(float a, float b, float tol) { return std::fabs(a - b) <= tol; }

QuadPlan planQuad(const Vec2 p[4], const Vec2 t[4]) {
    QuadPlan q;
    Vec2 e1 = p[1] - p[0], e2 = p[2] - p[1];
    Vec2 f1 = t[1] - t[0], f2 = t[2] - t[1];
    constexpr float kTexTol = 1e-3f, kPixTol = 0.02f;
    // A parallelogram in both spaces, its first edge along one texture axis, its second along the other.
    bool para = nearly(p[3].x, p[0].x + e2.x, kPixTol) && nearly(p[3].y, p[0].y + e2.y, kPixTol) &&
                nearly(t[3].x, t[0].x + f2.x, kTexTol) && nearly(t[3].y, t[0].y + f2.y, kTexTol);
    bool f1AlongX = std::fabs(f1.x) >= std::fabs(f1.y);
    float lx = f1AlongX ? f1.x : f2.x, ly = f1AlongX ? f2.y : f1.y;
    float offX = f1AlongX ? f1.y : f2.y, offY = f1AlongX ? f2.x : f1.x;
    if (!para || std::fabs(lx) < kTexTol || std::fabs(ly) < kTexTol || std::fabs(offX) > kTexTol ||
        std::fabs(offY) > kTexTol)
        return q;
    q.textureAligned = true;
    // Screen step per texel along texture x and y.
    Vec2 cx = (f1AlongX ? e1 : e2) * (1 / lx), cy = (f1AlongX ? e2 : e1) * (1 / ly);
    q.cx = cx;
    q.cy = cy;
    q.scaleX = cx.length();
    q.scaleY = cy.length();
    q.centre = (p[0] + p[2]) * 0.5f;
    q.srcX0 = std::min({t[0].x, t[1].x, t[2].x, t[3].x});
    q.srcX1 = std::max({t[0].x, t[1].x, t[2].x, t[3].x});
    q.srcY0 = std::min({t[0].y, t[1].y, t[2].y, t[3].y});
    q.srcY1 = std::max({t[0].y, t[1].y, t[2].y, t[3].y});
    float wx = std::fabs(lx), wy = std::fabs(ly);  // the edges' texel lengths, for a tolerance in pixels
    if (std::fabs(cx.y) * wx <= kPixTol && std::fabs(cy.x) * wy <= kPixTol) {
        q.screenAligned = true;
        q.flipX = cx.x < 0;
        q.flipY = cy.y < 0;
    } else if (std::fabs(cx.x) * wx <= kPixTol && std::fabs(cy.y) * wy <= kPixTol) {
        // Turned by 90 degrees clockwise on screen, texture x then runs down: cx = (0, dx),
        // cy = (-dy, 0) with dx, dy the signed scales of the mirrored, unturned picture.
        q.screenAligned = true;
        q.turned = true;
        q.flipX = cx.y < 0;
        q.flipY = -cy.x < 0;
    }
    return q;
}

// Edges snapped to whole pixels, so that quads that meet on screen share their edge pixel.
float snap(float v) { return std::floor(v + 0.5f); }

// Plans a quad from its world-space corners: screen pixels (y down) and texture pixels of a
// `tw` x `th` texture (y down), for a screen `H` pixels high.
QuadPlan planScreenQuad(const RenderContext& rc, float H, const Vertex v[4], float tw, float th) {
    Vec2 p[4], t[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 s = rc.toScreen({v[i].position, 0});
        p[i] = {s.x, H - s.y};
        t[i] = {v[i].uv.x * tw, (1 - v[i].uv.y) * th};
    }
    return planQuad(p, t);
}
}  // namespace

void RenderContext::prepareQuad(const Texture* texture, const Vertex v[4]) {
    if (!renderer_ || !texture || !texture->isVector()) return;
    float H = static_cast<float>(screenHeight_), tw = static_cast<float>(texture->width()),
          th = static_cast<float>(texture->height());
    QuadPlan q = planScreenQuad(*this, H, v, tw, th);
    if (!q.textureAligned) return;
    texture->prepare(renderer_, static_cast<int>(std::lround(tw * q.scaleX)),
                     static_cast<int>(std::lround(th * q.scaleY)));
}

void RenderContext::drawQuad(const Texture* texture, const Vertex v[4]) {
    if (!renderer_) return;
    static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
    float H = static_cast<float>(screenHeight_);
    float tw = texture ? static_cast<float>(texture->width()) : 1,
          th = texture ? static_cast<float>(texture->height()) : 1;
    QuadPlan q = planScreenQuad(*this, H, v, tw, th);
    SDL_Color c{byte(v[0].color.r), byte(v[0].color.g), byte(v[0].color.b), byte(v[0].color.a)};
    bool oneColour = true;
    for (int i = 1; i < 4; ++i)
        oneColour = oneColour && byte(v[i].color.r) == c.r && byte(v[i].color.g) == c.g && byte(v[i].color.b) == c.b &&
                    byte(v[i].color.a) == c.a;
    // A picture of one colour (a backdrop) is a plain shape: never rasterised.
    const std::optional<Color> flat = texture ? texture->oneColour() : std::optional<Color>(Color::white());
    if (flat && q.screenAligned && oneColour) {
        // A plain rectangle, its edges on whole pixels.
        const Color k = *flat;
        SDL_Color f{static_cast<uint8_t>(c.r * k.r + 0.5f), static_cast<uint8_t>(c.g * k.g + 0.5f),
                    static_cast<uint8_t>(c.b * k.b + 0.5f), static_cast<uint8_t>(c.a * k.a + 0.5f)};
        float hw = (q.turned ? q.srcY1 - q.srcY0 : q.srcX1 - q.srcX0) * 0.5f * (q.turned ? q.scaleY : q.scaleX),
              hh = (q.turned ? q.srcX1 - q.srcX0 : q.srcY1 - q.srcY0) * 0.5f * (q.turned ? q.scaleX : q.scaleY);
        const int x0 = static_cast<int>(snap(q.centre.x - hw)), x1 = static_cast<int>(snap(q.centre.x + hw)),
                  y0 = static_cast<int>(snap(q.centre.y - hh)), y1 = static_cast<int>(snap(q.centre.y + hh));
        fillRect({x0, y0, x1 - x0, y1 - y0}, f);
        return;
    }
    if (flat) {
        drawGeometry(nullptr, true, v, 4, kIdx, 6, *flat);
        return;
    }
    if (!q.textureAligned) {
        drawTriangles(texture, v, 4, kIdx, 6);
        return;
    }
    int wantW = static_cast<int>(std::lround(tw * q.scaleX)), wantH = static_cast<int>(std::lround(th * q.scaleY));
    // Triangles need a device texture; copies into the off-screen picture only its pixels.
    auto triangles = [&]() {
        Texture::Raster g = texture->raster(renderer_, wantW, wantH, frame_);
        if (g.texture) drawGeometry(g.texture, g.opaque, v, 4, kIdx, 6);
    };
    if (!oneColour) {
        triangles();
        return;
    }
    SDL_Renderer* pictures = batch_->target ? nullptr : renderer_;
    Texture::Raster r = texture->raster(pictures, wantW, wantH, frame_);
    if (!r.texture && !r.pixels) return;
    // Source rectangle in raster pixels (whole ones).
    float kx = static_cast<float>(r.width) / tw, ky = static_cast<float>(r.height) / th;
    int sx0 = static_cast<int>(std::lround(q.srcX0 * kx)), sx1 = static_cast<int>(std::lround(q.srcX1 * kx));
    int sy0 = static_cast<int>(std::lround(q.srcY0 * ky)), sy1 = static_cast<int>(std::lround(q.srcY1 * ky));
    sx0 = std::clamp(sx0, 0, r.width), sx1 = std::clamp(sx1, 0, r.width);
    sy0 = std::clamp(sy0, 0, r.height), sy1 = std::clamp(sy1, 0, r.height);
    if (sx1 <= sx0 || sy1 <= sy0) return;
    SDL_Rect src{sx0, sy0, sx1 - sx0, sy1 - sy0};
    const bool blend = !(r.opaque && c.a == 255);
    if (!q.screenAligned || q.turned || q.flipX || q.flipY) {
        // Screen step per raster pixel along the picture's axes; without shear the quad is the
        // raster mirrored, turned and (within the raster tolerance) scaled.
        const Vec2 ux = q.cx * (1 / kx), uy = q.cy * (1 / ky);
        const float lx = ux.length(), ly = uy.length();
        if (std::fabs(Vec2::dot(ux, uy)) > 0.01f * lx * ly) {
            triangles();
            return;
        }
        const bool mirror = ux.x * uy.y - ux.y * uy.x < 0;
        const int degrees = static_cast<int>(std::lround(std::atan2(-uy.x, uy.y) * (180 / 3.14159265358979)));
        // The part's size before turning: an SVG raster kept for a size a few per cent off
        // stays at its own, and the copy stretches it; any other picture turns at its drawn size.
        const bool own = texture->isVector() && std::fabs(lx - 1) <= 2 * Texture::kRasterTolerance &&
                         std::fabs(ly - 1) <= 2 * Texture::kRasterTolerance;
        const int outW = own ? src.w : std::max(1, static_cast<int>(std::lround(static_cast<float>(src.w) * lx)));
        const int outH = own ? src.h : std::max(1, static_cast<int>(std::lround(static_cast<float>(src.h) * ly)));
        Texture::Raster t = texture->turned(pictures, r, src, outW, outH, degrees, mirror);
        if (!t.texture && !t.pixels) return;
        float f = std::sqrt(lx * static_cast<float>(src.w) / static_cast<float>(outW) * ly * static_cast<float>(src.h) /
                            static_cast<float>(outH));
        if (std::fabs(f - 1) * static_cast<float>(std::max(t.width, t.height)) < 1) f = 1;
        const float w = static_cast<float>(t.width) * f, h = static_cast<float>(t.height) * f;
        const float x0 = snap(q.centre.x - w * 0.5f), y0 = snap(q.centre.y - h * 0.5f);
        SDL_FRect dst{x0, y0, f == 1 ? static_cast<float>(t.width) : snap(q.centre.x + w * 0.5f) - x0,
                      f == 1 ? static_cast<float>(t.height) : snap(q.centre.y + h * 0.5f) - y0};
        copy(t, {0, 0, t.width, t.height}, dst, c, true, f == 1);
        return;
    }
    float dw = (q.srcX1 - q.srcX0) * q.scaleX, dh = (q.srcY1 - q.srcY0) * q.scaleY;
    // Within a pixel of the raster's size: a 1:1 copy.
    if (std::fabs(dw - static_cast<float>(src.w)) < 1) dw = static_cast<float>(src.w);
    if (std::fabs(dh - static_cast<float>(src.h)) < 1) dh = static_cast<float>(src.h);
    // The box on screen, its edges on whole pixels.
    float bx0 = snap(q.centre.x - dw * 0.5f), by0 = snap(q.centre.y - dh * 0.5f);
    float bx1 = std::fabs(dw - std::round(dw)) < 1e-3f ? bx0 + std::round(dw) : snap(q.centre.x + dw * 0.5f);
    float by1 = std::fabs(dh - std::round(dh)) < 1e-3f ? by0 + std::round(dh) : snap(q.centre.y + dh * 0.5f);
    if (bx1 <= bx0 || by1 <= by0) return;
    SDL_FRect dst{bx0, by0, bx1 - bx0, by1 - by0};
    const int outW = static_cast<int>(dst.w), outH = static_cast<int>(dst.h);
    if (!texture->isVector() && (outW != src.w || outH != src.h)) {
        // A pixel picture at a steady scale (a label scaled with its button) is copied 1:1 from
        // a stretched copy of it.
        if (Texture::Raster t = texture->stretched(pictures, r, src, outW, outH, frame_); t.texture || t.pixels) {
            copy(t, {0, 0, t.width, t.height}, dst, c, blend, true);
            return;
        }
    }
    // An SVG raster kept for a size a few per cent off is stretched by nearest texels: in one
    // pass, where filtering would stretch into a picture of its own first.
    const float stretch =
        std::max(std::fabs(dst.w / static_cast<float>(src.w) - 1), std::fabs(dst.h / static_cast<float>(src.h) - 1));
    const bool nearest = texture->isVector() && stretch <= 2 * Texture::kRasterTolerance;
    copy(r, src, dst, c, blend, nearest);
}

}  // namespace dt
