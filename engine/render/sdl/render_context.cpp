// The render context on SDL's renderer: the camera's world-to-screen mapping, and triangles and
// quads drawn as geometry, filled rectangles or straight copies of a texture's raster.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderers.h"

namespace dt {

namespace {
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
}  // namespace

RenderContext::RenderContext(const Camera& cam, SDL_Renderer* r, int screenHeight, uint64_t frame)
    : camera_(&cam), renderer_(r), screenHeight_(screenHeight), frame_(frame) {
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
    SDL_Texture* tex = nullptr;
    bool opaque = false;
    if (texture) {
        Texture::Raster r = texture->raster(renderer_, texture->width(), texture->height(), frame_);
        if (!r.texture) return;
        tex = r.texture;
        opaque = r.opaque;
    }
    drawGeometry(tex, opaque, vertices, vertexCount, indices, indexCount);
}

void RenderContext::drawGeometry(SDL_Texture* tex, bool opaque, const Vertex* vertices, size_t vertexCount,
                                 const int* indices, size_t indexCount) {
    static std::vector<SDL_Vertex> sv;
    sv.resize(vertexCount);
    float H = static_cast<float>(screenHeight_);
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        Vec2 s = toScreen({v.position, 0});
        sv[i].position = {s.x, H - s.y};
        sv[i].color = {byte(v.color.r), byte(v.color.g), byte(v.color.b), byte(v.color.a)};
        sv[i].tex_coord = {v.uv.x, 1 - v.uv.y};
        opaque = opaque && sv[i].color.a == 255;
    }
    // Opaque triangles (a textured terrain, a solid shape) need no blending.
    if (tex) {
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    } else {
        bool solid = true;
        for (size_t i = 0; i < vertexCount && solid; ++i) solid = sv[i].color.a == 255;
        SDL_SetRenderDrawBlendMode(renderer_, solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    SDL_RenderGeometry(renderer_, tex, sv.data(), static_cast<int>(vertexCount), indices, static_cast<int>(indexCount));
    if (!tex) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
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
    if (!q.textureAligned) {
        drawTriangles(texture, v, 4, kIdx, 6);
        return;
    }
    if (q.screenAligned && oneColour && (!texture || (texture->width() == 1 && texture->height() == 1))) {
        // A plain rectangle: filled, not copied.
        Color k = texture ? texture->pixel(0, 0) : Color::white();
        SDL_Color f{static_cast<uint8_t>(c.r * k.r + 0.5f), static_cast<uint8_t>(c.g * k.g + 0.5f),
                    static_cast<uint8_t>(c.b * k.b + 0.5f), static_cast<uint8_t>(c.a * k.a + 0.5f)};
        if (f.a == 0) return;
        float hw = (q.turned ? q.srcY1 - q.srcY0 : q.srcX1 - q.srcX0) * 0.5f * (q.turned ? q.scaleY : q.scaleX),
              hh = (q.turned ? q.srcX1 - q.srcX0 : q.srcY1 - q.srcY0) * 0.5f * (q.turned ? q.scaleX : q.scaleY);
        float x0 = snap(q.centre.x - hw), x1 = snap(q.centre.x + hw), y0 = snap(q.centre.y - hh),
              y1 = snap(q.centre.y + hh);
        if (x1 <= x0 || y1 <= y0) return;
        SDL_FRect r{x0, y0, x1 - x0, y1 - y0};
        SDL_SetRenderDrawBlendMode(renderer_, f.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, f.r, f.g, f.b, f.a);
        SDL_RenderFillRectF(renderer_, &r);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return;
    }
    if (!texture) {
        drawTriangles(nullptr, v, 4, kIdx, 6);
        return;
    }
    int wantW = static_cast<int>(std::lround(tw * q.scaleX)), wantH = static_cast<int>(std::lround(th * q.scaleY));
    Texture::Raster r = texture->raster(renderer_, wantW, wantH, frame_);
    if (!r.texture) return;
    if (!q.screenAligned || !oneColour) {
        drawGeometry(r.texture, r.opaque, v, 4, kIdx, 6);
        return;
    }
    // Source rectangle in raster pixels (whole ones), and its size on screen before turning.
    float kx = static_cast<float>(r.width) / tw, ky = static_cast<float>(r.height) / th;
    int sx0 = static_cast<int>(std::lround(q.srcX0 * kx)), sx1 = static_cast<int>(std::lround(q.srcX1 * kx));
    int sy0 = static_cast<int>(std::lround(q.srcY0 * ky)), sy1 = static_cast<int>(std::lround(q.srcY1 * ky));
    sx0 = std::clamp(sx0, 0, r.width), sx1 = std::clamp(sx1, 0, r.width);
    sy0 = std::clamp(sy0, 0, r.height), sy1 = std::clamp(sy1, 0, r.height);
    if (sx1 <= sx0 || sy1 <= sy0) return;
    SDL_Rect src{sx0, sy0, sx1 - sx0, sy1 - sy0};
    float dw = (q.srcX1 - q.srcX0) * q.scaleX, dh = (q.srcY1 - q.srcY0) * q.scaleY;
    // Within a pixel of the raster's size: a 1:1 copy.
    if (std::fabs(dw - static_cast<float>(src.w)) < 1) dw = static_cast<float>(src.w);
    if (std::fabs(dh - static_cast<float>(src.h)) < 1) dh = static_cast<float>(src.h);
    // The box on screen is dw x dh, or dh x dw when turned; its edges go to whole pixels, and the
    // picture is placed unturned about the same centre.
    float bw = q.turned ? dh : dw, bh = q.turned ? dw : dh;
    float bx0 = snap(q.centre.x - bw * 0.5f), by0 = snap(q.centre.y - bh * 0.5f);
    float bx1 = std::fabs(bw - std::round(bw)) < 1e-3f ? bx0 + std::round(bw) : snap(q.centre.x + bw * 0.5f);
    float by1 = std::fabs(bh - std::round(bh)) < 1e-3f ? by0 + std::round(bh) : snap(q.centre.y + bh * 0.5f);
    if (bx1 <= bx0 || by1 <= by0) return;
    float cxs = (bx0 + bx1) * 0.5f, cys = (by0 + by1) * 0.5f;
    float w = q.turned ? by1 - by0 : bx1 - bx0, h = q.turned ? bx1 - bx0 : by1 - by0;
    SDL_FRect dst{cxs - w * 0.5f, cys - h * 0.5f, w, h};
    SDL_SetTextureColorMod(r.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(r.texture, c.a);
    SDL_SetTextureBlendMode(r.texture, r.opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    int flip = (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0);
    if (!q.turned && flip == 0) {
        SDL_RenderCopyF(renderer_, r.texture, &src, &dst);
    } else {
        SDL_RenderCopyExF(renderer_, r.texture, &src, &dst, q.turned ? 90.0 : 0.0, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
    }
}

}  // namespace dt
