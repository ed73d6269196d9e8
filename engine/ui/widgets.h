// The UI toolkit's scene parts: the root that scales an interface to the screen, clipping
// panels, and the drawn widgets (sprite, texture, label), plus screen anchors.
//
// Units: a UI root scales its children so that one unit below it is one pixel of the reference
// screen (`manualHeight` pixels high); widget sizes, label font sizes and clip rectangles are
// given in those units. Widgets are renderers (sorting layer "UI" by default) drawn through the
// render module; among widgets of one sorting layer the higher raycastDepth() draws on top.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"

namespace dt {

struct Template;
class UIPanel;

enum class UIScaling {
    PixelPerfect,  // one unit is one screen pixel
    FixedSize,     // manualHeight units fill the screen's height
};

// The top object of an interface. Its local scale maps manualHeight units onto the view height
// of its camera (the first Camera on it or below it, else the main camera). Re-applied on
// awake, every frame and on the message "UpdateAnchors", which also re-places every UIAnchor
// below it.
class UIRoot : public Component {
    DT_COMPONENT(UIRoot, Component)
public:
    static void describe(TypeBuilder<UIRoot>& b);

    UIScaling scalingStyle = UIScaling::FixedSize;
    int manualHeight = 720;

    // The height in units that fills the screen.
    int activeHeight() const;
    // Units per screen pixel.
    float pixelSizeAdjustment() const;
    // The camera whose view the root fills (may be null).
    Camera* uiCamera() const;

    void UpdateAnchors();
    void updateScale();

    // Every enabled root on an active object of the loaded scenes, in scene order.
    static std::vector<UIRoot*> list();
    // Sends a message by name to every root's object (and its active subtree).
    static void Broadcast(const std::string& method, const MessageArg& arg = {});

protected:
    void awake() override { updateScale(); }
    void update() override { updateScale(); }
};

enum class UIClipping { None, Clip };

// A container of widgets with a depth, an alpha and an optional clip rectangle. Widgets belong
// to the nearest panel on or above their object; panels nest through parentPanel().
class UIPanel : public Component {
    DT_COMPONENT(UIPanel, Component)
public:
    static void describe(TypeBuilder<UIPanel>& b);

    int depth = 0;
    float alpha = 1;
    UIClipping clipping = UIClipping::None;
    // Visible area in the panel's local units: x, y is the minimum corner.
    Rect clipRect{-100, -100, 200, 200};

    // The nearest panel on or above this object (this one included for a panel's object).
    static UIPanel* find(const GameObject* go);
    // The nearest panel strictly above this panel's object.
    UIPanel* parentPanel() const;
    // alpha times every parent panel's alpha.
    float finalAlpha() const;
    // True when the world point lies inside the clip rectangle (always without clipping). Only
    // this panel is tested; see isVisibleThroughPanels for the whole chain.
    bool isVisible(Vec3 worldPoint) const;
    // The point passes this panel and each of its parent panels.
    bool isVisibleThroughPanels(Vec3 worldPoint) const;
    // Convenience: the test for an object's own panel chain (true without a panel).
    static bool isVisibleThroughPanels(const GameObject* go, Vec3 worldPoint);
};

// Base of drawn UI elements. The widget's rectangle is width x height units with its pivot
// (normalised, (0, 0) bottom-left) on the object's position.
class UIWidget : public Renderer {
    DT_COMPONENT(UIWidget, Renderer)
public:
    static void describe(TypeBuilder<UIWidget>& b);

    int depth = 0;
    int width = 100, height = 100;
    Vec2 pivot{0.5f, 0.5f};
    Color color = Color::white();
    // When set, a BoxCollider on the object is resized to the rectangle every frame.
    bool autoResizeBoxCollider = false;
    // Optional extra hit test of a world point (for shaped buttons); empty accepts all.
    std::function<bool(Vec3)> hitCheck;

    float alpha() const { return color.a; }
    void setAlpha(float a) { color.a = a; }
    // The widget's panel (may be null).
    UIPanel* panel() const { return UIPanel::find(gameObject()); }
    // color.a times the panel's final alpha.
    float finalAlpha() const;
    // Drawn at all: active, enabled and not fully transparent.
    bool isWidgetVisible() const;
    // depth + 1000 x the panel's depth: the order of hit finding and drawing.
    int raycastDepth() const;
    // The rectangle in local units.
    Rect localRect() const;
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::vector<Vec3> worldCorners() const;
    // Sets width and height to the natural size of what the widget shows (no-op without one).
    virtual void MakePixelPerfect() {}
    // Sets the BoxCollider on the object (added when missing) to the rectangle.
    void ResizeCollider();

    std::optional<Rect> worldBounds() const override;
    void draw(RenderContext& ctx) override;

protected:
    UIWidget();
    void onEnable() override;
    void lateUpdate() override;
    // The texture and its texture-coordinate rectangle (0..1, origin bottom-left) to fill the
    // widget's rectangle with; null texture draws plain colour; false draws nothing.
    virtual bool content(const Texture*& texture, Rect& uv, Rect& local) = 0;
    // Draws a local rectangle with a texture region, clipped by the panel chain.
    void drawQuad(RenderContext& ctx, const Texture* texture, Rect local, Rect uv, Color c);
};

// A sprite of an atlas (Resources/Atlases/<atlas>/<spriteName>.svg, see texture.h), stretched
// over the widget's rectangle.
class UISprite : public UIWidget {
    DT_COMPONENT(UISprite, UIWidget)
public:
    static void describe(TypeBuilder<UISprite>& b);

