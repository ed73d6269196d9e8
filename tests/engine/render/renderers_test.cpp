// Renderer components: visibility messages, meshes, lines, trails and particles.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/type_builder.h"
#include "tests/engine/render/render_fixture.h"

using namespace dt;
using dt::test::near;

namespace {
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kBlack = Color::black();

// Records the visibility messages its object receives.
class SeenRecorder : public Component {
    DT_COMPONENT(SeenRecorder, Component)
public:
    static void describe(TypeBuilder<SeenRecorder>& b) {
        b.message("OnBecameVisible", &SeenRecorder::onVisible).message("OnBecameInvisible", &SeenRecorder::onInvisible);
    }
    // Each message goes into two lists: got for this one recorder, heard for all recorders in the
    // order they were told.
    void onVisible() { got.push_back("visible"), heard.push_back("visible"); }
    void onInvisible() { got.push_back("invisible"), heard.push_back("invisible"); }
    std::vector<std::string> got;
    static inline std::vector<std::string> heard;  // outlives the objects
};
DT_DEFINE_COMPONENT(SeenRecorder)

using Got = std::vector<std::string>;
}  // namespace

class Renderers : public dt::test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The list is static and would otherwise still hold the messages of the test before.
        SeenRecorder::heard.clear();
    }
};

TEST_F(Renderers, VisibilityFollowsAnyCameraThatShowsTheLayer) {
    Camera* cam = addCamera();
    SpriteRenderer* r = addBox("box", kRed, 0, 0);
    auto* rec = r->gameObject()->addComponent<SeenRecorder>();
    rec->setEnabled(false);  // disabled receivers still hear
    step();
    EXPECT_EQ(rec->got, Got{"visible"});
    EXPECT_TRUE(r->isVisible());
    step(3);
    EXPECT_EQ(rec->got.size(), 1u);

    // The camera shows x from -4 to 4, and the 2-unit box now spans 19 to 21.
    r->transform().setPosition({20, 0, 0});  // out of view
    step();
    EXPECT_EQ(rec->got, (Got{"visible", "invisible"}));
    Camera* other = addCamera("other", 20, 0);  // a second camera there sees it again
    step();
    EXPECT_EQ(rec->got.back(), "visible");
    other->cullingMask = 0;  // ... unless it skips its layer
    step();
    EXPECT_EQ(rec->got.back(), "invisible");
    EXPECT_FALSE(r->isVisible());
    (void)cam;
}

TEST_F(Renderers, DisablingDeactivatingOrDestroyingAVisibleRendererTellsAtOnce) {
    addCamera();
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*hide)(SpriteRenderer*);
    } cases[] = {
        {"disabled", [](SpriteRenderer* r) { r->setEnabled(false); }},
        {"deactivated", [](SpriteRenderer* r) { r->gameObject()->setActive(false); }},
        {"destroyed", [](SpriteRenderer* r) { destroyImmediate(r); }},
    };
    for (auto& c : cases) {
        SpriteRenderer* r = addBox("box", kRed, 0, 0);
        auto* rec = r->gameObject()->addComponent<SeenRecorder>();
        step();
        ASSERT_EQ(rec->got, Got{"visible"}) << c.what;
        // The recorder is checked before the next step, so the message has to come from within the
        // call itself. The destroyed case removes only the renderer, which leaves the recorder
        // alive to be read.
        c.hide(r);
        EXPECT_EQ(rec->got, (Got{"visible", "invisible"})) << c.what;
        // A frame later the renderer must not be reported as hidden a second time.
        step();
        EXPECT_EQ(rec->got.size(), 2u) << c.what;
        // Clears the object away so that the next case starts without a box left from this one.
        destroyImmediate(rec->gameObject());
    }
}

