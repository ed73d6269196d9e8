// Hit finding: the camera list and its event handler, viewports, the toolkit's depth ranking
// and panel clipping with box colliders, sprite sorting with 2D colliders, the walk up to a
// body, the refusal over the engine's own GUI, and the pointer records.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/debug_draw.h"
#include "engine/ui/widgets.h"
#include "tests/engine/ui/ui_camera_fixture.h"

using namespace dt;

namespace {
// Describes an event camera for scenes that need several. `mask` has one bit per layer it sees: 1u
// << 5 is 32, layer 5 alone. `depth` decides which camera is asked first.
std::string cameraObject(const std::string& name, float depth, uint32_t mask, const std::string& eventFields,
                         const std::string& cameraFields = "") {
    return R"({"name": ")" + name +
           R"(", "position": [0, 0, -10], "components": [{"type": "Camera", "fields": {"orthographicSize": 360, "depth": )" +
           std::to_string(depth) + R"(, "cullingMask": )" + std::to_string(mask) +
           (cameraFields.empty() ? "" : ", " + cameraFields) + R"(}}, {"type": "UICamera", "fields": {)" + eventFields +
           "}}]}";
}
// Like the fixture's uiScene(), but without a camera, so each test can bring its own set.
std::string root(const std::string& children) {
    return R"({"objects": [{"name": "UI Root", "components": [{"type": "UIRoot", "fields": {"manualHeight": 720}}],
      "children": [)" +
           children + "]}]}";
}
// For objects that must lack the sprite, collider or probe that widget() always adds; `extra`
// holds the remaining members of the object.
std::string named(const std::string& name, const std::string& extra) {
    return R"({"name": ")" + name + R"(", )" + extra + "}";
}

// The name of the object a tap at world (x, y) presses; "-" when nothing receives the press.
std::string pressedBy(UICameraTest& t, Vec2 screen) {
    // Drops earlier messages so that only this tap counts. `screen` is in pixels, so callers
    // convert world points with px(): (30, 0) becomes (670, 360).
    Probe::clear();
    t.script().tap(screen);
    t.step(3);
    // Takes the first press in the log and returns the text before the first colon, so object
    // names must not contain one.
    for (auto& e : Probe::log())
        if (e.text.find(":OnPress(true)") != std::string::npos) return e.text.substr(0, e.text.find(':'));
    return "-";
}
}  // namespace

TEST_F(UICameraTest, TheDeepestCameraHandlesEventsAndIsAskedFirst) {
    // The depth-1 camera sees layer 0, the depth-5 one layer 5; both show an object at the centre.
    load(root(
        cameraObject("Low camera", 1, 1u << 0, "") + ", " + cameraObject("High camera", 5, 1u << 5, "") + ", " +
        widget("Low", 0, 0, 100, 100) + ", " +
        R"({"name": "High", "layer": 5, "components": [{"type": "UISprite"}, {"type": "BoxCollider", "fields": {"size": [100, 100, 0]}}, {"type": "Probe"}]})"));
    ASSERT_EQ(events->list.size(), 2u);
    UICamera* high = obj("High camera")->getComponent<UICamera>();
    EXPECT_EQ(events->GetEventHandler(), high);
    EXPECT_TRUE(high->IsEventHandler());
    EXPECT_EQ(events->EventHandlerCamera(), obj("High camera")->getComponent<Camera>());
    // Here the mask decides and not the depth: layer 0 is seen only by the depth-1 camera.
    EXPECT_EQ(events->FindCameraForLayer(0), obj("Low camera")->getComponent<UICamera>());
    Camera* pressCamera = nullptr;
    // Reads the current camera while the press is being delivered, since its value belongs to the
    // event in progress.
    probe("High")->on["OnPress"] = [&] { pressCamera = events->currentCamera.get(); };
    EXPECT_EQ(pressedBy(*this, px(0, 0)), "High");
    EXPECT_EQ(pressCamera, obj("High camera")->getComponent<Camera>());

    // Without it, the other camera takes over.
    high->setEnabled(false);
    // The disabled camera leaves the list at once, before any frame has run.
    EXPECT_EQ(events->list.size(), 1u);
    // Keeps the two taps well apart in time, so the second stands on its own.
    stepSeconds(1);
    EXPECT_EQ(pressedBy(*this, px(0, 0)), "Low");
    EXPECT_EQ(events->hoveredObject.get(), obj("Low"));
}

TEST_F(UICameraTest, APositionOutsideEveryViewportFallsThrough) {
    load(uiScene(widget("A", 0, 0, 100, 100), R"("rect": [0, 0, 0.5, 1])"));  // the left half of the screen
    // The view covers pixels 0 to 640, so x = 1000 lies outside it. World x = 0, where "A" stands,
    // now appears at pixel 320; px() assumes a full-screen view and would be wrong here.
    EXPECT_FALSE(events->Raycast({1000, 360, 0}));
    EXPECT_TRUE(events->Raycast({320, 360, 0}));  // the centre of the left half
    EXPECT_EQ(events->hoveredObject.get(), obj("A"));
    script().tap({1000, 360});
    step(3);
    // With nothing hit, the root stands in as the hovered object. It has no Probe, so the empty
    // log below shows that "A" was not pressed.
    EXPECT_EQ(events->hoveredObject.get(), obj("UI Root"));
    EXPECT_EQ(events->fallThrough.get(), obj("UI Root"));
    EXPECT_TRUE(Probe::texts("OnPress").empty());
}

TEST_F(UICameraTest, BoxHitsRankByWidgetAndPanelDepthAndRespectClippingAndAlpha) {
    // "Top" and "Bottom" overlap at the centre; each case describes both and names the winner.
    struct Case {
        const char* name;
        std::string scene;
        // "-" means that no probe is pressed.
        const char* winner;
    };
    // Wraps a child in a panel that has no collider of its own; it affects only ranking,
    // visibility and clipping.
    auto panel = [](const std::string& name, int depth, const std::string& fields, const std::string& child) {
        return R"({"name": ")" + name + R"(", "components": [{"type": "UIPanel", "fields": {"depth": )" +
               std::to_string(depth) + (fields.empty() ? "" : ", " + fields) + R"(}}], "children": [)" + child + "]}";
    };
    // The clip rectangle is a corner and a size: x from 10 to 210, y from -100 to 100, so the tap
    // at x = 0 misses it by 10. In the nested case the inner panel would win by depth 2, but the
    // outer one's clip still applies. In the last case the enabled children have depths 6 and 5,
    // so "Top" counts as 5 and beats 4; if the disabled child counted, it would be 1 and lose.
    const Case cases[] = {
        {"higher widget depth", widget("Bottom", 0, 0, 100, 100, 1) + ", " + widget("Top", 0, 0, 100, 100, 5), "Top"},
        {"panel depth outweighs widget depth",
         panel("P0", 0, "", widget("Bottom", 0, 0, 100, 100, 9)) + ", " +
             panel("P1", 1, "", widget("Top", 0, 0, 100, 100, 0)),
         "Top"},
        {"an invisible widget is passed over",
         widget("Bottom", 0, 0, 100, 100, 1) + ", " +
             panel("Faded", 1, R"("alpha": 0)", widget("Top", 0, 0, 100, 100, 5)),
         "Bottom"},
        {"a point outside the parent panel's clip is not hit",
         widget("Bottom", 0, 0, 100, 100, 1) + ", " +
             panel("Outer", 0, R"("clipping": "Clip", "clipRect": [10, -100, 200, 200])",
                   panel("Inner", 2, "", widget("Top", 0, 0, 100, 100, 5))),
         "Bottom"},
        {"a single hit outside its panel's clip falls through",
         panel("Clip", 0, R"("clipping": "Clip", "clipRect": [10, -100, 200, 200])", widget("Top", 0, 0, 100, 100, 5)),
         "-"},
        {"a collider without widgets is dropped among several",
         widget("Bottom", 0, 0, 100, 100, 1) + ", " +
             named("Top",
                   R"("components": [{"type": "BoxCollider", "fields": {"size": [100, 100, 0]}}, {"type": "Probe"}])"),
         "Bottom"},
        {"a single collider without widgets is hit",
         named("Top",
               R"("components": [{"type": "BoxCollider", "fields": {"size": [100, 100, 0]}}, {"type": "Probe"}])"),
         "Top"},
        {"a parent's depth comes from its lowest enabled child widget",
         widget("Bottom", 0, 0, 100, 100, 4) + ", " +
             named("Top",
                   R"("components": [{"type": "BoxCollider", "fields": {"size": [100, 100, 0]}}, {"type": "Probe"}],
                   "children": [{"name": "t1", "components": [{"type": "UISprite", "fields": {"depth": 6}}]},
                                {"name": "t2", "components": [{"type": "UISprite", "fields": {"depth": 5}}]},
                                {"name": "t3", "components": [{"type": "UISprite", "enabled": false, "fields": {"depth": 1}}]}])"),
         "Top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the names "Top" and "Bottom", so each needs an engine without the
        // previous scene.
        restart();
        load(uiScene(c.scene));
        EXPECT_EQ(pressedBy(*this, px(0, 0)), c.winner);
        if (std::string(c.winner) == "-") {
            EXPECT_EQ(events->hoveredObject.get(), obj("UI Root"));
        }
        // The hit list is working space for one search and must not keep hits after it.
        EXPECT_TRUE(events->hitList.empty());
        stepSeconds(1);
    }

    // A widget's own hit test may refuse the point (a round button's corner).
    restart();
    load(uiScene(widget("Bottom", 0, 0, 100, 100, 1) + ", " + widget("Top", 0, 0, 100, 100, 5)));
    // "Top" has the greater depth, yet at x = 0 its own test refuses the point and "Bottom" is
    // pressed; at x = 30 it accepts. Both boxes reach from -50 to 50, so only this test makes the
    // difference.
    obj("Top")->getComponent<UIWidget>()->hitCheck = [](Vec3 p) { return p.x > 20; };
    EXPECT_EQ(pressedBy(*this, px(0, 0)), "Bottom");
    stepSeconds(1);
    EXPECT_EQ(pressedBy(*this, px(30, 0)), "Top");
    EXPECT_NEAR(events->lastWorldPosition.x, 30, 1e-3f);
    // The stored hit must be the winner's collider, though the one of "Bottom" lies under the same
    // point.
    EXPECT_EQ(events->lastHit.collider.get(), obj("Top")->getComponent<BoxCollider>());
}

// The front camera is asked first and sees only "Glass", a collider inside a panel of alpha 0. A
// lone collider without widgets normally counts as a hit; the faded panel is what makes this one
// pass the search on to the back camera.
TEST_F(UICameraTest, ACameraThatFindsOnlyATransparentRectangleLetsTheNextCameraAnswer) {
    load(root(cameraObject("Front", 5, 1u << 5, "") + ", " + cameraObject("Back", 1, 1u << 0, "") + ", " +
              R"({"name": "Faded", "layer": 5, "components": [{"type": "UIPanel", "fields": {"alpha": 0}}],
                  "children": [{"name": "Glass", "layer": 5, "components": [{"type": "BoxCollider", "fields": {"size": [100, 100, 0]}}, {"type": "Probe"}]}]}, )" +
              widget("Behind", 0, 0, 100, 100)));
    EXPECT_EQ(pressedBy(*this, px(0, 0)), "Behind");
}

