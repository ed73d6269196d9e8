/*
 * Lays out UI widgets and draws them as textured quads clipped to the panels above them. A root
 * scales its tree so that a chosen number of units fills the camera's view height, and anchors
 * then place objects against the edges of that view. When drawn, a widget asks its virtual
 * content() for a texture, texture coordinates and a rectangle, multiplies its alpha by that of
 * its panels, and cuts the quad against each clipping panel up the parent chain. Sprites, textures
 * and labels differ mainly in content() and in how they find their natural size. Depth is turned
 * into a sorting order when a widget is enabled and again in each lateUpdate.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/type_builder.h"
#include "engine/render/render.h"
#include "engine/render/text.h"
#include "engine/ui/box_collider.h"

namespace dt {

DT_DEFINE_COMPONENT(UIRoot)
DT_DEFINE_COMPONENT(UIPanel)
DT_DEFINE_COMPONENT(UIWidget)
DT_DEFINE_COMPONENT(UISprite)
DT_DEFINE_COMPONENT(UITexture)
DT_DEFINE_COMPONENT(UILabel)
DT_DEFINE_COMPONENT(UIAnchor)

// --- root

void UIRoot::describe(TypeBuilder<UIRoot>& b) {
    b.field("scalingStyle", &UIRoot::scalingStyle)
        .field("manualHeight", &UIRoot::manualHeight)
        .message("UpdateAnchors", &UIRoot::UpdateAnchors);
}

// The result may be null when there is no camera below the root and no main camera; the callers
// here check for that.
Camera* UIRoot::uiCamera() const {
    if (auto* c = gameObject()->getComponentInChildren<Camera>()) return c;
    return Camera::main();
}

int UIRoot::activeHeight() const {
    // At least 1 in either case, since other methods divide by this height.
    if (scalingStyle == UIScaling::PixelPerfect || manualHeight <= 0) return std::max(1, Screen::height());
    return manualHeight;
}

float UIRoot::pixelSizeAdjustment() const {
    // UI units per screen pixel: a manual height of 720 on a screen 1440 pixels high gives 0.5,
    // and pixel-perfect scaling gives 1.
    return static_cast<float>(activeHeight()) / static_cast<float>(std::max(1, Screen::height()));
}

void UIRoot::updateScale() {
    Camera* cam = uiCamera();
    // An orthographic size is half the view height. With size 1 and 720 units the scale becomes 2
    // / 720, about 0.0028, so 720 units fill the view. Size 1 is also assumed without a camera.
    float viewHeight = 2.0f * (cam ? cam->orthographicSize : 1.0f);
    float s = viewHeight / static_cast<float>(activeHeight());
    // A camera size that is zero, negative or not finite keeps the previous scale instead of
    // collapsing the tree.
    if (!std::isfinite(s) || s <= 0) return;
    Vec3 want{s, s, s};
    if (!(transform().localScale() == want)) transform().setLocalScale(want);
}

void UIRoot::UpdateAnchors() {
    // The scale must come first: anchors set world positions, and rescaling the root afterwards
    // would shift them.
    updateScale();
    for (UIAnchor* a : gameObject()->getComponentsInChildren<UIAnchor>()) a->apply();
}

std::vector<UIRoot*> UIRoot::list() {
    std::vector<UIRoot*> out;
    for (UIRoot* r : findObjectsOfType<UIRoot>())
        if (r->enabled()) out.push_back(r);
    return out;
}

void UIRoot::Broadcast(const std::string& method, const MessageArg& arg) {
    // The roots are collected as weak handles first, because a receiver may destroy another root
    // before its turn.
    std::vector<Weak<GameObject>> roots;
    for (UIRoot* r : list()) roots.emplace_back(r->gameObject());
    for (auto& w : roots)
        if (GameObject* g = w.get()) g->broadcastMessage(method, arg);
}

// --- panel

void UIPanel::describe(TypeBuilder<UIPanel>& b) {
    b.field("depth", &UIPanel::depth)
        .field("alpha", &UIPanel::alpha)
        .field("clipping", &UIPanel::clipping)
        .field("clipRect", &UIPanel::clipRect);
}

UIPanel* UIPanel::find(const GameObject* go) {
    // The search begins with the object itself, so the nearest panel wins; a null object gives
    // null.
    for (const GameObject* g = go; g; g = g->parent())
        if (auto* p = g->getComponent<UIPanel>()) return p;
    return nullptr;
}

// Starting at the parent keeps a panel from finding itself, which would make the loops up the
// panel chain endless.
UIPanel* UIPanel::parentPanel() const { return find(gameObject()->parent()); }

float UIPanel::finalAlpha() const {
    float a = alpha;
    // Alphas multiply: 0.5 inside a panel of 0.8 gives 0.4, and a parent at 0 hides everything
    // below it.
    for (UIPanel* p = parentPanel(); p; p = p->parentPanel()) a *= p->alpha;
    return a;
}

bool UIPanel::isVisible(Vec3 worldPoint) const {
    if (clipping == UIClipping::None) return true;
    // clipRect is in the panel's own space, so the point is converted first and the test still
    // holds for a moved, scaled or rotated panel.
    Vec3 local = transform().inverseTransformPoint(worldPoint);
    return clipRect.contains(local.xy());
}

bool UIPanel::isVisibleThroughPanels(Vec3 worldPoint) const {
    // A point must lie inside every clipping panel of the chain; being outside one of them is
    // enough to hide it.
    for (const UIPanel* p = this; p; p = p->parentPanel())
        if (!p->isVisible(worldPoint)) return false;
    return true;
}

bool UIPanel::isVisibleThroughPanels(const GameObject* go, Vec3 worldPoint) {
    UIPanel* p = find(go);
    // An object under no panel has nothing to clip it and counts as visible.
    return !p || p->isVisibleThroughPanels(worldPoint);
}

// --- widget

void UIWidget::describe(TypeBuilder<UIWidget>& b) {
    b.field("depth", &UIWidget::depth)
        .field("width", &UIWidget::width)
        .field("height", &UIWidget::height)
        .field("pivot", &UIWidget::pivot)
        .field("color", &UIWidget::color)
        .field("autoResizeBoxCollider", &UIWidget::autoResizeBoxCollider)
        .message("MakePixelPerfect", &UIWidget::MakePixelPerfect);
}

UIWidget::UIWidget() { sortingLayer = "UI"; }

float UIWidget::finalAlpha() const {
    UIPanel* p = panel();
    return color.a * (p ? p->finalAlpha() : 1.0f);
}

// Tests the enabled state and the alpha, not the clipping: a widget cut away entirely by its panel
// still counts as visible here.
bool UIWidget::isWidgetVisible() const { return isActiveAndEnabled() && finalAlpha() > 0.001f; }

int UIWidget::raycastDepth() const {
    UIPanel* p = panel();
    // Each panel depth spans 1000 steps: depth 15 in a panel of depth 2 gives 2015. Widget depths
    // must stay within 0 to 999 to remain in their panel's range, as 1000 in panel 1 ties with 0
    // in panel 2. Depths of outer panels are not added.
    return depth + (p ? p->depth * 1000 : 0);
}

Rect UIWidget::localRect() const {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    // The pivot is the fraction of the size that lies left of and below the origin: width 100 with
    // pivot 0.5 runs from -50 to 50, and with pivot 0 from 0 to 100.
    return {-pivot.x * w, -pivot.y * h, w, h};
}

std::vector<Vec3> UIWidget::worldCorners() const {
    Rect r = localRect();
    const Transform& t = transform();
    // Order in local space: bottom left, top left, top right, bottom right.
    return {t.transformPoint({r.x, r.y, 0}), t.transformPoint({r.x, r.y + r.h, 0}),
            t.transformPoint({r.x + r.w, r.y + r.h, 0}), t.transformPoint({r.x + r.w, r.y, 0})};
}

void UIWidget::ResizeCollider() {
    auto* box = gameObject()->getComponent<BoxCollider>();
    // A missing collider is added. Its center and size are overwritten on each call, so values set
    // by hand do not last while autoResizeBoxCollider is on.
    if (!box) box = gameObject()->addComponent<BoxCollider>();
    Rect r = localRect();
    Vec2 c = r.center();
    box->center = {c.x, c.y, 0};
    box->size = {r.w, r.h, 0};
}

std::optional<Rect> UIWidget::worldBounds() const {
    Rect r = localRect();
    const Transform& t = transform();
    Vec3 c[4] = {t.transformPoint({r.x, r.y, 0}), t.transformPoint({r.x, r.y + r.h, 0}),
                 t.transformPoint({r.x + r.w, r.y + r.h, 0}), t.transformPoint({r.x + r.w, r.y, 0})};
    // Rotation can make any corner the outermost one, so all four are compared. At scale 1, a
    // square of 100 turned by 45 degrees gives a box about 141 wide.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

void UIWidget::onEnable() {
    Renderer::onEnable();
    // Set here as well as in lateUpdate, so the order is already right if the widget is drawn
    // before its first lateUpdate.
    orderInLayer = raycastDepth();
}

void UIWidget::lateUpdate() {
    orderInLayer = raycastDepth();
    if (autoResizeBoxCollider) ResizeCollider();
}

void UIWidget::draw(RenderContext& ctx) {
    if (!isWidgetVisible()) return;
    const Texture* tex = nullptr;
    Rect uv{0, 0, 1, 1}, local = localRect();
    // content() may replace the rectangle, as the label does, and returns false when there is
    // nothing to draw.
    if (!content(tex, uv, local)) return;
    drawQuad(ctx, tex, local, uv, color.withAlpha(finalAlpha()));
}

namespace {
struct ClipVertex {
    Vec3 world;
    Vec2 uv;
    Vec3 local;  // in the panel being clipped to
};

// One Sutherland-Hodgman pass: keeps the part of the polygon where inside(p) >= 0 (a linear
// function of the panel-local point), interpolating world position and texture coordinates.
template <class F> void clipPass(const std::vector<ClipVertex>& in, std::vector<ClipVertex>& out, F inside) {
    // The output must be a different vector from the input, which would be emptied here.
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        float di = inside(in[i].local), dj = inside(in[j].local);
        if (di >= 0) out.push_back(in[i]);
        // The edge crosses the border, so the crossing point is added. With di = 30 and dj = -10,
        // t is 30 / 40 = 0.75 of the way. One value is negative and the other is not, so the
        // divisor cannot be zero.
        if ((di >= 0) != (dj >= 0)) {
            float t = di / (di - dj);
            out.push_back({Vec3::lerp(in[i].world, in[j].world, t), Vec2::lerp(in[i].uv, in[j].uv, t),
                           Vec3::lerp(in[i].local, in[j].local, t)});
        }
    }
}
}  // namespace

void UIWidget::drawQuad(RenderContext& ctx, const Texture* texture, Rect local, Rect uv, Color c) {
    // Kept from call to call: drawing allocates nothing once they have grown.
    static std::vector<ClipVertex> poly, other;
    // These buffers are shared by all widgets, so their contents hold just for the current call.
    static std::vector<Vertex> verts;
    static std::vector<int> idx;
    const Transform& t = transform();
    poly.assign({
        {t.transformPoint({local.x, local.y, 0}), {uv.x, uv.y}, {}},
        {t.transformPoint({local.x, local.y + local.h, 0}), {uv.x, uv.y + uv.h}, {}},
        {t.transformPoint({local.x + local.w, local.y + local.h, 0}), {uv.x + uv.w, uv.y + uv.h}, {}},
        {t.transformPoint({local.x + local.w, local.y, 0}), {uv.x + uv.w, uv.y}, {}},
    });
    // Each panel clips what the inner ones left over, in its own local space, so the local points
    // are computed anew from the world points for each panel.
    for (UIPanel* p = panel(); p && poly.size() >= 3; p = p->parentPanel()) {
        if (p->clipping == UIClipping::None) continue;
        const Rect r = p->clipRect;
        for (auto& v : poly) v.local = p->transform().inverseTransformPoint(v.world);
        // Left, right, bottom, top. The passes swap the two buffers, and an even number of them
        // leaves the result in poly, where the next panel and the drawing code expect it.
        clipPass(poly, other, [&](Vec3 q) { return q.x - r.x; });
        clipPass(other, poly, [&](Vec3 q) { return r.x + r.w - q.x; });
        clipPass(poly, other, [&](Vec3 q) { return q.y - r.y; });
        clipPass(other, poly, [&](Vec3 q) { return r.y + r.h - q.y; });
    }
    if (poly.size() < 3) return;
    if (poly.size() == 4) {
        // Unclipped, or clipped to a rectangle: copied as one.
        Vertex q[4];
        for (int i = 0; i < 4; ++i) q[i] = {poly[i].world.xy(), c, poly[i].uv};
        ctx.drawQuad(texture, q);
        return;
    }
    verts.clear();
    idx.clear();
    for (auto& v : poly) verts.push_back({v.world.xy(), c, v.uv});
    // Cutting a convex shape along straight lines leaves it convex, so a fan from corner 0 covers
    // it: five corners give (0,1,2), (0,2,3) and (0,3,4).
    for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i) {
        idx.push_back(0);
        idx.push_back(i);
        idx.push_back(i + 1);
    }
    ctx.drawTriangles(texture, verts, idx);
}

// --- sprite

void UISprite::describe(TypeBuilder<UISprite>& b) {
    b.field("atlas", &UISprite::atlas).field("spriteName", &UISprite::spriteName);
}

std::shared_ptr<Sprite> UISprite::sprite() const {
    std::string key = atlas + ":" + spriteName;
    if (key != loadedKey_) {
        // The key is stored before loading, so a failed lookup is remembered too and warns once
        // per name rather than at each draw.
        loadedKey_ = key;
        loaded_ = (atlas.empty() || spriteName.empty()) ? nullptr : Sprites::load(key);
        if (!loaded_ && !atlas.empty() && !spriteName.empty())
            Log::warning("UISprite on \"" + gameObject()->name() + "\": atlas \"" + atlas + "\" has no sprite \"" +
                         spriteName + "\"");
    }
    return loaded_;
}

void UISprite::setSprite(const std::string& atlasName, const std::string& name) {
    // Nothing is loaded here; the next call to sprite() notices the changed key.
    atlas = atlasName;
    spriteName = name;
}

void UISprite::MakePixelPerfect() {
    auto s = sprite();
    if (!s || !s->texture()) return;
    // A texture rastered at scale 2 has twice the pixels per unit, so a region 128 pixels wide
    // gives a width of 64. A scale of zero or less is taken as 1.
    float scale = s->texture()->rasterScale() > 0 ? s->texture()->rasterScale() : 1.0f;
    width = static_cast<int>(std::lround(s->region().w / scale));
    height = static_cast<int>(std::lround(s->region().h / scale));
}

bool UISprite::content(const Texture*& texture, Rect& uv, Rect&) {
    auto s = sprite();
    if (!s || !s->texture()) return false;
    const Texture& t = *s->texture();
    float tw = static_cast<float>(std::max(1, t.width())), th = static_cast<float>(std::max(1, t.height()));
    Rect r = s->region();  // y from the top
    // Regions count y from the top but texture coordinates from the bottom. A region at y 0 and 64
    // high in a texture of 256 starts at 1 - 64 / 256 = 0.75 and is 0.25 high.
    uv = {r.x / tw, 1 - (r.y + r.h) / th, r.w / tw, r.h / th};
    texture = &t;
    return true;
}

// --- texture

void UITexture::describe(TypeBuilder<UITexture>& b) {
    b.field("mainTexture", &UITexture::mainTexture).field("uvRect", &UITexture::uvRect);
}

bool UITexture::setTextureFromBytes(const void* data, size_t size, const std::string& source) {
    auto t = Texture::fromBytes(data, size, source);  // logs the bad picture itself
    // On failure the previous texture stays in place.
    if (!t) return false;
    mainTexture = std::move(t);
    return true;
}

void UITexture::MakePixelPerfect() {
    if (!mainTexture) return;
    float scale = mainTexture->rasterScale() > 0 ? mainTexture->rasterScale() : 1.0f;
    // Just the part shown by uvRect counts: 256 pixels with a uvRect width of 0.5 give 128 at
    // scale 1.
    width = static_cast<int>(std::lround(static_cast<float>(mainTexture->width()) * uvRect.w / scale));
    height = static_cast<int>(std::lround(static_cast<float>(mainTexture->height()) * uvRect.h / scale));
}

bool UITexture::content(const Texture*& texture, Rect& uv, Rect&) {
    if (!mainTexture) return false;
    texture = mainTexture.get();
    uv = uvRect;
    return true;
}

// --- label

void UILabel::describe(TypeBuilder<UILabel>& b) {
    b.field("text", &UILabel::text)
        .field("fontSize", &UILabel::fontSize)
        .field("alignment", &UILabel::alignment)
        .field("autoSize", &UILabel::autoSize);
}

Vec2 UILabel::printedSize() const {
    // Empty text, a font size of zero or less, or no font all measure as zero, and
    // MakePixelPerfect then sets both sides to 0.
    if (text.empty() || fontSize <= 0) return {};
    auto f = Font::system(fontSize);
    return f ? f->measure(text) : Vec2{};
}

void UILabel::MakePixelPerfect() {
    Vec2 s = printedSize();
    // Rounded up so the last fraction of a unit still fits: 41.2 becomes 42.
    width = static_cast<int>(std::ceil(s.x));
    height = static_cast<int>(std::ceil(s.y));
}

void UILabel::lateUpdate() {
    UIWidget::lateUpdate();
    if (autoSize) MakePixelPerfect();
}

bool UILabel::content(const Texture*& texture, Rect& uv, Rect& local) {
    if (text.empty() || fontSize <= 0) return false;
    // The picture is made again when the text or font size changes. It is white because the widget
    // color is applied when the quad is drawn, so a color change needs no new picture.
    if (!picture_ || pictureText_ != text || pictureSize_ != fontSize) {
        picture_ = Text::texture(text, fontSize, Color::white());
        pictureText_ = text;
        pictureSize_ = fontSize;
    }
    if (!picture_) return false;
    texture = picture_.get();
    uv = {0, 0, 1, 1};
    Rect r = localRect();
    float tw = static_cast<float>(picture_->width()), th = static_cast<float>(picture_->height());
    float x = r.x;
    if (alignment == UIAlignment::Center)
        x = r.x + (r.w - tw) * 0.5f;
    else if (alignment == UIAlignment::Right)
        x = r.x + r.w - tw;
    // The text keeps the size of its picture instead of being stretched to the widget. With width
    // 200, pivot 0.5 and a picture 80 wide, x is -100 for left, -40 for centered and 20 for right
    // alignment. Vertically it is centered in all cases.
    local = {x, r.y + (r.h - th) * 0.5f, tw, th};
    return true;
}

// --- anchor

void UIAnchor::describe(TypeBuilder<UIAnchor>& b) {
    b.field("uiCamera", &UIAnchor::uiCamera)
        .field("side", &UIAnchor::side)
        .field("relativeOffset", &UIAnchor::relativeOffset)
        .field("pixelOffset", &UIAnchor::pixelOffset)
        .field("runOnlyOnce", &UIAnchor::runOnlyOnce)
        .message("UpdateAnchors", &UIAnchor::UpdateAnchors);
}

void UIAnchor::apply() {
    Camera* cam = uiCamera.get();
    if (!cam) {
        // Without a camera of its own the anchor uses that of the nearest root above it, and
        // searches further up if that root has none.
        for (const GameObject* g = gameObject(); g && !cam; g = g->parent())
            if (auto* r = g->getComponent<UIRoot>()) cam = r->uiCamera();
    }
    if (!cam) cam = Camera::main();
    if (!cam) return;
    // Indexed by the value of side, so the order must match the enumeration: clockwise from the
    // bottom left corner, with the center last.
    static constexpr Vec2 kSides[] = {{0, 0},    {0, 0.5f}, {0, 1},    {0.5f, 1},   {1, 1},
                                      {1, 0.5f}, {1, 0},    {0.5f, 0}, {0.5f, 0.5f}};
    // relativeOffset is a fraction of the view and pixelOffset is in screen pixels. On the left
    // edge of a view 1000 pixels wide that starts at 0, offsets of 0.1 and 20 give x = 120.
    Vec2 v = kSides[static_cast<int>(side)] + relativeOffset;
    Vec3 screen = cam->viewportToScreen({v.x, v.y, 0});
    screen.x += pixelOffset.x;
    screen.y += pixelOffset.y;
    Vec3 world = cam->screenToWorld(screen);
    Vec3 p = transform().position();
    // The anchor moves the object in x and y alone; its own world depth is kept.
    world.z = p.z;
    if (!(world == p)) transform().setPosition(world);
}

// --- adding pop-ups

GameObject* addChild(GameObject* parent, const Template& t) {
    if (!parent) return nullptr;
    GameObject* g = instantiate(t, parent);
    if (!g) return nullptr;
    // Whatever position, rotation and scale the template carried is replaced, so the new object
    // sits at the parent's origin and takes its size from the parent's scale.
    g->transform().setLocalPosition({0, 0, 0});
    g->transform().setLocalRotation(Quat{});
    g->transform().setLocalScale(Vec3::one());
    g->setLayer(parent->layer());
    return g;
}

}  // namespace dt