TEST_F(Renderers, SceneSwitchAndShutdownTellNothing) {
    // The path climbs out of Resources, so the file lands in the asset root's own Scenes
    // directory.
    writeAsset("../Scenes/Next.json", R"({"objects": []})");
    addCamera();
    SpriteRenderer* r = addBox("box", kRed, 0, 0);
    r->gameObject()->addComponent<SeenRecorder>();
    step();
    ASSERT_EQ(SeenRecorder::heard, Got{"visible"});
    engine->scenes().loadScene("Next");
    step();
    ASSERT_EQ(engine->scenes().activeScene().name(), "Next");
    // The first recorder went with its scene, so only the static list can still be read; r must
    // not be used from here on.
    EXPECT_EQ(SeenRecorder::heard, Got{"visible"});

    // The same silence is checked for shutdown, which needs a visible renderer in the new scene.
    // The second "visible" proves that its recorder is heard.
    SpriteRenderer* kept = addBox("kept", kRed, 0, 0);
    kept->gameObject()->addComponent<SeenRecorder>();
    addCamera("cam2");
    step();
    ASSERT_EQ(SeenRecorder::heard, (Got{"visible", "visible"}));
    // Ends the engine in the middle of the test, so that a message sent during shutdown would
    // still be caught by the check below.
    engine.reset();
    EXPECT_EQ(SeenRecorder::heard, (Got{"visible", "visible"}));
}

TEST_F(Renderers, MeshDrawsVertexColoursAndRefusesBadIndices) {
    addCamera();
    GameObject* g = GameObject::create("mesh");
    g->transform().setPosition({-1, 0, 0});
    auto* m = g->addComponent<MeshRenderer>();
    m->mesh = std::make_shared<Mesh>();
    m->mesh->name = "quad";
    m->mesh->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    m->mesh->colors = {kGreen, kGreen, kGreen, kGreen};
    m->mesh->indices = {0, 1, 2, 0, 2, 3};
    // Green vertices times half alpha over the black background give about 0.5 green at pixel (30,
    // 30), the middle of the mesh.
    m->color = {1, 1, 1, 0.5f};
    step();
    EXPECT_TRUE(near(pixel(30, 30), {0, 0.5f, 0, 1}, 12.0f / 255));
    auto b = m->worldBounds();
    ASSERT_TRUE(b);
    // Corners from -1 to 1, moved by -1 in x, span x from -2 to 0 and y from -1 to 1; the Rect
    // holds the corner and then the size.
    EXPECT_EQ(*b, (Rect{-2, -1, 2, 2}));

    // The mesh has four vertices, so index 7 is out of range. Nothing of it is drawn, not even a
    // part, and two frames log the fault only once.
    m->mesh->indices = {0, 1, 7};
    step(2);
    EXPECT_TRUE(near(pixel(30, 30), kBlack));
    EXPECT_EQ(log->count("mesh \"quad\" of mesh: index 7"), 1);
}

TEST_F(Renderers, LineWidthColourAndTiledTextureRepeats) {
    addCamera();
    // 16 texels: left half red, right half green; tiled once per world unit.
    std::vector<uint8_t> px;
    for (int i = 0; i < 16; ++i) px.insert(px.end(), {uint8_t(i < 8 ? 255 : 0), uint8_t(i < 8 ? 0 : 255), 0, 255});
    GameObject* g = GameObject::create("line");
    auto* l = g->addComponent<LineRenderer>();
    l->positions = {{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}};
    l->setWidth(1);
    l->texture = Texture::fromPixels(16, 1, px.data(), "stripes");
    l->textureMode = LineTextureMode::Tile;
    step();
    // Each world unit (10 px) holds a red then a green half, all along the line, also past u = 1.
    for (int unit = 0; unit < 6; ++unit) {
        // The line starts at x = -3, which is pixel 10. In unit 0 pixels 10 to 14 are red and 15
        // to 19 green, so offsets 2 and 7 sit well inside each half.
        int x0 = 10 + unit * 10;
        EXPECT_TRUE(near(pixel(x0 + 2, 30), kRed)) << "unit " << unit;
        EXPECT_TRUE(near(pixel(x0 + 7, 30), kGreen)) << "unit " << unit;
    }
    EXPECT_TRUE(near(pixel(40, 36), kBlack));  // half width 0.5 = 5 px

    // Untextured, in the object's space, coloured from start to end.
    l->texture = nullptr;
    // The points are now relative to the object, so moving it to y = 2 lifts the line from pixel
    // row 30 to row 50 and leaves row 30 black.
    l->useWorldSpace = false;
    g->transform().setPosition({0, 2, 0});
    l->startColor = kRed;
    l->endColor = kBlue;
    step();
    // Pixel 11 is a little way into the blend, about 1.5 of 60 pixels, hence the wider tolerance
    // here and at the far end.
    EXPECT_TRUE(near(pixel(11, 50), kRed, 0.1f));
    EXPECT_TRUE(near(pixel(69, 50), kBlue, 0.1f));
    EXPECT_TRUE(near(pixel(40, 30), kBlack));
    // One point makes no segment, so there is nothing to bound.
    l->setPositionCount(1);
    EXPECT_FALSE(l->worldBounds());
}