TEST_F(UICameraTest, SpritesRankByTheirDrawOrder) {
    struct Sprite {
        const char* name;
        const char* layer;
        int order;
        bool renderer = true;        // a sprite renderer of its own
        bool disabledChild = false;  // instead: one disabled child sprite
    };
    struct Case {
        const char* name;
        Sprite first, second;  // made in this order, at the same place
        const char* winner;
        // Expected number of log entries; zero unless a case names another.
        int warnings = 0;  // of a sorting order beyond the layer's range
    };
    // The sorting layer is compared before the order in it. 2147480000 is only 3647 below the
    // largest int, so adding a bigger layer offset to it unchanged would overflow; "Q" must still
    // win, with one warning. A collider without a renderer counts as 0, which beats "P" in the
    // Background layer. One whose only sprite is disabled is left out altogether, even in layer
    // "Front" with order 9.
    const Case cases[] = {
        {"order 7 over order 3", {"P", "Default", 3}, {"Q", "Default", 7}, "Q"},
        {"order 7 over order 3, made first", {"P", "Default", 7}, {"Q", "Default", 3}, "P"},
        {"equal orders: the query's first", {"P", "Default", 5}, {"Q", "Default", 5}, "P"},
        {"a layer drawn later wins whatever its identifier", {"P", "Default", 0}, {"Q", "Background", 0}, "P"},
        {"a huge order does not wrap", {"P", "Default", 0}, {"Q", "UI", 2147480000}, "Q", 1},
        {"no renderer at all counts as depth 0", {"P", "Background", -1}, {"Q", "Default", 0, false}, "Q"},
        {"only disabled child sprites: never hit", {"P", "Background", -1}, {"Q", "Front", 9, false, true}, "P"},
    };
    // Builds a 2D collider with a Probe; the renderer and the disabled child are optional, so a
    // case can leave the collider without any enabled sprite.
    auto sprite = [](const Sprite& s) {
        std::string renderer = R"({"type": "SpriteRenderer", "fields": {"sortingLayer": ")" + std::string(s.layer) +
                               R"(", "orderInLayer": )" + std::to_string(s.order) + "}}";
        std::string comps = R"({"type": "BoxCollider2D", "fields": {"size": [100, 100]}}, {"type": "Probe"})";
        if (s.renderer) comps += ", " + renderer;
        std::string children;
        if (s.disabledChild)
            children =
                R"(, "children": [{"name": "art", "components": [{"type": "SpriteRenderer", "enabled": false}]}])";
        return R"({"name": ")" + std::string(s.name) + R"(", "components": [)" + comps + "]" + children + "}";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        load(uiScene(sprite(c.first) + ", " + sprite(c.second), "", R"("eventType": "Sprite_2D")"));
        EXPECT_EQ(pressedBy(*this, px(0, 0)), c.winner);
        EXPECT_NEAR(events->lastWorldPosition.x, 0, 1e-3f);
        // The reported point lies in the sprites' plane at z = 0, not at the camera's z of -10.
        EXPECT_NEAR(events->lastWorldPosition.z, 0, 1e-3f);
        // Once, though hit finding ran at the press and at the release.
        EXPECT_EQ(log->count("sorting order below 9999"), c.warnings);
        stepSeconds(1);
    }
}