    std::string atlas;
    std::string spriteName;

    // The loaded sprite (loaded on first use and after a change of atlas or name); null when
    // the atlas has no such sprite (logged once per name).
    std::shared_ptr<Sprite> sprite() const;
    void setSprite(const std::string& atlasName, const std::string& name);
    void MakePixelPerfect() override;

protected:
    bool content(const Texture*& texture, Rect& uv, Rect& local) override;

private:
    mutable std::shared_ptr<Sprite> loaded_;
    mutable std::string loadedKey_;
};

// A whole texture (or the part uvRect of it) stretched over the widget's rectangle.
class UITexture : public UIWidget {
    DT_COMPONENT(UITexture, UIWidget)
public:
    static void describe(TypeBuilder<UITexture>& b);

    std::shared_ptr<Texture> mainTexture;
    Rect uvRect{0, 0, 1, 1};

    // Decodes a PNG, JPEG or SVG picture (a download) and shows it. On bad bytes the old
    // picture stays, one line naming source is logged and false is returned.
    bool setTextureFromBytes(const void* data, size_t size, const std::string& source);
    void MakePixelPerfect() override;

protected:
    bool content(const Texture*& texture, Rect& uv, Rect& local) override;
};

enum class UIAlignment { Left, Center, Right };

// One line of UTF-8 text in the system font (Chinese glyphs included). The text is drawn at
// fontSize units high; with autoSize the widget's size follows the text, else the text is
// aligned inside the rectangle horizontally and centred vertically.
class UILabel : public UIWidget {
    DT_COMPONENT(UILabel, UIWidget)
public:
    static void describe(TypeBuilder<UILabel>& b);

    std::string text;
    int fontSize = 24;
    UIAlignment alignment = UIAlignment::Center;
    bool autoSize = true;

    void setText(std::string t) { text = std::move(t); }
    // The size of the text in units.
    Vec2 printedSize() const;
    void MakePixelPerfect() override;

protected:
    bool content(const Texture*& texture, Rect& uv, Rect& local) override;
    void lateUpdate() override;

private:
    std::shared_ptr<Texture> picture_;
    std::string pictureText_;
    int pictureSize_ = 0;
};

enum class UIAnchorSide { BottomLeft, Left, TopLeft, Top, TopRight, Right, BottomRight, Bottom, Center };

// Keeps its object at a side or corner of a camera's view: the viewport point of the side plus
// relativeOffset (viewport units), moved by pixelOffset screen pixels. The object's z stays.
// Placed on start, every frame unless runOnlyOnce, and on "UpdateAnchors".
class UIAnchor : public Component {
    DT_COMPONENT(UIAnchor, Component)
public:
    static void describe(TypeBuilder<UIAnchor>& b);

    Weak<Camera> uiCamera;  // empty: the nearest UI root's camera, else the main camera
    UIAnchorSide side = UIAnchorSide::Center;
    Vec2 relativeOffset;
    Vec2 pixelOffset;
    bool runOnlyOnce = false;

    void apply();
    void UpdateAnchors() { apply(); }

protected:
    void start() override { apply(); }
    void update() override {
        if (!runOnlyOnce) apply();
    }
};

// Creates an object from a template as a child of parent, at local position (0, 0, 0) with no
// rotation and unit scale, on the parent's layer (children keep theirs). Null (logged by
// instantiate) when the template is bad or parent is null.
GameObject* addChild(GameObject* parent, const Template& t);

// Registers every component type of the UI toolkit for scene files.
void registerUiComponents();

}  // namespace dt

DT_ENUM_NAMES(dt::UIScaling, {{"PixelPerfect", dt::UIScaling::PixelPerfect}, {"FixedSize", dt::UIScaling::FixedSize}})
DT_ENUM_NAMES(dt::UIClipping, {{"None", dt::UIClipping::None}, {"Clip", dt::UIClipping::Clip}})
DT_ENUM_NAMES(dt::UIAlignment,
              {{"Left", dt::UIAlignment::Left}, {"Center", dt::UIAlignment::Center}, {"Right", dt::UIAlignment::Right}})
DT_ENUM_NAMES(dt::UIAnchorSide, {{"BottomLeft", dt::UIAnchorSide::BottomLeft},
                                 {"Left", dt::UIAnchorSide::Left},
                                 {"TopLeft", dt::UIAnchorSide::TopLeft},
                                 {"Top", dt::UIAnchorSide::Top},
                                 {"TopRight", dt::UIAnchorSide::TopRight},
                                 {"Right", dt::UIAnchorSide::Right},
                                 {"BottomRight", dt::UIAnchorSide::BottomRight},
                                 {"Bottom", dt::UIAnchorSide::Bottom},
                                 {"Center", dt::UIAnchorSide::Center}})
