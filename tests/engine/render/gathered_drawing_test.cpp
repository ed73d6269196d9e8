// A frame's drawing gathered and drawn at once: meshes of one texture in one geometry call with
// the pixels they had one by one, the off-screen picture redrawn only where the frame changed,
// and pictures let go of in the middle of a frame drawn and freed after it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/type_builder.h"
#include "tests/engine/render/render_fixture.h"

using namespace dt;
using dt::test::near;
using dt::test::quarters;

namespace {
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

// A strip of world-space quads from x[i] to x[i + 1], from `bottom` up to tops[i] and
// tops[i + 1]: quads that meet share their corners' vertices, or (separate) have their own.
MeshRenderer* addStrip(const std::string& name, Color c, const std::vector<float>& xs, const std::vector<float>& tops,
                       float bottom, int order = 0, bool separate = false) {
    auto* r = GameObject::create(name)->addComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>();
    r->color = c;
    r->orderInLayer = order;
    auto& p = r->mesh->positions;
    auto& idx = r->mesh->indices;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (separate || i == 0) {
            p.push_back({xs[i], bottom, 0});
            p.push_back({xs[i], tops[i], 0});
        }
        p.push_back({xs[i + 1], bottom, 0});
        p.push_back({xs[i + 1], tops[i + 1], 0});
        const int a = static_cast<int>(p.size()) - 4;  // this quad's left bottom, left top, right bottom, right top
        idx.insert(idx.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    return r;
}

// What a colour at alpha a leaves over another, as a blend does.
Color over(Color top, Color under) {
    const float a = top.a;
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

// A renderer that, when drawn, lets go of another renderer's picture: the last holder of it, so
// the picture goes while the frame that already gathered it is being drawn.
class Dropper : public Renderer {
    DT_COMPONENT(Dropper, Renderer)
public:
    static void describe(TypeBuilder<Dropper>&) {}
    Weak<SpriteRenderer> victim;
    std::optional<Rect> worldBounds() const override { return Rect{-1, -1, 2, 2}; }
    void draw(RenderContext&) override {
        if (SpriteRenderer* v = victim.get()) v->sprite.reset();
    }
};
DT_DEFINE_COMPONENT(Dropper)
}  // namespace

class Gathered : public dt::test::RenderTest {};

// Meshes drawn one after another are drawn by one geometry call; a sprite drawn between them
// parts them. Their pixels are those of the meshes one by one: where two translucent meshes
// overlap, the later lies over the earlier.
TEST_F(Gathered, MeshesOfOneTextureGoInOneCallAndKeepTheirOrder) {
    addCamera()->backgroundColor = Color::black();
    step();
    const uint64_t clearOnly = render->geometryCalls();
    addStrip("a", {1, 0, 0, 0.5f}, {-3, -1}, {1, 1}, -1, 1);
    addStrip("b", {0, 0, 1, 0.5f}, {-2, 0}, {2, 2}, 0, 2);
    addStrip("c", kGreen, {1, 3}, {1, 1}, -1, 3);
    step();
    EXPECT_EQ(render->geometryCalls(), clearOnly + 1);
    const Color red = over({1, 0, 0, 0.5f}, Color::black()), blue = over({0, 0, 1, 0.5f}, Color::black());
    EXPECT_TRUE(near(pixel(15, 25), red));                         // a alone
    EXPECT_TRUE(near(pixel(25, 35), over({0, 0, 1, 0.5f}, red)));  // b over a
    EXPECT_TRUE(near(pixel(35, 45), blue));                        // b alone
    EXPECT_TRUE(near(pixel(60, 25), kGreen));                      // c
    // A picture of two colours (not a plain shape, which would join the meshes), drawn after b.
    const uint8_t two[] = {255, 0, 0, 255, 0, 255, 0, 255};
    SpriteRenderer* between = addBox("between", Color::white(), 2, -2.5f, 1, 1);
    between->sprite = Sprite::fromTexture(Texture::fromPixels(2, 1, two, "two"), {0.5f, 0.5f}, 2);
    between->orderInLayer = 2;
    step();
    EXPECT_EQ(render->geometryCalls(), clearOnly + 2);
    EXPECT_TRUE(near(pixel(25, 35), over({0, 0, 1, 0.5f}, red)));
}

// A strip of quads whose edges run through pixel centres (a water surface), translucent or opaque,
// its quads sharing their vertices or each with its own: every pixel inside is painted (blended)
// once, none twice along an edge two triangles share, none left out. Triangles of one mesh laid
// over each other blend twice where they overlap.
TEST_F(Gathered, AStripPaintsEachPixelOnceAndOverlapsBlendTwice) {
    addCamera()->backgroundColor = kBlue;
    // Corners on pixel centres (10 pixels a unit), edges of whole slopes: every edge, the shared
    // diagonals and sides included, runs through pixel centres.
    const float x0 = -2.95f, bottom = -1.95f;
    const std::vector<float> rise = {2, 3, 1, 2, 3, 2, 1};
    std::vector<float> xs, tops;
    for (size_t i = 0; i < rise.size(); ++i) xs.push_back(x0 + static_cast<float>(i)), tops.push_back(bottom + rise[i]);
    for (auto [water, separate] : {std::pair{Color{0, 1, 1, 0.5f}, false}, std::pair{Color{0, 1, 1, 0.5f}, true},
                                   std::pair{Color{0, 1, 1, 1}, false}, std::pair{Color{0, 1, 1, 1}, true}}) {
        SCOPED_TRACE(std::string(separate ? "quads of their own" : "a strip") +
                     (water.a < 1 ? ", translucent" : ", opaque"));
        const Color once = over(water, kBlue);
        MeshRenderer* strip = addStrip("water", water, xs, tops, bottom, 0, separate);
        step();
        int inside = 0, wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The pixel centre in world units, and the top of the strip above it.
                const float wx = (static_cast<float>(x) + 0.5f) / 10 - 4, wy = (static_cast<float>(y) + 0.5f) / 10 - 3;
                const float along = wx - x0;
                const int q = std::clamp(static_cast<int>(std::floor(along)), 0, static_cast<int>(rise.size()) - 2);
                const float top = tops[q] + (tops[q + 1] - tops[q]) * (along - static_cast<float>(q));
                // Centres on the outline belong to one side or the other.
                if (std::fabs(wy - top) < 0.05f || std::fabs(wy - bottom) < 0.05f || std::fabs(along) < 0.05f ||
                    std::fabs(along - 6) < 0.05f)
                    continue;
                const bool in = along > 0 && along < 6 && wy > bottom && wy < top;
                inside += in;
                if (!near(pixel(x, y), in ? once : kBlue, 3.0f / 255)) ++wrong;
            }
        EXPECT_GT(inside, 1000);
        EXPECT_EQ(wrong, 0);
        destroyImmediate(strip->gameObject());
    }

    // Two quads of one mesh laid over each other.
    auto* twice = GameObject::create("folded")->addComponent<MeshRenderer>();
    twice->mesh = std::make_shared<Mesh>();
    twice->mesh->positions = {{-3, 2, 0}, {-1, 2, 0}, {-1, 3, 0}, {-3, 3, 0},
                              {-2, 2, 0}, {0, 2, 0},  {0, 3, 0},  {-2, 3, 0}};
    twice->mesh->indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    twice->color = {1, 0, 0, 0.5f};
    step();
    EXPECT_TRUE(near(pixel(15, 55), over({1, 0, 0, 0.5f}, kBlue), 3.0f / 255));
    EXPECT_TRUE(near(pixel(25, 55), over({1, 0, 0, 0.5f}, over({1, 0, 0, 0.5f}, kBlue)), 3.0f / 255));
}

// A translucent strip whose colour runs from its bottom to its top (a water body darker below),
// gently (drawn by blocks of one colour) or steeply (pixel by pixel): each pixel blended once, in
// the colour of its height.
TEST_F(Gathered, AGradedStripShowsItsGradientBlendedOnce) {
    addCamera()->backgroundColor = kBlue;
    const float bottom = -2.45f, top = 2.45f;
    const struct {
        const char* name;
        Color below, above;
    } cases[] = {{"gentle", {0.5f, 0.6f, 0.5f, 0.6f}, {0.6f, 0.7f, 0.6f, 0.5f}},
                 {"steep", {1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer* strip = addStrip("water", Color::white(), {-2.95f, -1.95f, -0.95f, 0.05f, 1.05f, 2.05f, 3.05f},
                                       std::vector<float>(7, top), bottom);
        for (size_t i = 0; i < strip->mesh->positions.size(); ++i)
            strip->mesh->colors.push_back(strip->mesh->positions[i].y > 0 ? c.above : c.below);
        step();
        int inside = 0, wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const float wx = (static_cast<float>(x) + 0.5f) / 10 - 4, wy = (static_cast<float>(y) + 0.5f) / 10 - 3;
                if (wx < -2.9f || wx > 3 || wy < bottom + 0.05f || wy > top - 0.05f) continue;
                ++inside;
                const Color at = Color::lerp(c.below, c.above, (wy - bottom) / (top - bottom));
                if (!near(pixel(x, y), over(at, kBlue), 4.0f / 255)) ++wrong;
            }
        EXPECT_GT(inside, 2000);
        EXPECT_EQ(wrong, 0);
        destroyImmediate(strip->gameObject());
    }
}

// What an opaque panel covers is left out under it and only there: a fill, a picture and a mesh
// whose first rows lie under the panel show in full in the rows below it.
TEST_F(Gathered, WhatAnOpaquePanelCoversIsLeftOutOnlyUnderIt) {
    addCamera()->backgroundColor = kBlue;
    // Across the whole frame, from its top down to 5 rows above its bottom.
    addBox("panel", Color::white(), 0, 0.25f, 8, 5.5f)->orderInLayer = 1;
    // Red on the left, green on the right.
    const uint8_t two[] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    const struct {
        const char* name;
        std::function<GameObject*()> make;
    } kinds[] = {
        {"one colour", [&] { return addBox("thing", kGreen, 0, -2, 4, 2)->gameObject(); }},
        {"a picture",
         [&] {
             SpriteRenderer* r = addBox("thing", Color::white(), 0, -2, 4, 2);
             r->sprite = Sprite::fromTexture(Texture::fromPixels(2, 2, two, "two"), {0.5f, 0.5f}, 2);
             return r->gameObject();
         }},
        {"a mesh",
         [&] {
             return addStrip("thing", kGreen, {-2, 0, 2}, {-1, -1.5f, -1}, -3)->gameObject();
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        GameObject* thing = kind.make();
        step();
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool picture = std::string(kind.name) == "a picture";
                if (picture && x >= 30 && x < 50) continue;  // its two colours filtered into each other
                const bool inside = x >= 20 && x < 60;
                const Color colour = picture && x < 40 ? kRed : kGreen;
                const Color want = y >= 5 ? Color::white() : inside ? colour : kBlue;
                wrong += !near(pixel(x, y), want);
            }
        EXPECT_EQ(wrong, 0);
        destroyImmediate(thing);
    }
}

// The off-screen picture is redrawn only where the frame's drawing changed: after every kind of
// change it equals the same frame drawn whole.
TEST_F(Gathered, AFrameRedrawnWhereItChangedEqualsItDrawnWhole) {
    addCamera()->backgroundColor = kBlue;
    SpriteRenderer* mover = addBox("mover", kRed, -2, 0, 1, 1);
    SpriteRenderer* tinted = addBox("tinted", kGreen, 2, 1, 1, 1);
    SpriteRenderer* panel = addBox("panel", Color::white(), 0, -1, 3, 2);  // opaque, over the mover's path
    panel->orderInLayer = 1;
    SpriteRenderer* dim = addBox("dim", {0, 0, 0, 0.5f}, 0, 0, 20, 20);  // a backdrop over all
    dim->orderInLayer = 2;
    MeshRenderer* strip = addStrip("strip", {1, 1, 0, 0.6f}, {-4, -2, 0}, {-2, -1, -2}, -3, 3);
    auto* walker = GameObject::create("walker")->addComponent<SpriteRenderer>();  // a picture, copied
    walker->sprite = Sprite::fromTexture(quarters(), {0.5f, 0.5f}, 8);
    walker->transform().setPosition({-3, 2, 0});
    step(2);
    const std::function<void()> changes[] = {
        [&] {
            mover->transform().setPosition({-1, -0.5f, 0});
        },  // under the panel, partly
        [&] {
            mover->transform().setPosition({-1, 0.8f, 0});
        },
        [&] {
            walker->transform().setPosition({3, -2.5f, 0});
        },  // far from where it was, which is drawn again too
        [&] {
            tinted->color = {0, 1, 0, 0.5f};
        },
        [&] {
            panel->transform().setPosition({1, -1, 0});
        },  // uncovers what was under it
        [&] { strip->mesh->positions[3].y = -0.5f; },
        [&] { tinted->setEnabled(false); },
        [&] { addBox("new", kRed, 3, -2, 1, 1)->orderInLayer = 4; },
        [&] {
            dim->color = {0, 0, 0, 0.3f};
        },
        [&] {},  // nothing changed
    };
    int n = 0;
    for (auto& change : changes) {
        SCOPED_TRACE(testing::Message() << "change " << n++);
        change();
        step();
        auto part = render->lastFrame();
        render->drewOver();  // the next frame is drawn whole
        step();
        auto whole = render->lastFrame();
        ASSERT_TRUE(part && whole);
        EXPECT_EQ(part->rgba, whole->rgba);
        step();  // also whole (drawn over before the last), and the frame the next change is drawn against
    }
}

// Drawing on the picture outside the render stage (the GUI pass), when said with drewOver, is
// gone the next frame even where nothing else changed.
TEST_F(Gathered, DrawingOutsideTheRenderStageIsRedrawnOver) {
    addCamera()->backgroundColor = kBlue;
    addBox("box", kRed, 0, 0, 2, 2);
    step(2);
    SDL_Renderer* r = render->sdlRenderer();
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderFillRect(r, nullptr);
    render->drewOver();
    step();
    EXPECT_TRUE(near(pixel(40, 30), kRed));
    EXPECT_TRUE(near(pixel(5, 5), kBlue));
}

// A picture whose last holder lets it go after it was drawn into the frame's list (a label given
// new text by a renderer drawn later) is still drawn in that frame and freed after it.
TEST_F(Gathered, APictureLetGoOfWhileTheFrameIsDrawnIsDrawnAndFreedAfter) {
    addCamera()->backgroundColor = kBlue;
    std::vector<uint8_t> px;
    for (int i = 0; i < 16; ++i) px.insert(px.end(), {255, uint8_t(i * 8), 0, 255});
    auto* victim = GameObject::create("label")->addComponent<SpriteRenderer>();
    victim->sprite = Sprite::fromTexture(Texture::fromPixels(4, 4, px.data(), "label"), {0.5f, 0.5f}, 2);
    const size_t live = Texture::liveCount();
    auto* dropper = GameObject::create("dropper")->addComponent<Dropper>();
    dropper->victim = Weak<SpriteRenderer>(victim);
    dropper->orderInLayer = 1;
    step();
    EXPECT_EQ(Texture::liveCount(), live - 1);
    EXPECT_TRUE(near(pixel(40, 30), {1, 40.0f / 255, 0, 1}, 24.0f / 255));
    step();  // the next frame draws the place again, without it
    EXPECT_TRUE(near(pixel(40, 30), kBlue));
}

// Two translucent fills with nothing drawn between them (a dim backdrop, then a nearly clear
// drag surface over part of it): where both reach, the pixels are the later over the earlier
// over what lies under them, also where the later covers only part of the earlier.
TEST_F(Gathered, TranslucentFillsOverEachOtherBlendBothWhereverTheyMeet) {
    addCamera()->backgroundColor = kBlue;
    const Color dim{0.1f, 0.15f, 0.2f, 0.9f}, faint{1, 1, 1, 0.02f};
    addBox("backdrop", dim, 0, 0, 8, 6)->orderInLayer = 1;  // the whole frame
    // A picture drawn between them in the bottom left corner, away from where the later lies.
    const uint8_t two[] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    SpriteRenderer* between = addBox("between", Color::white(), -3.5f, -2.5f, 1, 1);
    between->sprite = Sprite::fromTexture(Texture::fromPixels(2, 2, two, "two"), {0.5f, 0.5f}, 2);
    between->orderInLayer = 2;
    const struct {
        const char* name;
        float x, y, w, h;
    } laters[] = {
        {"all but a corner", 0.5f, 0.5f, 7, 5}, {"a part of it", 0, 0.5f, 8, 4}, {"a small part", 1, 0, 2, 2}};
    for (const auto& later : laters) {
        SCOPED_TRACE(later.name);
        SpriteRenderer* surface = addBox("surface", faint, later.x, later.y, later.w, later.h);
        surface->orderInLayer = 3;
        step();
        const Color both = over(faint, over(dim, kBlue)), dimOnly = over(dim, kBlue);
        // The centre of the later fill, and the frame's bottom right corner, outside all but the first.
        const int cx = static_cast<int>(std::lround((later.x + 4) * 10)),
                  cy = static_cast<int>(std::lround((later.y + 3) * 10));  // rows from the bottom
        EXPECT_TRUE(near(pixel(cx, cy), both, 2.0f / 255));
        EXPECT_TRUE(near(pixel(kW - 2, 1), dimOnly, 2.0f / 255));
        destroyImmediate(surface->gameObject());
    }
}
