#include "engine/render/sdl/pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace dt {

namespace {

// Vertex positions are snapped to 1/16 pixel; edge tests are then exact integer arithmetic, so
// two triangles agree on every pixel of the edge they share.
constexpr int64_t kSub = 16;
constexpr double kMaxCoord = 4194304;  // pixels either side of the origin
constexpr int kMaxRuns = 32;           // pieces a row is cut into by hidden rectangles

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0)) --q;
    return q;
}
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// A colour premultiplied by its alpha in two lanes of 16 bits (R with B, G with A; the alpha
// lane carries 255, so that the result's alpha is a + d (1 - a)), and the weight left for the
// picture under it.
struct Blend {
    uint32_t rb, ga, keep;
};

Blend blendOf(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint32_t k = a;
    return {(uint32_t{r} | uint32_t{b} << 16) * k, (uint32_t{g} | 255u << 16) * k, 255 - k};
}

// Each 16-bit lane divided by 255, rounded (exact for lanes up to 255 * 255).
inline uint32_t div255(uint32_t lanes) {
    lanes += 0x00800080u;
    return ((lanes + ((lanes >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// RGBA32 in memory is R G B A, so a pixel read as a 32-bit word holds R in its lowest byte.
inline uint32_t blendPixel(uint32_t d, const Blend& s) {
    const uint32_t rb = div255((d & 0x00FF00FFu) * s.keep + s.rb);
    const uint32_t ga = div255(((d >> 8) & 0x00FF00FFu) * s.keep + s.ga);
    return rb | ga << 8;
}

inline uint32_t packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24;
}

typedef uint32_t Words4 __attribute__((vector_size(16)));

// Sets a run of pixels to one value, four at a time.
void fillRun(uint32_t* p, int64_t n, uint32_t value) {
    const Words4 v = {value, value, value, value};
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(p + i, &v, sizeof v);
    for (; i < n; ++i) p[i] = value;
}

// Blends one colour over a run of pixels, two at a time in 16-bit lanes (the same arithmetic as
// blendPixel, which takes the odd one).
typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef uint16_t Lanes8 __attribute__((vector_size(16)));

void blendRun(uint32_t* p, int64_t n, const Blend& s, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint16_t k = static_cast<uint16_t>(s.keep);
    const uint16_t pr = static_cast<uint16_t>(r * a), pg = static_cast<uint16_t>(g * a),
                   pb = static_cast<uint16_t>(b * a), pa = static_cast<uint16_t>(255 * a);
    const Lanes8 src = {pr, pg, pb, pa, pr, pg, pb, pa};
    int64_t i = 0;
#if defined(__SSE2__)
    if ((r | g | b) == 0) {
        // Black (a dim backdrop): each channel times keep / 255 by a high multiply, within a level
        // (the alpha of an opaque picture exactly: a + 255 keep / 255 = 255), four at a time.
        const __m128i times = _mm_set1_epi16(static_cast<short>(k * 257 + 1)), zero = _mm_setzero_si128(),
                      alpha = _mm_set_epi16(a, 0, 0, 0, a, 0, 0, 0);
        for (; i + 4 <= n; i += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(d, zero), times), alpha);
            const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(d, zero), times), alpha);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
        }
    }
    // Four at a time in two registers of 16-bit lanes (the same arithmetic).
    const __m128i keep = _mm_set1_epi16(static_cast<short>(k)), zero = _mm_setzero_si128(), half = _mm_set1_epi16(128),
                  own = _mm_set_epi16(static_cast<short>(pa), static_cast<short>(pb), static_cast<short>(pg),
                                      static_cast<short>(pr), static_cast<short>(pa), static_cast<short>(pb),
                                      static_cast<short>(pg), static_cast<short>(pr));
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep), own), half);
        __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep), own), half);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // Four at a time, then two.
    for (; i + 4 <= n; i += 4) {
        Bytes8 d0, d1;
        std::memcpy(&d0, p + i, sizeof d0);
        std::memcpy(&d1, p + i + 2, sizeof d1);
        Lanes8 t0 = __builtin_convertvector(d0, Lanes8) * k + src + 128;
        Lanes8 t1 = __builtin_convertvector(d1, Lanes8) * k + src + 128;
        t0 = (t0 + (t0 >> 8)) >> 8;
        t1 = (t1 + (t1 >> 8)) >> 8;
        const Bytes8 o0 = __builtin_convertvector(t0, Bytes8), o1 = __builtin_convertvector(t1, Bytes8);
        std::memcpy(p + i, &o0, sizeof o0);
        std::memcpy(p + i + 2, &o1, sizeof o1);
    }
    for (; i + 2 <= n; i += 2) {
        Bytes8 d;
        std::memcpy(&d, p + i, sizeof d);
        Lanes8 t = __builtin_convertvector(d, Lanes8) * k + src + 128;
        t = (t + (t >> 8)) >> 8;
        const Bytes8 o = __builtin_convertvector(t, Bytes8);
        std::memcpy(p + i, &o, sizeof o);
    }
    if (i < n) p[i] = blendPixel(p[i], s);
}

struct Point {
    int64_t x, y;
};

// The edge from a to b as E(x) = k x + c along a row, E >= 0 inside; on-edge centres belong to
// the triangle for top and left edges only (bias 0), else they need E >= 1.
struct Edge {
    int64_t dx, dy, ax, ay, bias;
    void set(Point a, Point b) {
        dx = b.x - a.x;
        dy = a.y - b.y;
        ax = a.x;
        ay = a.y;
        bias = (dy > 0 || (dy == 0 && dx > 0)) ? 0 : 1;
    }
    // E at the centre of pixel column x in the row whose centres lie at py.
    int64_t c(int64_t py) const { return dx * (py - ay) + dy * (kSub / 2 - ax); }
    int64_t k() const { return dy * kSub; }
};

