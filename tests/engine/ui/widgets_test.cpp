// Interface root scaling, panel clipping, widget depth and box-collider hits, the scroll view,
// and widgets drawn through the off-screen renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/render/render.h"
#include "engine/render/text.h"
#include "engine/ui/ui.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

namespace {

// render and cam stay null until withRenderer() has run, so a test that skips it can check
// transforms, colliders and logs but must not touch a frame or the camera.
class UIWidgetsTest : public dt::test::EngineTest {
protected:
    // A 320 x 180 off-screen picture and a camera at z = -10 seeing 180 units high (one unit per
    // pixel below a root of manual height 180).
    void withRenderer() {
        RenderOptions o;
        // No window is opened; the drawn picture is read back through lastFrame() instead.
        o.headless = true;
        o.width = 320;
        o.height = 180;
        render = engine->addModule(std::make_unique<RenderSystem>(o));
        GameObject* camGo = GameObject::create("Camera");
        camGo->transform().setPosition({0, 0, -10});
        cam = camGo->addComponent<Camera>();
        // Half the visible height: 90 units above the centre and 90 below make 180 units over 180
        // pixels.
        cam->orthographicSize = 90;
        cam->backgroundColor = Color::black();
    }
    // Calls updateScale() at once, so the scale can be read before any step(). The scale depends
    // on the camera, so a test that checks it or draws calls withRenderer() first.
    UIRoot* makeRoot(int manualHeight) {
        GameObject* g = GameObject::create("UI Root");
        auto* r = g->addComponent<UIRoot>();
        r->manualHeight = manualHeight;
        r->updateScale();
        return r;
    }
    RenderSystem* render = nullptr;
    Camera* cam = nullptr;
};

// Counts the pixels brighter than half of full white: the channels must sum to more than 1.5 out
// of 3. Pure red sums to 1.0 and is never counted. The right and lower edges are exclusive, so {0,
// 0, 40, 180} covers columns 0 to 39.
int litPixels(const FrameImage& f, Rect screen) {
    int n = 0;
    for (int y = static_cast<int>(screen.y); y < static_cast<int>(screen.y + screen.h); ++y)
        for (int x = static_cast<int>(screen.x); x < static_cast<int>(screen.x + screen.w); ++x) {
            Color c = f.pixel(x, y);
            if (c.r + c.g + c.b > 1.5f) ++n;
        }
    return n;
}

}  // namespace

TEST_F(UIWidgetsTest, RootMapsItsManualHeightOntoTheCameraView) {
    withRenderer();
    // The camera now sees 2 * 5 = 10 units, which 720 root units must fill, hence the scale 10 /
    // 720.
    cam->orthographicSize = 5;
    UIRoot* root = makeRoot(720);
    EXPECT_FLOAT_EQ(root->transform().localScale().x, 10.0f / 720.0f);
    EXPECT_EQ(root->activeHeight(), 720);
    EXPECT_FLOAT_EQ(root->pixelSizeAdjustment(), 4.0f);  // 720 units over 180 pixels

    // A camera change is followed on the next frame and on "UpdateAnchors".
    cam->orthographicSize = 9;
    // The message rescales the root immediately; there is no step() between the camera change and
    // the check.
    root->gameObject()->sendMessage("UpdateAnchors");
    EXPECT_FLOAT_EQ(root->transform().localScale().x, 18.0f / 720.0f);

    // In this style one root unit is one pixel, so the divisor is the picture height 180 and the
    // manual height of 720 no longer counts: 18 / 180 = 0.1.
    root->scalingStyle = UIScaling::PixelPerfect;
    step();
    EXPECT_FLOAT_EQ(root->transform().localScale().y, 18.0f / 180.0f);
    EXPECT_EQ(UIRoot::list().size(), 1u);
}