TEST_F(Renderers, TrailKeepsPointsForItsTimeAndTimeZeroHidesIt) {
    addCamera();
    GameObject* g = GameObject::create("trail");
    auto* t = g->addComponent<TrailRenderer>();
    t->time = 0.5f;
    t->minVertexDistance = 0.1f;
    t->startWidth = t->endWidth = 0.6f;
    for (int i = 0; i < 20; ++i) {
        // Each move of 0.2 is past the minimum vertex distance of 0.1, so each frame adds a point.
        // The last is at x = 0.8, and pixel 20 (x = -2) lies on the path.
        g->transform().setPosition({-3 + 0.2f * i, 0, 0});
        step();
    }
    // Points younger than 0.5 s at 60 frames per second: about 30 frames, all 20 kept.
    EXPECT_EQ(t->pointCount(), 20u);
    EXPECT_TRUE(near(pixel(20, 30), Color::white()));  // drawn along the path
    step(40);                                          // standing still: old points run out, the newest stays
    EXPECT_LE(t->pointCount(), 1u);
    // A jump from 0.8 back to 0 is again longer than the minimum distance, so the trail starts to
    // grow anew.
    g->transform().setPosition({0, 0, 0});
    step(5);
    EXPECT_GE(t->pointCount(), 1u);
    t->time = 0;
    step();
    EXPECT_EQ(t->pointCount(), 0u);
    EXPECT_FALSE(t->worldBounds());
}

TEST_F(Renderers, ParticlesLeaveAlongTheObjectsZAxisAndRunOut) {
    addCamera();
    GameObject* g = GameObject::create("sparks");
    g->transform().setEulerAngles({-90, 0, 0});  // local +z points up
    auto* p = g->addComponent<ParticleEmitter>();
    p->rate = 30;
    p->speed = 2;
    p->lifetime = 0.5f;
    p->startColor = kGreen;
    p->startSize = 0.4f;
    EXPECT_TRUE(p->isPlaying());
    step(30);  // 0.5 s
    // 30 a second for 0.5 s makes 15, none of them yet clearly past its lifetime; the margin of 2
    // covers those born or dying at the edges.
    EXPECT_NEAR(static_cast<double>(p->particleCount()), 15, 2);
    auto b = p->worldBounds();
    ASSERT_TRUE(b);
    // The particles rise in a straight column, so the bounds stay centred on the object's x.
    EXPECT_NEAR(b->x + b->w / 2, 0, 0.01f);
    EXPECT_GT(b->y + b->h, 0.7f);  // oldest near 2 * 0.5 = 1 unit up
    EXPECT_GT(b->y, -0.3f);
    // This pixel is about 0.65 units up. Particles leave 2 / 30 = 0.07 units apart and are 0.4
    // wide, so the column has no gaps there.
    EXPECT_TRUE(near(pixel(40, 36), kGreen, 0.1f));

    p->stop();
    // Stopping ends only the emission: the particles already out live on, and 31 frames outlast
    // the 0.5 s lifetime of the youngest.
    step(31);
    EXPECT_EQ(p->particleCount(), 0u);
    p->maxParticles = 5;
    // A burst works on a stopped emitter too, and is cut to maxParticles: 5 of the 9 appear.
    p->burst(9);
    EXPECT_EQ(p->particleCount(), 5u);
    // With true the particles go at once, without a step.
    p->stop(true);
    EXPECT_EQ(p->particleCount(), 0u);
}