// Where an edge bounds the rows, row by row without a division: the first column inside it (kind
// 1, for k > 0), the last (kind -1, k < 0), or none (kind 0, a level edge). The column is the
// exact ceiling (floor) of need / k; need changes by a fixed step from row to row, and the
// quotient and remainder follow it.
struct Bound {
    int kind = 0;
    int64_t q = 0, r = 0, K = 1, qd = 0, rd = 0;
    void start(int64_t k, int64_t need, int64_t step) {
        kind = k > 0 ? 1 : k < 0 ? -1 : 0;
        if (kind == 0) return;
        if (kind > 0) {
            // x = ceil(need / k): need = q K - r with 0 <= r < K; likewise the step.
            K = k;
            q = ceilDiv(need, K);
            r = q * K - need;
            qd = ceilDiv(step, K);
            rd = qd * K - step;
        } else {
            // x = floor(need / k) = floor(m / K) with m = -need, K = -k: m = q K + r; the step
            // of m is -step.
            K = -k;
            q = floorDiv(-need, K);
            r = -need - q * K;
            qd = floorDiv(-step, K);
            rd = -step - qd * K;
        }
    }
    void next() {
        if (kind == 0) return;
        q += qd;
        r += rd;
        if (r >= K) {
            r -= K;
            q += kind > 0 ? -1 : 1;
        }
    }
};

// Where a run of pixels is drawn: within some rectangles (none: anywhere) and outside others.
struct Region {
    const SDL_Rect* within = nullptr;
    size_t withinCount = 0;
    const SDL_Rect* hidden = nullptr;
    size_t hiddenCount = 0;
};

// The pixels xl..xr of row y inside the region's `within` rectangles (which do not overlap) and
// outside its hidden ones, as pieces a, b into `runs` (room for kMaxRuns); their number. A piece
// that would need more room to leave a hidden rectangle out is left whole (a hidden pixel is
// painted over anyway).
int visibleRuns(int64_t y, int64_t xl, int64_t xr, const Region& region, int64_t* runs) {
    int count = 0;
    if (region.withinCount == 0) {
        runs[0] = xl;
        runs[1] = xr;
        count = 1;
    } else {
        for (size_t i = 0; i < region.withinCount && count < kMaxRuns; ++i) {
            const SDL_Rect& r = region.within[i];
            if (y < r.y || y >= r.y + r.h) continue;
            const int64_t a = std::max<int64_t>(xl, r.x), b = std::min<int64_t>(xr, int64_t{r.x} + r.w - 1);
            if (a <= b) runs[2 * count] = a, runs[2 * count + 1] = b, ++count;
        }
    }
    // The pieces are cut in place: a cut piece's left part stays, its right part goes to the end.
    for (size_t h = 0; h < region.hiddenCount && count > 0; ++h) {
        const SDL_Rect& r = region.hidden[h];
        if (y < r.y || y >= r.y + r.h) continue;
        const int64_t h0 = r.x, h1 = static_cast<int64_t>(r.x) + r.w - 1;
        for (int i = 0; i < count;) {
            int64_t& a = runs[2 * i];
            int64_t& b = runs[2 * i + 1];
            if (h1 < a || h0 > b) {
                ++i;
                continue;
            }
            const bool left = a<h0, right = b> h1;
            if (left && right) {
                if (count >= kMaxRuns) {  // no room to split: left whole
                    ++i;
                    continue;
                }
                runs[2 * count] = h1 + 1;
                runs[2 * count + 1] = b;
                ++count;
                b = h0 - 1;
                ++i;
            } else if (left) {
                b = h0 - 1;
                ++i;
            } else if (right) {
                a = h1 + 1;
                ++i;
            } else {  // wholly hidden: the last piece takes its place
                --count;
                runs[2 * i] = runs[2 * count];
                runs[2 * i + 1] = runs[2 * count + 1];
            }
        }
    }
    return count;
}

// The runs of a row as visibleRuns gives them, kept for the rows after it that the same
// rectangles cross (a fill or a copy asks row by row for the same columns).
struct RowRuns {
    int64_t xl = 1, xr = 0, from = 0, until = 0;  // the columns and rows they hold for
    int count = 0;
    int64_t runs[2 * kMaxRuns];

    const int64_t* of(int64_t y, int64_t a, int64_t b, const Region& region, int& n) {
        if (region.withinCount == 0 && region.hiddenCount == 0) {
            runs[0] = a, runs[1] = b, n = 1;
            xl = 1, xr = 0;
            return runs;
        }
        if (a != xl || b != xr || y < from || y >= until) {
            count = visibleRuns(y, a, b, region, runs);
            xl = a, xr = b, from = y, until = INT64_MAX;
            // Up to the next row where one of the rectangles starts or ends.
            auto bound = [&](const SDL_Rect* r, size_t k) {
                for (size_t i = 0; i < k; ++i) {
                    const int64_t top = r[i].y, bottom = int64_t{r[i].y} + r[i].h;
                    if (top > y)
                        until = std::min(until, top);
                    else if (bottom > y)
                        until = std::min(until, bottom);
                }
            };
            bound(region.within, region.withinCount);
            bound(region.hidden, region.hiddenCount);
        }
        n = count;
        return runs;
    }
};

// Pixels of a copy: two at a time in 16-bit lanes, the alpha lanes at 3 and 7.
const Lanes8 kFull = {255, 255, 255, 255, 255, 255, 255, 255};

inline Lanes8 lanesOf(const uint32_t* p) {
    Bytes8 b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, Lanes8);
}

inline void store(uint32_t* p, Lanes8 v) {
    const Bytes8 b = __builtin_convertvector(v, Bytes8);
    std::memcpy(p, &b, sizeof b);
}

// Each lane divided by 255, rounded (exact for lanes up to 255 * 255 + 127).
inline Lanes8 div255(Lanes8 t) {
    t += 128;
    return (t + (t >> 8)) >> 8;
}

// s over d, blended by s's alpha (colour and alpha as SDL_BLENDMODE_BLEND does).
inline Lanes8 over(Lanes8 s, Lanes8 d) {
    const Lanes8 a = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7);
    const Lanes8 s1 = __builtin_shufflevector(s, kFull, 0, 1, 2, 11, 4, 5, 6, 15);
    return div255(s1 * a + d * (kFull - a));
}

// Blends a run of source pixels over the same number of destination pixels.
void blendPixels(uint32_t* d, const uint32_t* s, int64_t n) {
    int64_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const uint32_t a0 = s[i] >> 24, a1 = s[i + 1] >> 24;
        if ((a0 & a1) == 255) {
            d[i] = s[i];
            d[i + 1] = s[i + 1];
        } else if ((a0 | a1) != 0) {
            store(d + i, over(lanesOf(s + i), lanesOf(d + i)));
        }
    }
    if (i < n) {
        uint32_t pair[2] = {s[i], 0}, under[2] = {d[i], 0};
        store(pair, over(lanesOf(pair), lanesOf(under)));
        d[i] = pair[0];
    }
}