// A panel's own isVisible() looks at its own rectangle, while isVisibleThroughPanels() starts at
// an object and needs the agreement of each clipping panel above it.
TEST_F(UIWidgetsTest, PanelClipTestFollowsThePanelChain) {
    GameObject* outerGo = GameObject::create("Outer");
    outerGo->transform().setPosition({10, 0, 0});
    outerGo->transform().setLocalScale({2, 2, 1});
    auto* outer = outerGo->addComponent<UIPanel>();
    outer->clipping = UIClipping::Clip;
    outer->clipRect = {-5, -5, 10, 10};  // world x 0..20, y -10..10
    GameObject* innerGo = GameObject::create("Inner", outerGo);
    auto* inner = innerGo->addComponent<UIPanel>();
    inner->clipping = UIClipping::Clip;
    inner->clipRect = {0, 0, 20, 20};  // world x 10..50, y 0..40 (the outer scale applies)
    GameObject* item = GameObject::create("Item", innerGo);

    struct Case {
        Vec3 p;
        bool outerSees, chainSees;
    };
    // (5, 2) lies left of the inner rectangle, which starts at x = 10, and (12, -2) lies below it.
    // (30, 5) is inside the inner rectangle but past the outer edge at 20, so the chain refuses
    // it. (20, 10) is exactly the outer corner and still visible: edges count as inside.
    for (Case c : {Case{{12, 2, 0}, true, true}, Case{{5, 2, 0}, true, false}, Case{{30, 5, 0}, false, false},
                   Case{{12, -2, 0}, true, false}, Case{{20, 10, 0}, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(outer->isVisible(c.p), c.outerSees);
        EXPECT_EQ(UIPanel::isVisibleThroughPanels(item, c.p), c.chainSees);
    }
    EXPECT_EQ(inner->parentPanel(), outer);
    // The search from the item stops at the nearest panel above it, not at the outermost one.
    EXPECT_EQ(UIPanel::find(item), inner);
    inner->clipping = UIClipping::None;
    // Without clipping the panel accepts any point itself, although its parent still clips.
    EXPECT_TRUE(inner->isVisible({1000, 1000, 0}));
    // An object with no panel above it has nothing to clip it, however far away the point is.
    EXPECT_TRUE(UIPanel::isVisibleThroughPanels(GameObject::create("Loose"), {1e6f, 0, 0}));

    outer->alpha = 0.5f;
    inner->alpha = 0.5f;
    inner->depth = 2;
    auto* w = item->addComponent<UISprite>();
    w->depth = 7;
    w->color.a = 0.5f;
    // Opacity multiplies down the chain: outer 0.5 * inner 0.5 * the widget's own 0.5 = 0.125.
    EXPECT_FLOAT_EQ(w->finalAlpha(), 0.125f);
    // The panel's depth weighs a thousand times the widget's: 2 * 1000 + 7. A widget in a higher
    // panel therefore wins over one with a larger depth of its own in a lower panel, as long as
    // widget depths stay below 1000.
    EXPECT_EQ(w->raycastDepth(), 2007);
}

TEST_F(UIWidgetsTest, BoxColliderRayHits) {
    GameObject* g = GameObject::create("Button");
    g->transform().setPosition({3, 2, 0});
    auto* box = g->addComponent<BoxCollider>();
    box->size = {2, 1, 0};  // a flat widget collider
    const Vec3 fwd{0, 0, 1};
    struct Case {
        Vec3 origin;
        Vec3 scale;
        float rotZ;
        bool hit;
    };
    // Unscaled, the box covers x 2..4 and y 1.5..2.5, so 3.9 hits and 4.1 misses. Turned by 90
    // degrees it covers x 2.5..3.5 and y 1..3, so y = 2.9 now hits and x = 3.9 misses. Widened by
    // 1.6 it reaches from 1.4 to 4.6 and takes 4.5.
    for (Case c : {
             Case{{3.9f, 2.4f, -10}, {1, 1, 1}, 0, true}, Case{{4.1f, 2, -10}, {1, 1, 1}, 0, false},
             Case{{3, 2.9f, -10}, {1, 1, 1}, 90, true},  // turned: 1 wide, 2 high
             Case{{3.9f, 2, -10}, {1, 1, 1}, 90, false},
             Case{{4.5f, 2, -10}, {1.6f, 1, 0}, 0, true},  // squashed depth 0, wider
             Case{{3, 2, -10}, {0, 1, 0}, 0, true},        // zero width still finite: a line
         }) {
        SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.y << " rot " << c.rotZ);
        g->transform().setLocalScale(c.scale);
        g->transform().setLocalEulerAngles({0, 0, c.rotZ});
        float d = -1;
        EXPECT_EQ(box->raycast({c.origin, fwd}, d), c.hit);
        if (c.hit) {
            // The distance runs from the origin at z = -10 to the flat box at z = 0.
            EXPECT_NEAR(d, 10, 1e-4f);
        }
        // Inverse transforms of the squashed object stay finite, too.
        Vec3 back = g->transform().inverseTransformPoint(c.origin);
        // A scale of 0 has no inverse; a plain division by it would give infinity or NaN here.
        EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y) && std::isfinite(back.z));
    }
    // The last case left a zero width and depth; the checks below need the plain 2 x 1 box again.
    g->transform().setLocalScale({1, 1, 1});
    g->transform().setLocalEulerAngles({});
    float d;
    // The box is 10 units away and the ray ends after 5.
    EXPECT_FALSE(box->raycast({{3, 2, -10}, fwd}, d, 5));  // beyond the ray's length
    EXPECT_FALSE(box->raycast({{3, 2, 10}, fwd}, d));      // behind the ray
    box->setEnabled(false);
    EXPECT_FALSE(box->raycast({{3, 2, -10}, fwd}, d));
    box->setEnabled(true);

    // raycastAll: nearest first, layer mask respected.
    GameObject* front = GameObject::create("Front");
    front->transform().setPosition({3, 2, -1});
    front->addComponent<BoxCollider>()->size = {1, 1, 0};
    front->setLayer(5);
    // The button was created first but lies at z = 0, behind the front box at z = -1, so the
    // expected order can come only from the distance.
    auto hits = BoxCollider::raycastAll({{3, 2, -10}, fwd});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider->gameObject(), front);
    EXPECT_NEAR(hits[0].point.z, -1, 1e-4f);
    // The mask has each bit set except bit 5, the front box's layer, which leaves the button as
    // the single hit.
    hits = BoxCollider::raycastAll({{3, 2, -10}, fwd}, 100, ~(1u << 5));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider->gameObject(), g);
}