TEST_F(UICameraTest, WorldModesReportTheBodyAboveUnlessTheCastingCameraSendsEventsToColliders) {
    // The front camera sees nothing there; the back camera casts. Its own setting decides.
    struct Case {
        const char* mode;
        const char* collider;
        bool frontToColliders, backToColliders;
        const char* hovered;
    };
    // The two cameras have opposite settings in each row, so taking the front camera's setting
    // would name the wrong object every time. In the first row the back camera reports bodies,
    // hence "Body"; the front one's setting would give "Part". The World_3D rows use a box
    // collider below a 2D body, so the walk up has to find that kind of body too.
    const Case cases[] = {
        {"World_3D", R"({"type": "BoxCollider", "fields": {"size": [100, 100, 0]}})", true, false, "Body"},
        {"World_3D", R"({"type": "BoxCollider", "fields": {"size": [100, 100, 0]}})", false, true, "Part"},
        {"World_2D", R"({"type": "BoxCollider2D", "fields": {"size": [100, 100]}})", true, false, "Body"},
        {"World_2D", R"({"type": "BoxCollider2D", "fields": {"size": [100, 100]}})", false, true, "Part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.backToColliders ? " to colliders" : " to bodies"));
        restart();
        auto ev = [&](bool toColliders) {
            return R"("eventType": ")" + std::string(c.mode) + R"(", "eventsGoToColliders": )" +
                   (toColliders ? "true" : "false");
        };
        load(root(
            cameraObject("Front", 5, 1u << 5, ev(c.frontToColliders)) + ", " +
            cameraObject("Back", 1, 1u << 0, ev(c.backToColliders)) +
            R"(, {"name": "Body", "components": [{"type": "Rigidbody2D", "fields": {"bodyType": "Static"}}, {"type": "Probe"}],
                        "children": [{"name": "Part", "components": [)" +
            c.collider + R"(, {"type": "Probe"}]}]})"));
        // Calls the search directly, without a tap; pixel (640, 360) is world (0, 0), where "Part"
        // lies.
        ASSERT_TRUE(events->Raycast({640, 360, 0}));
        EXPECT_EQ(events->hoveredObject.get(), obj(c.hovered));
        // The current camera is the one that found the hit, not the first one asked.
        EXPECT_EQ(events->currentCamera.get(), obj("Back")->getComponent<Camera>());
    }
}

TEST_F(UICameraTest, TwoDimensionalUiFindsNothingWhileTheEngineGuiHasThePointer) {
    load(root(cameraObject("Front", 5, 1u << 5, R"("eventType": "UI_2D")") + ", " +
              cameraObject("Back", 1, 1u << 0, "") + ", " + widget("Behind", 0, 0, 100, 100)));
    // Only the answer of this hook changes between the two searches, so the first failure cannot
    // come from an empty spot. The front camera sees nothing on its layer, yet its refusal ends
    // the whole search.
    events->IsOverEngineGui = [] { return true; };
    EXPECT_FALSE(events->Raycast({640, 360, 0}));  // not even the camera behind is asked
    events->IsOverEngineGui = [] { return false; };
    EXPECT_TRUE(events->Raycast({640, 360, 0}));
    EXPECT_EQ(events->hoveredObject.get(), obj("Behind"));
}

TEST_F(UICameraTest, PointerRecordsByIdAndWhatTheyPress) {
    load(uiScene(widget("A", 0, 0, 100, 100)));
    struct Case {
        int id;
        UICamera::PointerState* want;
    };
    // Mouse ids count down from -1, so the index is -1 - id: -3 gives 2. Lower ids have no record.
    // The last one is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int; negating that id would overflow.
    const Case cases[] = {{-1, &events->mouseStates[0]},
                          {-2, &events->mouseStates[1]},
                          {-3, &events->mouseStates[2]},
                          {-4, nullptr},
                          {-100, nullptr},
                          {-2147483647 - 1, nullptr}};
    for (const Case& c : cases) EXPECT_EQ(events->GetTouch(c.id), c.want) << c.id;
    // Looking up mouse ids or unknown negative ids must not create touch records.
    EXPECT_TRUE(events->activeTouches.empty());

    // A non-negative id gets a record at the first request; asking again returns the same one and
    // lists the id only once.
    UICamera::PointerState* five = events->GetTouch(5);
    ASSERT_NE(five, nullptr);
    EXPECT_TRUE(five->firstSighting);
    EXPECT_EQ(events->GetTouch(5), five);
    EXPECT_EQ(events->activeTouchIds, std::vector<int>{5});
    // Removing an id that was never seen leaves the others alone.
    events->RemoveTouch(99);
    EXPECT_EQ(events->activeTouchIds.size(), 1u);
    events->RemoveTouch(5);
    EXPECT_TRUE(events->activeTouches.empty());

    // A finger holding A presses it through one record.
    script().touchDown(px(0, 0));
    step(2);
    EXPECT_TRUE(events->IsPressed(obj("A")));
    EXPECT_EQ(events->PressedPointerCount(), 1);
    EXPECT_FALSE(events->IsHighlighted(obj("A")));  // touches highlight nothing
    script().touchUp();
    step(2);
    EXPECT_FALSE(events->IsPressed(obj("A")));
    EXPECT_EQ(events->PressedPointerCount(), 0);
    // Between events the ray is empty, so its direction is the zero vector.
    EXPECT_EQ(events->CurrentRay().direction, Vec3(0, 0, 0));  // no event being delivered
}

TEST_F(UICameraTest, TheHandlersDebugMarksTheLastHitWithTheEngineDebugDrawing) {
    struct Line {
        Vec2 a, b;
    };
    // Hands over the lines collected so far and returns them, so each call yields what was drawn
    // since the one before.
    auto drawn = [] {
        std::vector<Line> lines;
        DebugDraw::flush([&](Vec2 a, Vec2 b, Color) { lines.push_back({a, b}); });
        return lines;
    };
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        // The switch is global and may still be on from the previous pass. Turning it off before
        // the load shows whether the handler's debug field turned it on.
        DebugDraw::setEnabled(false);
        load(uiScene(widget("A", -200, 50, 100, 100), "", debug ? R"("debug": true)" : ""));
        EXPECT_EQ(DebugDraw::enabled(), debug);
        // On in both passes, so an empty result without debug means that no mark was made, not
        // that drawing was off.
        DebugDraw::setEnabled(true);
        // Throws away whatever was drawn before the tap.
        drawn();
        // 10 units off the centre of "A" on each axis, so a cross at the hit point and a circle
        // round the object have different centres.
        script().tap(px(-190, 40));
        step(3);
        const std::vector<Line> lines = drawn();
        if (!debug) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // A cross on the hit point (world -190, 40), 0.04 x the view's half height to each side,
        // then a circle of that radius round the object hit.
        ASSERT_GT(lines.size(), 4u);
        // 14.4 units. Each line of the cross is the diagonal of a square with sides of 2r, so its
        // length is 28.8 x 1.414, about 40.7.
        const float r = 0.04f * 360;
        for (int i = 0; i < 2; ++i) {
            const Vec2 mid = (lines[i].a + lines[i].b) * 0.5f;
            EXPECT_NEAR(mid.x, -190, 1e-3f);
            EXPECT_NEAR(mid.y, 40, 1e-3f);
            EXPECT_NEAR(Vec2::distance(lines[i].a, lines[i].b), 2 * r * std::sqrt(2.0f), 1e-2f);
        }
        // The rest are the circle's segments; each must start at distance r from the centre of
        // "A", not from the hit point.
        for (size_t i = 2; i < lines.size(); ++i) EXPECT_NEAR(Vec2::distance(lines[i].a, {-200, 50}), r, 1e-2f);
    }
    // Leaves the global switch off for the tests that follow.
    DebugDraw::setEnabled(false);
}