// Multiplies a run of pixels by a colour (each channel by m / 255).
void modulate(uint32_t* p, int64_t n, SDL_Color m) {
    const Lanes8 k = {m.r, m.g, m.b, m.a, m.r, m.g, m.b, m.a};
    int64_t i = 0;
    for (; i + 2 <= n; i += 2) store(p + i, div255(lanesOf(p + i) * k));
    if (i < n) {
        uint32_t pair[2] = {p[i], 0};
        store(pair, div255(lanesOf(pair) * k));
        p[i] = pair[0];
    }
}

// The texel at (x, y) of a picture, clamped to the part (x0, y0, w, h).
inline uint32_t texel(const SDL_Surface* s, const SDL_Rect& part, int64_t x, int64_t y) {
    x = std::clamp<int64_t>(x, part.x, part.x + part.w - 1);
    y = std::clamp<int64_t>(y, part.y, part.y + part.h - 1);
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                             static_cast<size_t>(y) * s->pitch)[x];
}

// The part's colour at (u, v) (texels, from the picture's top-left), bilinearly between the
// texels around it in premultiplied alpha, its edge texels repeated outwards.
uint32_t sample(const SDL_Surface* s, const SDL_Rect& part, double u, double v) {
    const double fx = u - 0.5, fy = v - 0.5, x0 = std::floor(fx), y0 = std::floor(fy), tx = fx - x0, ty = fy - y0;
    const auto ix = static_cast<int64_t>(x0), iy = static_cast<int64_t>(y0);
    const uint32_t q[4] = {texel(s, part, ix, iy), texel(s, part, ix + 1, iy), texel(s, part, ix, iy + 1),
                           texel(s, part, ix + 1, iy + 1)};
    const double w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    double a = 0, r = 0, g = 0, b = 0;
    for (int k = 0; k < 4; ++k) {
        const double wa = w[k] * static_cast<double>(q[k] >> 24);
        a += wa;
        r += wa * static_cast<double>(q[k] & 0xFF);
        g += wa * static_cast<double>((q[k] >> 8) & 0xFF);
        b += wa * static_cast<double>((q[k] >> 16) & 0xFF);
    }
    if (a < 0.5) return 0;
    auto byteOf = [](double c) { return static_cast<uint32_t>(std::min(255.0, c + 0.5)); };
    return byteOf(r / a) | byteOf(g / a) << 8 | byteOf(b / a) << 16 | byteOf(a) << 24;
}

int64_t fixedOf(float f) {
    return static_cast<int64_t>(std::llround(std::clamp(static_cast<double>(f), -kMaxCoord, kMaxCoord) * kSub));
}

// Fills the spans of one row in one colour, less the hidden rectangles.
void fillSpan(uint32_t* row, int64_t y, int64_t a, int64_t b, SDL_Color c, const Blend& blend, uint32_t solid,
              const Region& region, RowRuns* kept = nullptr) {
    int64_t own[2 * kMaxRuns];
    int count = 0;
    const int64_t* runs = kept ? kept->of(y, a, b, region, count) : own;
    if (!kept)
        count =
            region.withinCount || region.hiddenCount ? visibleRuns(y, a, b, region, own) : (own[0] = a, own[1] = b, 1);
    for (int i = 0; i < count; ++i) {
        const int64_t x0 = runs[2 * i], n = runs[2 * i + 1] - x0 + 1;
        if (c.a == 255)
            fillRun(row + x0, n, solid);
        else
            blendRun(row + x0, n, blend, c.r, c.g, c.b, c.a);
    }
}

// A row's pixels a..b that a mesh covers.
struct Span {
    int64_t y, a, b;
};

// The colour of a triangle's vertices where the edges opposite them measure e0, e1 and e2 out of
// `twice` (their sum), rounded exactly: the same point on two triangles of one gradient gets the
// same colour, so a gradient across many triangles shows no seams between them. Worked in floating
// point, and exactly only when that lands too near a level's edge to be sure of the rounding.
uint32_t mixed(const SDL_Color (&c)[3], int64_t e0, int64_t e1, int64_t e2, int64_t twice) {
    const double f0 = static_cast<double>(e0), f1 = static_cast<double>(e1), f2 = static_cast<double>(e2),
                 inv = 1.0 / static_cast<double>(twice);
    auto mix = [&](uint8_t m0, uint8_t m1, uint8_t m2) {
        const double v = (f0 * m0 + f1 * m1 + f2 * m2) * inv + 0.5, whole = std::floor(v);
        int64_t q = static_cast<int64_t>(whole);
        if (v - whole < 1e-6 || v - whole > 1 - 1e-6) {
            const __int128 n = 2 * (__int128{e0} * m0 + __int128{e1} * m1 + __int128{e2} * m2) + twice,
                           d = 2 * __int128{twice};
            q = static_cast<int64_t>(n >= 0 ? n / d : -((-n + d - 1) / d));
        }
        return static_cast<uint32_t>(std::clamp<int64_t>(q, 0, 255));
    };
    return mix(c[0].r, c[1].r, c[2].r) | mix(c[0].g, c[1].g, c[2].g) << 8 | mix(c[0].b, c[1].b, c[2].b) << 16 |
           mix(c[0].a, c[1].a, c[2].a) << 24;
}