TEST_F(UIWidgetsTest, WidgetColliderFollowsItsRectangle) {
    GameObject* g = GameObject::create("Button");
    auto* w = g->addComponent<UISprite>();
    w->width = 200;
    w->height = 80;
    w->pivot = {0, 0};
    w->autoResizeBoxCollider = true;
    // The test adds no collider itself; the widget creates and sizes it during the step.
    step();
    auto* box = g->getComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    // With the pivot in the lower left corner the rectangle spans 0..200 by 0..80, so the
    // collider's centre moves to half of each, (100, 40).
    EXPECT_EQ(box->center, (Vec3{100, 40, 0}));
    EXPECT_EQ(box->size, (Vec3{200, 80, 0}));
}

TEST_F(UIWidgetsTest, ScrollViewKeepsItsContentWithinThePanel) {
    withRenderer();
    UIRoot* root = makeRoot(180);
    GameObject* viewGo = GameObject::create("View", root->gameObject());
    auto* panel = viewGo->addComponent<UIPanel>();
    panel->clipping = UIClipping::Clip;
    panel->clipRect = {-50, -50, 100, 100};
    auto* view = viewGo->addComponent<UIScrollView>();
    view->movement = ScrollMovement::Vertical;
    GameObject* content = GameObject::create("Content", viewGo);
    auto* list = content->addComponent<UISprite>();
    list->width = 80;
    list->height = 300;
    list->pivot = {0.5f, 1};  // hangs from the top
    // The view spans y -50..50. With its pivot at the top, the content starts flush with the upper
    // edge and reaches down to 50 - 300 = -250.
    content->transform().setLocalPosition({0, 50, 0});

    // Movement is vertical, so the 7 sideways are dropped and y goes from 50 to 80.
    view->OnDrag({7, 30});  // screen pixels: one panel unit each here
    EXPECT_NEAR(content->transform().localPosition().x, 0, 1e-3f);
    EXPECT_NEAR(content->transform().localPosition().y, 80, 1e-3f);
    // The unclamped position would be 580. The content's bottom is y - 300 and may rise to -50 at
    // most, which holds y at 250.
    view->OnDrag({0, 500});  // the bottom may not rise above the panel's bottom
    EXPECT_NEAR(content->transform().localPosition().y, 250, 1e-3f);
    view->OnDrag({0, -1000});  // nor the top sink below the panel's top
    EXPECT_NEAR(content->transform().localPosition().y, 50, 1e-3f);

    // Now 60 units in a view of 100: both limits cannot bind at once, and the top one wins. The
    // move to y = 30 is taken back to 50.
    list->height = 60;  // shorter than the view: kept at the top
    view->MoveRelative({0, -20, 0});
    EXPECT_NEAR(content->transform().localPosition().y, 50, 1e-3f);
}

TEST_F(UIWidgetsTest, LabelDrawsChineseTextInTheSystemFont) {
    auto font = Font::system(48);
    ASSERT_NE(font, nullptr);
    // The glyphs come from a font installed on the machine, so a missing one skips the test
    // instead of failing it.
    if (!font->hasGlyph(U'中')) GTEST_SKIP() << "no Chinese font on this machine: " << Font::systemFontPath();
    withRenderer();
    UIRoot* root = makeRoot(180);
    GameObject* g = GameObject::create("Label", root->gameObject());
    auto* label = g->addComponent<UILabel>();
    label->fontSize = 48;
    label->text = "中文";
    step();
    // The label takes its size from its text during the step; two characters at size 48 must be
    // wider than one.
    EXPECT_GT(label->width, 48);
    auto frame = render->lastFrame();
    ASSERT_TRUE(frame);
    // Centred on the screen centre (160, 90).
    Rect box{160 - label->width / 2.0f, 90 - label->height / 2.0f, static_cast<float>(label->width),
             static_cast<float>(label->height)};
    const int lit = litPixels(*frame, box);
    EXPECT_GT(lit, 150);
    // The left 40 columns lie outside the text and must show the black background.
    EXPECT_EQ(litPixels(*frame, {0, 0, 40, 180}), 0);

    // Alpha 0 hides it; a red colour tints it.
    label->color = Color{1, 0, 0, 0};
    // lastFrame() holds the picture of the latest step, so a changed colour shows only after
    // another one.
    step();
    EXPECT_EQ(litPixels(*render->lastFrame(), box), 0);
    label->color = Color{1, 0, 0, 1};
    step();
    // A quarter of the width is the middle of the first of the two characters. A single pixel's
    // green is read because litPixels() would count no red pixel at all.
    Color c = render->lastFrame()->pixel(static_cast<int>(box.x + box.w * 0.25f), 90);
    EXPECT_LT(c.g, 0.2f);
}