// The spans of a mesh whose colours vary over it, in the colour each block of pixels has at its
// centre: the triangles are followed only at those centres' rows. Blocks are as large as the
// gradient allows for at most about two levels off (8 x 8 pixels for a gentle one such as a water
// body darkening to its bottom). False, having drawn nothing, when the gradient is too steep for
// blocks, or a block has no centre the mesh covers near it (a mesh thinner than the blocks).
bool shadeOutline(SDL_Surface* dst, const SDL_Rect& area, const SDL_Vertex* v, const int* idx, size_t indexCount,
                  const Region& region, const Span* spans, size_t spanCount) {
    // The steepest change of a channel, in levels a pixel, over the triangles.
    double steepest = 0;
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        Point p[3];
        for (int i = 0; i < 3; ++i) p[i] = {fixedOf(v[idx[t + i]].position.x), fixedOf(v[idx[t + i]].position.y)};
        const int64_t twice = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
        if (twice == 0) continue;
        // Each vertex's weight changes by (the opposite edge's step) / twice a pixel.
        const SDL_Color* c[3] = {&v[idx[t]].color, &v[idx[t + 1]].color, &v[idx[t + 2]].color};
        double gx[4] = {0, 0, 0, 0}, gy[4] = {0, 0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const Point& a = p[(i + 1) % 3];
            const Point& b = p[(i + 2) % 3];
            const double wx = static_cast<double>((a.y - b.y) * kSub) / static_cast<double>(twice),
                         wy = static_cast<double>((b.x - a.x) * kSub) / static_cast<double>(twice);
            const uint8_t ch[4] = {c[i]->r, c[i]->g, c[i]->b, c[i]->a};
            for (int k = 0; k < 4; ++k) gx[k] += wx * ch[k], gy[k] += wy * ch[k];
        }
        for (int k = 0; k < 4; ++k) steepest = std::max(steepest, std::fabs(gx[k]) + std::fabs(gy[k]));
    }
    int64_t kShade = 8;
    while (kShade > 2 && steepest * static_cast<double>(kShade) > 4) kShade /= 2;
    if (steepest * static_cast<double>(kShade) > 4) return false;
    static std::vector<uint32_t> shades;  // per block, its colour, where `shaded` says it has one
    static std::vector<uint8_t> shaded;
    const int64_t cols = (area.w + kShade - 1) / kShade, rows = (area.h + kShade - 1) / kShade;
    shades.assign(static_cast<size_t>(cols * rows), 0);
    shaded.assign(static_cast<size_t>(cols * rows), 0);
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        Point p[3];
        SDL_Color c[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = {fixedOf(v[idx[t + i]].position.x), fixedOf(v[idx[t + i]].position.y)};
            c[i] = v[idx[t + i]].color;
        }
        int64_t twice = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
        if (twice == 0) continue;
        if (twice < 0) {
            std::swap(p[1], p[2]);
            std::swap(c[1], c[2]);
            twice = -twice;
        }
        Edge e[3];
        for (int i = 0; i < 3; ++i) e[i].set(p[i], p[(i + 1) % 3]);
        const int64_t top = std::min({p[0].y, p[1].y, p[2].y}), bottom = std::max({p[0].y, p[1].y, p[2].y});
        const int64_t left = std::min({p[0].x, p[1].x, p[2].x}), right = std::max({p[0].x, p[1].x, p[2].x});
        // The block centres inside the triangle's box, each tested by the edges (no division).
        auto firstCentre = [&](int64_t from, int64_t origin) {
            return std::max<int64_t>(0, ceilDiv(ceilDiv(from - kSub / 2, kSub) - origin - kShade / 2, kShade));
        };
        const int64_t firstRow = firstCentre(top, area.y), firstCol = firstCentre(left, area.x);
        for (int64_t by = firstRow; by < rows; ++by) {
            const int64_t y = area.y + by * kShade + kShade / 2, py = y * kSub + kSub / 2;
            if (py > bottom) break;
            int64_t x = area.x + firstCol * kShade + kShade / 2;
            int64_t at[3];
            for (int i = 0; i < 3; ++i) at[i] = e[i].c(py) + e[i].k() * x;
            for (int64_t bx = firstCol; bx < cols && x * kSub + kSub / 2 <= right; ++bx, x += kShade) {
                if (at[0] >= e[0].bias && at[1] >= e[1].bias && at[2] >= e[2].bias) {
                    const size_t cell = static_cast<size_t>(by * cols + bx);
                    shades[cell] = mixed(c, at[1], at[2], at[0], twice);
                    shaded[cell] = 1;
                }
                for (int i = 0; i < 3; ++i) at[i] += e[i].k() * kShade;
            }
        }
    }
    // A block the mesh covers only off its centre takes a neighbour's colour, the nearest first and
    // of those the ones in its own row of blocks (a band across the mesh stays one colour).
    auto colourOf = [&](int64_t bx, int64_t by, uint32_t& out) {
        for (int64_t d = 0; d <= 2; ++d)
            for (int64_t step = 0; step <= 2 * d; ++step)
                for (int64_t dx = -d; dx <= d; ++dx) {
                    const int64_t dy = step % 2 ? -(step + 1) / 2 : step / 2;
                    if (std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) != d) continue;
                    const int64_t x = bx + dx, y = by + dy;
                    if (x < 0 || y < 0 || x >= cols || y >= rows) continue;
                    const size_t at = static_cast<size_t>(y * cols + x);
                    if (shaded[at]) {
                        out = shades[at];
                        return true;
                    }
                }
        return false;
    };
    // Each block a span reaches, its colour found once: `known` 1 when found, 2 when there is none.
    static std::vector<uint8_t> known;
    known.assign(shaded.size(), 0);
    for (size_t i = 0; i < spanCount; ++i) {
        const Span& sp = spans[i];
        const int64_t by = (sp.y - area.y) / kShade;
        for (int64_t bx = (sp.a - area.x) / kShade; bx <= (sp.b - area.x) / kShade; ++bx) {
            const size_t at = static_cast<size_t>(by * cols + bx);
            if (!known[at]) {
                uint32_t colour = 0;
                known[at] = colourOf(bx, by, colour) ? 1 : 2;
                // Kept in place: the neighbours' search reads only blocks with their own colour.
                if (known[at] == 1 && !shaded[at]) shades[at] = colour;
            }
            if (known[at] == 2) return false;
        }
    }
    auto* pixels = static_cast<uint8_t*>(dst->pixels);
    const bool plain = region.withinCount == 0 && region.hiddenCount == 0;
    for (size_t i = 0; i < spanCount; ++i) {
        const Span& sp = spans[i];
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(sp.y) * dst->pitch);
        const uint32_t* line = shades.data() + static_cast<size_t>((sp.y - area.y) / kShade * cols);
        // Blocks of the same colour next to each other are filled together.
        for (int64_t x = sp.a; x <= sp.b;) {
            int64_t bx = (x - area.x) / kShade;
            const uint32_t colour = line[bx];
            while (area.x + (bx + 1) * kShade <= sp.b && line[bx + 1] == colour) ++bx;
            const int64_t end = std::min(sp.b, area.x + (bx + 1) * kShade - 1);
            const auto alpha = static_cast<uint8_t>(colour >> 24);
            if (alpha == 255 && plain) {
                fillRun(row + x, end - x + 1, colour);
            } else if (alpha != 0) {
                const SDL_Color k{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                  static_cast<uint8_t>(colour >> 16), alpha};
                fillSpan(row, sp.y, x, end, k, blendOf(k.r, k.g, k.b, k.a), colour, region);
            }
            x = end + 1;
        }
    }
    return true;
}

// The triangles of a mesh filled as the shape they make together: only the edges on
// its outline are followed (an edge two triangles share cancels), so a strip of hundreds of
// tall thin triangles (a water surface, ground under a path) costs a few crossings a row. Its
// pixels are exactly those of the triangles one by one (the outline edges decide them with the
// same rules) as long as no two triangles overlap, in their one colour or in a gradient's
// (shadeOutline); false, having drawn nothing, when the mesh shares few sides, turns its
// triangles different ways, or (translucent) overlaps itself.
bool fillOutline(SDL_Surface* dst, const SDL_Rect& area, const SDL_Vertex* v, const int* idx, size_t indexCount,
                 const Region& region) {
    // A side by its two ends (their fixed-point positions, so that triangles meeting at equal
    // positions share sides whether or not they share vertices).
    struct Side {
        uint64_t lo, hi;
        int count;  // +1 for each triangle running it from the lower end, -1 for the other way
        bool operator<(const Side& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
        bool same(const Side& o) const { return lo == o.lo && hi == o.hi; }
    };
    auto pack = [](const Point& p) { return uint64_t{static_cast<uint32_t>(p.x)} << 32 | static_cast<uint32_t>(p.y); };
    auto unpack = [](uint64_t k) {
        return Point{static_cast<int32_t>(static_cast<uint32_t>(k >> 32)),
                     static_cast<int32_t>(static_cast<uint32_t>(k))};
    };
    struct Outline {
        int64_t firstRow, lastRow;
        Bound bound;
        int delta;
        int64_t x;  // the column it crosses the row being filled at
    };
    // Kept from call to call: a steady frame allocates nothing.
    static std::vector<Side> sides;
    static std::vector<Outline> outline;
    static std::vector<uint32_t> active;  // indices into `outline`, in the order of their columns
    static std::vector<Span> spans;
    // One colour, or colours that vary over the triangles (a gradient).
    const SDL_Color c = v[idx[0]].color;
    bool graded = false;
    uint8_t lowest = 255;
    for (size_t i = 0; i < indexCount; ++i) {
        const SDL_Color o = v[idx[i]].color;
        graded = graded || o.r != c.r || o.g != c.g || o.b != c.b || o.a != c.a;
        lowest = std::min(lowest, o.a);
    }
    if (!graded && c.a == 0) return true;
    const bool translucent = lowest != 255;
    sides.clear();
    int turn = 0;
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        Point p[3];
        for (int i = 0; i < 3; ++i) p[i] = {fixedOf(v[idx[t + i]].position.x), fixedOf(v[idx[t + i]].position.y)};
        const int64_t twice = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
        if (twice == 0) continue;  // covers nothing
        const int way = twice > 0 ? 1 : -1;
        if (turn != 0 && way != turn) return false;
        turn = way;
        for (int i = 0; i < 3; ++i) {
            const uint64_t a = pack(p[i]), b = pack(p[(i + 1) % 3]);
            sides.push_back({std::min(a, b), std::max(a, b), a < b ? 1 : -1});
        }
    }
    if (turn == 0) return true;
    std::sort(sides.begin(), sides.end());
    // Worth it only when most sides are shared (a strip or a fan); separate quads are not.
    size_t shared = 0;
    for (size_t i = 1; i < sides.size(); ++i) shared += sides[i].same(sides[i - 1]);
    if (translucent && sides.size() > 12 && 4 * shared < sides.size()) return false;
    outline.clear();
    for (size_t i = 0; i < sides.size();) {
        const Side& side = sides[i];
        int count = 0;
        for (; i < sides.size() && sides[i].same(side); ++i) count += sides[i].count;
        if (count == 0) continue;                                    // inside the shape
        if (count != 1 && count != -1 && translucent) return false;  // triangles stacked on one side
        // The side as the triangles run it, turned so that the inside lies where its edge is >= 0.
        Point a = unpack(count > 0 ? side.lo : side.hi), b = unpack(count > 0 ? side.hi : side.lo);
        if (turn < 0) std::swap(a, b);
        if (a.y == b.y) continue;  // level: the sides it meets decide its rows
        // Rows whose centres lie in [top, bottom): each row at a corner counts one of its sides.
        const int64_t top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
        const int64_t first = std::max<int64_t>(area.y, ceilDiv(top - kSub / 2, kSub)),
                      last = std::min<int64_t>(area.y + area.h - 1, ceilDiv(bottom - kSub / 2, kSub) - 1);
        if (first > last) continue;
        Edge e;
        e.set(a, b);
        Outline o{first, last, {}, (count > 0 ? count : -count) * (e.k() > 0 ? 1 : -1), 0};
        o.bound.start(e.k(), e.bias - e.c(first * kSub + kSub / 2), -e.dx * kSub);
        outline.push_back(o);
    }
    std::sort(outline.begin(), outline.end(),
              [](const Outline& x, const Outline& y) { return x.firstRow < y.firstRow; });
    spans.clear();
    active.clear();
    size_t next = 0;
    const int64_t lastRow = area.y + area.h - 1;
    for (int64_t y = outline.empty() ? lastRow + 1 : outline.front().firstRow; y <= lastRow; ++y) {
        size_t arrived = 0;
        while (next < outline.size() && outline[next].firstRow == y)
            active.push_back(static_cast<uint32_t>(next++)), ++arrived;
        if (active.empty()) {
            if (next >= outline.size()) break;
            y = outline[next].firstRow - 1;
            continue;
        }
        // The sides by the column they cross this row at (a left side's inside starts at its
        // column; a right side's ends after it). They keep much the same order from row to row,
        // so an insertion sort of the last row's order is quick unless many sides start here.
        for (uint32_t i : active) {
            Outline& o = outline[i];
            o.x = o.delta > 0 ? o.bound.q : o.bound.q + 1;
        }
        auto before = [&](uint32_t i, uint32_t j) { return outline[i].x < outline[j].x; };
        if (arrived > 8) {
            std::sort(active.begin(), active.end(), before);
        } else {
            for (size_t k = 1; k < active.size(); ++k)
                for (size_t m = k; m > 0 && before(active[m], active[m - 1]); --m) std::swap(active[m], active[m - 1]);
        }
        int winding = 0;
        for (size_t k = 0; k < active.size();) {
            const int64_t x = outline[active[k]].x;
            for (; k < active.size() && outline[active[k]].x == x; ++k) winding += outline[active[k]].delta;
            if (winding > 1 && translucent) return false;  // overlapping triangles blend twice one by one
            if (winding == 0 || k == active.size()) continue;
            const int64_t a = std::max<int64_t>(x, area.x),
                          b = std::min<int64_t>(outline[active[k]].x - 1, area.x + area.w - 1);
            if (a <= b) spans.push_back({y, a, b});
        }
        size_t kept = 0;
        for (uint32_t i : active) {
            outline[i].bound.next();
            if (outline[i].lastRow != y) active[kept++] = i;
        }
        active.resize(kept);
    }
    auto* pixels = static_cast<uint8_t*>(dst->pixels);
    if (graded) return shadeOutline(dst, area, v, idx, indexCount, region, spans.data(), spans.size());
    const Blend blend = blendOf(c.r, c.g, c.b, c.a);
    const uint32_t solid = packed(c.r, c.g, c.b, c.a);
    RowRuns kept;
    for (const Span& sp : spans)
        fillSpan(reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(sp.y) * dst->pitch), sp.y, sp.a, sp.b, c,
                 blend, solid, region, &kept);
    return true;
}