TEST_F(UIWidgetsTest, PanelClipCutsWhatItDraws) {
    withRenderer();
    UIRoot* root = makeRoot(180);
    GameObject* panelGo = GameObject::create("Panel", root->gameObject());
    auto* panel = panelGo->addComponent<UIPanel>();
    panel->clipping = UIClipping::Clip;
    // The panel sits on the screen centre at x = 160, so the column covers screen x 140..180.
    panel->clipRect = {-20, -90, 40, 180};  // a 40 pixel column in the middle
    GameObject* g = GameObject::create("Bar", panelGo);
    auto* tex = g->addComponent<UITexture>();
    tex->mainTexture = Texture::solid(Color::white());
    // The bar would cover x 60..260 and y 80..100. All four sampled pixels lie inside that, so a
    // dark one is due to the clipping.
    tex->width = 200;
    tex->height = 20;
    step();
    auto f = render->lastFrame();
    ASSERT_TRUE(f);
    EXPECT_GT(f->pixel(160, 90).r, 0.9f);
    EXPECT_GT(f->pixel(178, 90).r, 0.9f);
    EXPECT_LT(f->pixel(184, 90).r, 0.1f);  // clipped away
    EXPECT_LT(f->pixel(130, 90).r, 0.1f);
}

TEST_F(UIWidgetsTest, TextureFromBadBytesKeepsThePictureItHad) {
    GameObject* g = GameObject::create("Poster");
    auto* tex = g->addComponent<UITexture>();
    tex->mainTexture = Texture::solid(Color::white());
    auto before = tex->mainTexture;
    const char junk[] = "<html>not found</html>";
    // The length includes the string's closing zero byte, which is just one more byte of junk.
    EXPECT_FALSE(tex->setTextureFromBytes(junk, sizeof junk, "ad/poster_3.png"));
    // Compares the texture objects themselves: a failed decode must not even swap in an equal one.
    EXPECT_EQ(tex->mainTexture, before);
    EXPECT_EQ(log->texts(LogLevel::Error).size() + log->texts(LogLevel::Warning).size(), 1u);
    EXPECT_TRUE(log->contains("ad/poster_3.png") || log->all().front().find("poster_3") != std::string::npos);
}

TEST_F(UIWidgetsTest, AtlasSpritesAndPopUpsUnderARoot) {
    GameObject* g = GameObject::create("Close");
    auto* s = g->addComponent<UISprite>();
    s->setSprite("ui", "close");
    s->MakePixelPerfect();
    EXPECT_EQ(s->width, 72);  // the picture's own size, whatever its raster size
    EXPECT_EQ(s->height, 72);
    s->setSprite("ui", "no_such_sprite");
    EXPECT_EQ(s->sprite(), nullptr);
    // The second lookup must stay silent. The single warning is counted twice below, once by the
    // sprite's name and once by its level, which makes 2; a warning per lookup would make 4.
    EXPECT_EQ(s->sprite(), nullptr);
    EXPECT_EQ(log->count("no_such_sprite") + static_cast<int>(log->texts(LogLevel::Warning).size()), 2);

    GameObject* root = GameObject::create("UI Root");
    root->setLayer(5);
    // The template carries a position, a scale of 3 and no layer, so the checks below show
    // addChild() resetting the first two and handing down the parent's layer 5.
    auto t = Resources::templateFromText(
        "Confirm/ConfirmView",
        R"({"object": {"name": "ConfirmView", "position": [40, 50, 0], "scale": 3, "children": [{"name": "OK"}]}})",
        "widgets_test");
    ASSERT_NE(t, nullptr);
    GameObject* v = addChild(root, *t);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->parent(), root);
    EXPECT_EQ(v->transform().localPosition(), Vec3{});
    EXPECT_EQ(v->transform().localScale(), Vec3::one());
    EXPECT_EQ(v->layer(), 5);
    // Without a parent nothing is created and the result is null.
    EXPECT_EQ(addChild(nullptr, *t), nullptr);
}