// Triangles of one colour that pair up into rectangles on whole pixels (fills), filled as those
// rectangles one by one: the same pixels as their triangles. False, having drawn nothing, when
// they are not such pairs.
bool fillRects(SDL_Surface* dst, const SDL_Rect& area, const SDL_Vertex* v, const int* idx, size_t indexCount,
               const Region& region) {
    if (indexCount % 6 != 0) return false;
    // Each pair: two triangles on three corners each of one rectangle, sharing a diagonal.
    auto rectOf = [&](const int* q, SDL_Rect& r) {
        float x0 = v[q[0]].position.x, x1 = x0, y0 = v[q[0]].position.y, y1 = y0;
        for (int i = 1; i < 6; ++i) {
            x0 = std::min(x0, v[q[i]].position.x), x1 = std::max(x1, v[q[i]].position.x);
            y0 = std::min(y0, v[q[i]].position.y), y1 = std::max(y1, v[q[i]].position.y);
        }
        if (!(x0 < x1 && y0 < y1) || x0 != std::floor(x0) || x1 != std::floor(x1) || y0 != std::floor(y0) ||
            y1 != std::floor(y1) || x0 < -kMaxCoord || x1 > kMaxCoord || y0 < -kMaxCoord || y1 > kMaxCoord)
            return false;
        int corners[2] = {0, 0};  // per triangle, the corners it has as bits
        for (int i = 0; i < 6; ++i) {
            const float x = v[q[i]].position.x, y = v[q[i]].position.y;
            if ((x != x0 && x != x1) || (y != y0 && y != y1)) return false;
            corners[i / 3] |= 1 << ((x == x1 ? 1 : 0) + (y == y1 ? 2 : 0));
        }
        // Three corners each, two in common, all four between them: the rectangle once.
        auto bits = [](int m) { return __builtin_popcount(static_cast<unsigned>(m)); };
        if (bits(corners[0]) != 3 || bits(corners[1]) != 3 || (corners[0] | corners[1]) != 15) return false;
        r = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
        return true;
    };
    SDL_Rect r;
    for (size_t t = 0; t < indexCount; t += 6)
        if (!rectOf(idx + t, r)) return false;
    const SDL_Color c = v[idx[0]].color;
    if (c.a == 0) return true;
    const Blend blend = blendOf(c.r, c.g, c.b, c.a);
    const uint32_t solid = packed(c.r, c.g, c.b, c.a);
    auto* pixels = static_cast<uint8_t*>(dst->pixels);
    RowRuns kept;
    for (size_t t = 0; t < indexCount; t += 6) {
        rectOf(idx + t, r);
        SDL_Rect in;
        if (!SDL_IntersectRect(&r, &area, &in)) continue;
        for (int64_t y = in.y; y < int64_t{in.y} + in.h; ++y)
            fillSpan(reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * dst->pitch), y, in.x,
                     int64_t{in.x} + in.w - 1, c, blend, solid, region, &kept);
    }
    return true;
}

// Fills triangles one at a time, each by its own edges.
void fillEach(SDL_Surface* dst, const SDL_Rect& area, const SDL_Vertex* v, const int* idx, size_t indexCount,
              const Region& region);

// A picture's rows as runs of one kind: each run is (end column << 2 | kind), ending where the next
// begins; first[y] is row y's first run.
enum RunKind : uint32_t { kClear = 0, kMixed = 1, kOpaque = 2 };
struct Rows {
    std::vector<uint32_t> first, runs;
    uintptr_t serial = 0;
};
uintptr_t g_pictures = 0;

}  // namespace

void describeRows(SDL_Surface* s) {
    if (!s || s->userdata || s->w <= 0 || s->h <= 0) return;
    auto* rows = new Rows;
    rows->first.reserve(static_cast<size_t>(s->h) + 1);
    // Runs shorter than this are blended with their neighbours (an edge's pixels).
    constexpr uint32_t kShortest = 8;
    // Worked out in buffers kept from call to call, then copied at their size: a picture made in a
    // steady frame (a turned raster) costs its own two vectors only.
    static std::vector<std::pair<uint32_t, uint32_t>> row;  // (end, kind)
    static std::vector<uint32_t> runs;
    runs.clear();
    for (int y = 0; y < s->h; ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                           static_cast<size_t>(y) * s->pitch);
        row.clear();
        for (int x = 0; x < s->w; ++x) {
            const uint32_t a = px[x] >> 24, kind = a == 0 ? kClear : a == 255 ? kOpaque : kMixed;
            if (!row.empty() && row.back().second == kind)
                row.back().first = static_cast<uint32_t>(x + 1);
            else
                row.push_back({static_cast<uint32_t>(x + 1), kind});
        }
        uint32_t start = 0;
        for (auto& r : row) {
            if (r.first - start < kShortest) r.second = kMixed;
            start = r.first;
        }
        rows->first.push_back(static_cast<uint32_t>(runs.size()));
        for (auto& r : row) {
            if (!runs.empty() && runs.size() > rows->first.back() && (runs.back() & 3) == r.second)
                runs.back() = r.first << 2 | r.second;
            else
                runs.push_back(r.first << 2 | r.second);
        }
    }
    rows->first.push_back(static_cast<uint32_t>(runs.size()));
    rows->runs.assign(runs.begin(), runs.end());
    rows->serial = ++g_pictures;
    s->userdata = rows;
}

uintptr_t pictureSerial(const SDL_Surface* s) {
    return s && s->userdata ? static_cast<const Rows*>(s->userdata)->serial : 0;
}

void forgetRows(SDL_Surface* s) {
    if (!s || !s->userdata) return;
    delete static_cast<Rows*>(s->userdata);
    s->userdata = nullptr;
}

void fillTriangles(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Vertex* v, const int* idx, size_t indexCount,
                   const SDL_Rect* hidden, size_t hiddenCount, const SDL_Rect* within, size_t withinCount) {
    const Region region{within, withinCount, hidden, hiddenCount};
    const SDL_Rect whole{0, 0, dst->w, dst->h};
    SDL_Rect area;
    if (!SDL_IntersectRect(&clip, &whole, &area)) return;
    // Runs of triangles in one colour (a mesh), or each in colours of its own (a mesh of a
    // gradient), are filled by their outline; the rest, and runs the outline refuses, one by one.
    auto same = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    auto oneColour = [&](size_t t) {
        return same(v[idx[t]].color, v[idx[t + 1]].color) && same(v[idx[t]].color, v[idx[t + 2]].color);
    };
    for (size_t t = 0; t + 2 < indexCount;) {
        const SDL_Color c = v[idx[t]].color;
        const bool graded = !oneColour(t);
        size_t end = t + 3;
        while (end + 2 < indexCount && (graded ? !oneColour(end) : oneColour(end) && same(v[idx[end]].color, c)))
            end += 3;
        if ((graded || !fillRects(dst, area, v, idx + t, end - t, region)) &&
            (end - t < 6 || !fillOutline(dst, area, v, idx + t, end - t, region)))
            fillEach(dst, area, v, idx + t, end - t, region);
        t = end;
    }
}

namespace {
void fillEach(SDL_Surface* dst, const SDL_Rect& area, const SDL_Vertex* v, const int* idx, size_t indexCount,
              const Region& region) {
    auto fixed = fixedOf;
    auto* pixels = static_cast<uint8_t*>(dst->pixels);
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        const SDL_Vertex* q[3] = {&v[idx[t]], &v[idx[t + 1]], &v[idx[t + 2]]};
        Point p[3];
        for (int i = 0; i < 3; ++i) p[i] = {fixed(q[i]->position.x), fixed(q[i]->position.y)};
        int64_t twice = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
        if (twice == 0) continue;
        if (twice < 0) {
            std::swap(p[1], p[2]);
            std::swap(q[1], q[2]);
            twice = -twice;
        }
        const int64_t top = std::min({p[0].y, p[1].y, p[2].y}), bottom = std::max({p[0].y, p[1].y, p[2].y});
        int64_t y0 = std::max<int64_t>(area.y, ceilDiv(top - kSub / 2, kSub));
        int64_t y1 = std::min<int64_t>(area.y + area.h - 1, floorDiv(bottom - kSub / 2, kSub));
        Edge e[3];  // edge i runs from vertex i to vertex i + 1; vertex (i + 2) % 3 lies opposite
        for (int i = 0; i < 3; ++i) e[i].set(p[i], p[(i + 1) % 3]);
        // A level edge leaves out the row it lies on when that row's centres are on it and it is
        // not a top edge; the rows past it are outside the vertices' rows already.
        for (int i = 0; i < 3; ++i)
            if (e[i].k() == 0)
                for (int64_t* row : {&y0, &y1})
                    if (*row * kSub + kSub / 2 == e[i].ay && e[i].bias == 1) *row += row == &y0 ? 1 : -1;
        if (y0 > y1) continue;
        // The edges that bound a row on the left (first column inside) and on the right.
        Bound left[2], right[2];
        int lefts = 0, rights = 0;
        int64_t cs[3];  // the edges at the start of the row being filled
        const int64_t firstPy = y0 * kSub + kSub / 2;
        for (int i = 0; i < 3; ++i) {
            cs[i] = e[i].c(firstPy);
            if (e[i].k() == 0) continue;
            Bound& o = e[i].k() > 0 ? left[lefts++] : right[rights++];
            o.start(e[i].k(), e[i].bias - cs[i], -e[i].dx * kSub);
        }
        const SDL_Color c0 = q[0]->color, c1 = q[1]->color, c2 = q[2]->color;
        const bool uniform = c0.r == c1.r && c0.g == c1.g && c0.b == c1.b && c0.a == c1.a && c1.r == c2.r &&
                             c1.g == c2.g && c1.b == c2.b && c1.a == c2.a;
        if (uniform && c0.a == 0) continue;
        const Blend blend = blendOf(c0.r, c0.g, c0.b, c0.a);
        const uint32_t solid = packed(c0.r, c0.g, c0.b, c0.a);
        // Pixels a..b of a row in colours weighted by the edge opposite each vertex: a colour a
        // few pixels at a time (a gradient changes by well under a level in that many), so that
        // the run is blended as blocks of one colour.
        const SDL_Color cs3[3] = {c0, c1, c2};
        auto shade = [&](uint32_t* row, int64_t a, int64_t b) {
            constexpr int64_t kBlock = 8;
            for (int64_t x = a; x <= b; x += kBlock) {
                const int64_t n = std::min(kBlock, b - x + 1);
                // The edges at the block's middle, doubled so that it may fall between two pixels.
                auto at = [&](int i) { return 2 * cs[i] + e[i].k() * (2 * x + n - 1); };
                const uint32_t colour = mixed(cs3, at(1), at(2), at(0), 2 * twice);
                const auto r = static_cast<uint8_t>(colour), g = static_cast<uint8_t>(colour >> 8),
                           bl = static_cast<uint8_t>(colour >> 16), al = static_cast<uint8_t>(colour >> 24);
                if (al == 255)
                    fillRun(row + x, n, packed(r, g, bl, al));
                else if (al != 0)
                    blendRun(row + x, n, blendOf(r, g, bl, al), r, g, bl, al);
            }
        };
        const bool plain = region.withinCount == 0 && region.hiddenCount == 0;
        const int64_t areaLeft = area.x, areaRight = int64_t{area.x} + area.w - 1;
        for (int64_t y = y0; y <= y1; ++y) {
            if (y > y0) {
                for (int i = 0; i < lefts; ++i) left[i].next();
                for (int i = 0; i < rights; ++i) right[i].next();
                if (!uniform)
                    for (int i = 0; i < 3; ++i) cs[i] += e[i].dx * kSub;
            }
            int64_t xl = areaLeft, xr = areaRight;
            for (int i = 0; i < lefts; ++i) xl = std::max(xl, left[i].q);
            for (int i = 0; i < rights; ++i) xr = std::min(xr, right[i].q);
            if (xl > xr) continue;
            auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * dst->pitch);
            int64_t runs[2 * kMaxRuns];
            const int count = plain ? (runs[0] = xl, runs[1] = xr, 1) : visibleRuns(y, xl, xr, region, runs);
            for (int i = 0; i < count; ++i) {
                const int64_t a = runs[2 * i], b = runs[2 * i + 1];
                if (!uniform)
                    shade(row, a, b);
                else if (c0.a == 255)
                    fillRun(row + a, b - a + 1, solid);
                else
                    blendRun(row + a, b - a + 1, blend, c0.r, c0.g, c0.b, c0.a);
            }
        }
    }
}
}  // namespace

void copyPixels(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* src, const SDL_Rect& part,
                const SDL_FRect& to, SDL_Color mod, bool blend, bool filter, const SDL_Rect* hidden, size_t hiddenCount,
                const SDL_Rect* within, size_t withinCount) {
    const Region region{within, withinCount, hidden, hiddenCount};
    const SDL_Rect whole{0, 0, dst->w, dst->h};
    SDL_Rect area;
    if (!SDL_IntersectRect(&clip, &whole, &area) || part.w <= 0 || part.h <= 0 || !(to.w > 0) || !(to.h > 0)) return;
    // The destination pixels whose centres lie inside the rectangle.
    const auto first = [](float v) { return static_cast<int64_t>(std::ceil(static_cast<double>(v) - 0.5)); };
    const int64_t x0 = std::max<int64_t>(area.x, first(to.x)),
                  x1 = std::min<int64_t>(area.x + area.w, first(to.x + to.w)),
                  y0 = std::max<int64_t>(area.y, first(to.y)),
                  y1 = std::min<int64_t>(area.y + area.h, first(to.y + to.h));
    if (x0 >= x1 || y0 >= y1) return;
    const double kx = part.w / static_cast<double>(to.w), ky = part.h / static_cast<double>(to.h);
    const bool exact = kx == 1 && ky == 1 && to.x == std::floor(to.x) && to.y == std::floor(to.y);
    const bool white = mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
    const auto* rows = static_cast<const Rows*>(src->userdata);
    static std::vector<uint32_t> row;  // kept from call to call: a steady frame allocates nothing
    if (row.size() < static_cast<size_t>(x1 - x0)) row.resize(static_cast<size_t>(x1 - x0));
    auto* out = static_cast<uint8_t*>(dst->pixels);
    RowRuns kept;
    for (int64_t y = y0; y < y1; ++y) {
        const double v = part.y + (static_cast<double>(y) + 0.5 - to.y) * ky;
        const int64_t sy = std::clamp<int64_t>(static_cast<int64_t>(std::floor(v)), part.y, part.y + part.h - 1);
        const auto* srcRow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                               static_cast<size_t>(sy) * src->pitch);
        auto* d = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * dst->pitch);
        int count = 0;
        const int64_t* runs = kept.of(y, x0, x1 - 1, region, count);
        for (int i = 0; i < count; ++i) {
            const int64_t a = runs[2 * i], n = runs[2 * i + 1] - a + 1;
            // The source pixels of the run: the picture's own row at 1:1, else gathered.
            const uint32_t* s = srcRow + (part.x + a - static_cast<int64_t>(to.x));
            if (!exact || !white) {
                uint32_t* g = row.data();
                if (exact) {
                    std::memcpy(g, s, static_cast<size_t>(n) * 4);
                } else if (filter) {
                    for (int64_t k = 0; k < n; ++k)
                        g[k] = sample(src, part, part.x + (static_cast<double>(a + k) + 0.5 - to.x) * kx, v);
                } else {
                    // Nearest texels, stepped in 16.16 fixed point.
                    int64_t u = static_cast<int64_t>((part.x + (static_cast<double>(a) + 0.5 - to.x) * kx) * 65536);
                    const auto step = static_cast<int64_t>(kx * 65536);
                    for (int64_t k = 0; k < n; ++k, u += step)
                        g[k] = srcRow[std::clamp<int64_t>(u >> 16, part.x, part.x + part.w - 1)];
                }
                if (!white) modulate(g, n, mod);
                s = g;
            }
            if (!blend) {
                std::memcpy(d + a, s, static_cast<size_t>(n) * 4);
            } else if (exact && rows) {
                // Along the picture's runs: clear ones skipped, opaque ones (unless tinted) copied.
                const int64_t from = part.x + a - static_cast<int64_t>(to.x), until = from + n;
                int64_t start = 0;
                for (uint32_t k = rows->first[static_cast<size_t>(sy)]; k < rows->first[static_cast<size_t>(sy) + 1];
                     ++k) {
                    const int64_t end = rows->runs[k] >> 2;
                    const uint32_t kind = rows->runs[k] & 3;
                    const int64_t r0 = std::max(start, from), r1 = std::min(end, until);
                    start = end;
                    if (r0 >= r1 || kind == kClear) continue;
                    uint32_t* out0 = d + a + (r0 - from);
                    const uint32_t* in0 = s + (r0 - from);
                    if (kind == kOpaque && white)
                        std::memcpy(out0, in0, static_cast<size_t>(r1 - r0) * 4);
                    else
                        blendPixels(out0, in0, r1 - r0);
                    if (end >= until) break;
                }
            } else {
                blendPixels(d + a, s, n);
            }
        }
    }
}

}  // namespace dt
