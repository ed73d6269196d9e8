// The event camera: the component and its module, the camera list, hit finding, message
// sending and the selection. Touch, mouse, key and controller processing live in
// ui_camera_input.cpp.
#include "engine/ui/ui_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_type.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/gui/gui.h"
#include "engine/physics/physics.h"
#include "engine/render/debug_draw.h"
#include "engine/render/render.h"
#include "engine/render/renderers.h"
#include "engine/ui/widgets.h"

namespace dt {

DT_DEFINE_COMPONENT(UICamera)

namespace {
// Larger than any real depth: it starts the searches for a minimum and, when it comes back
// unchanged, says that nothing enabled was found to rank.
constexpr int64_t kNoDepth = std::numeric_limits<int64_t>::max();
constexpr int kMaxNotifyDepth = 10;

// Real time, so press durations keep counting while the scaled game clock stands still.
float now() { return static_cast<float>(Time::realtimeSinceStartup()); }

// Defaults for the module's input hooks. The constructor installs them as plain functions, and
// since the hooks are public members other code can put its own in their place.
bool defaultKeyDown(KeyCode k) { return Input::keyDown(k); }
bool defaultKeyUp(KeyCode k) { return Input::keyUp(k); }
bool defaultKey(KeyCode k) { return Input::key(k); }
float defaultAxis(std::string_view name) { return Input::axis(name); }
bool defaultOverEngineGui() {
    GuiSystem* gui = GuiSystem::get();
    return gui && gui->wantsMouse();
}
}  // namespace

// ---- the module

UICameraSystem::UICameraSystem(UICameraConfig cfg)
    : config(cfg),
      GetKeyDown(defaultKeyDown),
      GetKeyUp(defaultKeyUp),
      GetKey(defaultKey),
      GetAxis(defaultAxis),
      IsOverEngineGui(defaultOverEngineGui) {}

// Null when no engine exists, which is why the component hooks below test the result before they
// hand over.
UICameraSystem* UICameraSystem::get() {
    return Engine::exists() ? Engine::current().module<UICameraSystem>() : nullptr;
}

UICameraSystem* UICamera::system() { return UICameraSystem::get(); }

// ---- editor fields

void UICamera::describe(TypeBuilder<UICamera>& b) {
    b.field("eventType", &UICamera::eventType)
        .field("eventsGoToColliders", &UICamera::eventsGoToColliders)
        .field("eventReceiverMask", &UICamera::eventReceiverMask)
        .field("debug", &UICamera::debug)
        .field("useMouse", &UICamera::useMouse)
        .field("useTouch", &UICamera::useTouch)
        .field("allowMultiTouch", &UICamera::allowMultiTouch)
        .field("useKeyboard", &UICamera::useKeyboard)
        .field("useController", &UICamera::useController)
        .field("stickyTooltip", &UICamera::stickyTooltip)
        .field("tooltipDelay", &UICamera::tooltipDelay)
        .field("longPressTooltip", &UICamera::longPressTooltip)
        .field("mouseDragThreshold", &UICamera::mouseDragThreshold)
        .field("mouseClickThreshold", &UICamera::mouseClickThreshold)
        .field("touchDragThreshold", &UICamera::touchDragThreshold)
        .field("touchClickThreshold", &UICamera::touchClickThreshold)
        .field("rangeDistance", &UICamera::rangeDistance)
        .field("scrollAxisName", &UICamera::scrollAxisName)
        .field("verticalAxisName", &UICamera::verticalAxisName)
        .field("horizontalAxisName", &UICamera::horizontalAxisName)
        .field("submitKey0", &UICamera::submitKey0)
        .field("submitKey1", &UICamera::submitKey1)
        .field("cancelKey0", &UICamera::cancelKey0)
        .field("cancelKey1", &UICamera::cancelKey1);
}

// ---- small pieces

float UICamera::PointerState::TimeSincePress() const { return now() - pressTime; }

// The plane is the set of points whose dot product with the normal, plus distance, is 0. With
// normal (0, 0, 1), distance 0 and a ray from z -10 along +z, denom is 1 and num is 10, so enter
// is 10.
bool UICamera::Plane::raycast(const Ray& ray, float& enter) const {
    float denom = Vec3::dot(ray.direction, normal);
    float num = -Vec3::dot(ray.origin, normal) - distance;
    // A ray parallel to the plane, or one with no direction, would divide by nearly zero.
    if (std::fabs(denom) < 1e-6f) {
        enter = 0;
        return false;
    }
    enter = num / denom;
    // A plane behind the origin, or passing through it, counts as a miss although enter has been
    // written.
    return enter > 0;
}

// Looks the Camera up again once the remembered one is gone. Null when the object has none, and
// callers have to check for that.
Camera* UICamera::CachedCamera() const {
    if (Camera* c = cachedCamera_.get()) return c;
    Camera* c = getComponent<Camera>();
    cachedCamera_ = c;
    return c;
}

bool UICamera::IsEventHandler() const {
    UICameraSystem* s = system();
    return s && s->GetEventHandler() == this;
}

// ---- life cycle: the component's hooks hand over to its engine's module

void UICamera::awake() {
    if (UICameraSystem* s = system())
        s->awake(*this);
    else
        Log::error("UICamera on \"" + gameObject()->name() +
                   "\": the engine has no UICameraSystem; no events are sent");
}

void UICamera::onEnable() {
    if (UICameraSystem* s = system()) s->onEnable(*this);
}

void UICamera::onDisable() {
    if (UICameraSystem* s = system()) s->onDisable(*this);
}

void UICamera::start() {
    if (UICameraSystem* s = system()) s->start(*this);
}

void UICamera::update() {
    if (UICameraSystem* s = system()) s->updateCamera(*this);
}

void UICamera::lateUpdate() {
    if (UICameraSystem* s = system()) s->lateUpdate(*this);
}

// Takes back the drawing source that start() added for the hit-finding debug; without debug there
// is none to remove.
void UICamera::onDestroy() {
    if (debugSource_) DebugDraw::removeSource(*debugSource_);
    debugSource_.reset();
}

void UICameraSystem::awake(UICamera& cam) {
    // Recorded now so that lateUpdate reports a resize only when the size differs from the one
    // seen here.
    screenWidth = Screen::width();
    screenHeight = Screen::height();
    // The module's configuration overrides the input switches stored on the component.
    if (config.touchOnly) {
        cam.useMouse = false;
        cam.useTouch = true;
        cam.useKeyboard = false;
        cam.useController = false;
    }
    Vec2 mouse = Input::mousePosition();
    // All mouse pointers start at the real position, so none begins with a jump from its default
    // one.
    for (PointerState& m : mouseStates) m.position = mouse;
    lastTouchPosition = mouse;
}

// Keeps the list in descending camera depth, the order in which Raycast, GetEventHandler and
// FindCameraForLayer search it. The depths are compared here, when a camera is enabled, and not at
// each search.
void UICameraSystem::onEnable(UICamera& cam) {
    UICamera* self = &cam;
    // Removing the camera first prevents a second entry when it is enabled again, and drops the
    // handles of destroyed cameras along the way.
    std::erase_if(list, [self](const Weak<UICamera>& w) { return !w.get() || w.get() == self; });
    list.push_back(self);
    // Stable, so cameras of equal depth stay in the order they were enabled: depths 1, 5, 1 become
    // 5, 1, 1 with the older 1 first. A UICamera without a Camera sorts last through its depth of
    // minus infinity.
    std::stable_sort(list.begin(), list.end(), [](const Weak<UICamera>& a, const Weak<UICamera>& b) {
        Camera* ca = a.get() ? a->CachedCamera() : nullptr;
        Camera* cb = b.get() ? b->CachedCamera() : nullptr;
        float da = ca ? ca->depth : -std::numeric_limits<float>::infinity();
        float db = cb ? cb->depth : -std::numeric_limits<float>::infinity();
        return da > db;
    });
}

void UICameraSystem::onDisable(UICamera& cam) {
    UICamera* self = &cam;
    std::erase_if(list, [self](const Weak<UICamera>& w) { return !w.get() || w.get() == self; });
}

// Events over empty space go to the nearest UI root on or above the camera, else to the
// camera's parent, else to the camera's own object.
void UICameraSystem::findFallThrough(UICamera& cam) {
    // An object already in place is kept while it lives, so with several cameras the first to
    // start decides, and one set beforehand by other code stays.
    if (fallThrough.alive()) return;
    GameObject* go = cam.gameObject();
    if (UIRoot* root = go->getComponentInParent<UIRoot>())
        fallThrough = root->gameObject();
    else if (go->parent())
        fallThrough = go->parent();
    else
        fallThrough = go;
}

void UICameraSystem::start(UICamera& cam) {
    // Our cameras are always orthographic and send no pointer events of their own: only the
    // fall-through object and the hit-finding debug are left to set up here.
    findFallThrough(cam);
    if (cam.debug && cam.IsEventHandler()) {
        DebugDraw::setEnabled(true);
        // The source outlives this call, so it holds a weak handle and checks at each drawing that
        // the camera exists, still wants debug and is still the event handler.
        Weak<UICamera> self(&cam);
        cam.debugSource_ = DebugDraw::addSource([self] {
            UICamera* c = self.get();
            UICameraSystem* s = UICameraSystem::get();
            if (c && s && c->debug && c->IsEventHandler()) s->drawHitDebug(*c);
        });
    }
}

// The hit-finding debug: a cross on the last world position the hit finding found (magenta)
// and a circle on the object it found (yellow), sized to the handler's view.
void UICameraSystem::drawHitDebug(const UICamera& uc) const {
    const Camera* cam = uc.CachedCamera();
    // The marks scale with the view: an orthographicSize of 5 gives a radius of 0.2, which is also
    // the size used without a camera.
    const float r = 0.04f * (cam ? cam->orthographicSize : 5.0f);
    const Vec2 p{lastWorldPosition.x, lastWorldPosition.y};
    const Color hit{1, 0.2f, 0.8f, 1};
    DebugDraw::line(p - Vec2{r, r}, p + Vec2{r, r}, hit);
    DebugDraw::line(p - Vec2{r, -r}, p + Vec2{r, -r}, hit);
    if (const GameObject* h = hoveredObject.get()) {
        const Vec3 at = h->transform().position();
        DebugDraw::circle({at.x, at.y}, r, Color{1, 0.9f, 0.1f, 1});
    }
}

void UICameraSystem::lateUpdate(UICamera& cam) {
    // Only the event handler watches the size, so one resize sends one broadcast however many
    // cameras are enabled.
    if (GetEventHandler() != &cam) return;
    int w = Screen::width(), h = Screen::height();
    if (w == screenWidth && h == screenHeight) return;
    // Stored before the broadcast, so anything it calls already sees the new size in the module.
    screenWidth = w;
    screenHeight = h;
    UIRoot::Broadcast("UpdateAnchors");
    if (onScreenResize) onScreenResize();
}

// ---- queries

UICamera* UICameraSystem::GetEventHandler() const {
    // The list runs from the highest depth down, so the first active entry is the topmost camera.
    for (auto& w : list)
        if (UICamera* c = w.get(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

Camera* UICameraSystem::EventHandlerCamera() const {
    UICamera* h = GetEventHandler();
    return h ? h->CachedCamera() : nullptr;
}

UICamera* UICameraSystem::FindCameraForLayer(int layer) const {
    // The topmost camera that draws the layer wins; null when none does.
    for (auto& w : list) {
        UICamera* c = w.get();
        Camera* cam = c ? c->CachedCamera() : nullptr;
        if (cam && cam->seesLayer(layer)) return c;
    }
    return nullptr;
}

Ray UICameraSystem::CurrentRay() const {
    Camera* cam = currentCamera.get();
    // Outside of an event there is no pointer to aim with. The ray returned then has no direction,
    // and Plane::raycast answers false for it.
    if (!cam || !currentTouch) return Ray{{0, 0, 0}, {0, 0, 0}};
    return cam->screenPointToRay({currentTouch->position.x, currentTouch->position.y, 0});
}

GameObject* UICameraSystem::SelectedObject() const { return selection.get(); }

// What counts as highlighted follows the input in use: the object under the mouse, or the selected
// one for a controller. A finger does not hover, so touch highlights nothing.
bool UICameraSystem::IsHighlighted(const GameObject* go) const {
    if (!go) return false;
    switch (currentScheme) {
        case InputScheme::Mouse: return hoveredObject.get() == go;
        case InputScheme::Controller: return selection.get() == go;
        case InputScheme::Touch: return false;
    }
    return false;
}

bool UICameraSystem::IsPressed(const GameObject* go) const {
    if (!go) return false;
    for (auto& m : mouseStates)
        if (m.pressedObject.get() == go) return true;
    for (auto& t : activeTouches)
        if (t->pressedObject.get() == go) return true;
    return controller.pressedObject.get() == go;
}

// Counts pointers and not objects: two fingers holding the same button count as 2.
int UICameraSystem::PressedPointerCount() const {
    int n = 0;
    for (auto& m : mouseStates)
        if (m.pressedObject.get()) ++n;
    for (auto& t : activeTouches)
        if (t->pressedObject.get()) ++n;
    if (controller.pressedObject.get()) ++n;
    return n;
}

// activeTouches and activeTouchIds run in parallel, so index i means the same touch in both and
// they must be changed together. An unknown id gets a new record stamped with the current time.
// The shared pointer lets a caller keep using a record after RemoveTouch has taken it off the
// list.
std::shared_ptr<UICamera::PointerState> UICameraSystem::touchRecord(int id) {
    for (size_t i = 0; i < activeTouchIds.size(); ++i)
        if (activeTouchIds[i] == id) return activeTouches[i];
    auto rec = std::make_shared<PointerState>();
    rec->pressTime = now();
    activeTouches.push_back(rec);
    activeTouchIds.push_back(id);
    return rec;
}

UICamera::PointerState* UICameraSystem::GetTouch(int id) {
    // Negative ids name the mouse buttons: -1, -2 and -3 map to states 0, 1 and 2. Anything lower
    // gives null, including the -100 that SetSelectedObject uses for the controller. An id of 0 or
    // more creates the touch when it is not known yet.
    if (id < 0) return id >= -3 ? &mouseStates[static_cast<size_t>(-1 - id)] : nullptr;
    return touchRecord(id).get();
}

void UICameraSystem::RemoveTouch(int id) {
    for (size_t i = 0; i < activeTouchIds.size(); ++i)
        if (activeTouchIds[i] == id) {
            activeTouchIds.erase(activeTouchIds.begin() + static_cast<std::ptrdiff_t>(i));
            activeTouches.erase(activeTouches.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// ---- messages

// Nothing is sent past kMaxNotifyDepth nested deliveries, nor to a missing or inactive object.
// The generic listener gets a copy of every message sent to another object.
void UICameraSystem::Notify(GameObject* go, const std::string& message, const MessageArg& arg) {
    // The depth is compared before it is raised, so deliveries at depths 0 to 10 go through and
    // the twelfth nested one is dropped.
    if (notifyDepth > kMaxNotifyDepth || !go || !go->activeInHierarchy()) return;
    // The receiver's handlers may destroy it, so the comparison below goes through a weak handle
    // rather than the raw pointer.
    Weak<GameObject> target = go;
    ++notifyDepth;
    go->sendMessage(message, arg);
    // Read after the delivery, because a handler may have replaced or destroyed the generic
    // listener.
    GameObject* listener = genericListener.get();
    if (listener && listener != target.get()) listener->sendMessage(message, arg);
    --notifyDepth;
}

// For messages whose argument is an object: the listener's copy carries the object only while
// it is still alive after the receiver's handlers ran.
void UICameraSystem::notifyObject(GameObject* go, const std::string& message, GameObject* argObject) {
    if (notifyDepth > kMaxNotifyDepth || !go || !go->activeInHierarchy()) return;
    Weak<GameObject> target = go;
    Weak<GameObject> arg = argObject;
    ++notifyDepth;
    go->sendMessage(message, MessageArg(argObject));
    GameObject* listener = genericListener.get();
    if (listener && target.get() != listener) listener->sendMessage(message, MessageArg(arg.get()));
    --notifyDepth;
}

// ---- hit finding

// A widget passes when it is drawn and its hit test (if any) accepts the point; an object
// without a widget fails only under a fully transparent widget or panel.
bool UICameraSystem::candidate(const GameObject* go, Vec3 point) {
    if (auto* w = go->getComponent<UIWidget>()) return w->isWidgetVisible() && (!w->hitCheck || w->hitCheck(point));
    // The nearest widget or panel on the way up decides alone; the search ends there whether it
    // accepts or refuses.
    for (const GameObject* g = go; g; g = g->parent()) {
        if (auto* w = g->getComponent<UIWidget>()) return w->finalAlpha() >= 0.001f;
        if (auto* p = g->getComponent<UIPanel>()) return p->finalAlpha() >= 0.001f;
    }
    return true;
}

// The object's own widget gives the depth when it has one. Otherwise the lowest enabled widget
// below it counts, so children at 7 and 12 rank the object at 7. With no enabled widget the result
// is kNoDepth, and castThrough leaves the object out of the ranking.
int64_t UICameraSystem::UIRaycastDepth(const GameObject* go) {
    if (auto* w = go->getComponent<UIWidget>()) return w->raycastDepth();
    int64_t best = kNoDepth;
    go->visit(false, [&](const GameObject& g) {
        for (auto& c : g.components())
            if (auto* w = dynamic_cast<UIWidget*>(c.get()); w && w->enabled())
                best = std::min<int64_t>(best, w->raycastDepth());
        return true;
    });
    return best;
}

// Sprites rank by the draw position of their sorting layer, then their order in it, so that the
// sprite drawn on top is the one hit. 64-bit, so no order can wrap into another layer's range.
int64_t UICameraSystem::SpriteRaycastDepth(const GameObject* go) {
    auto depthOf = [this](const SpriteRenderer* r) {
        // Such an order reaches into the next layer's range. Said once per renderer, not at
        // every hit finding; the depth is used all the same.
        if (r->orderInLayer >= 10000 && warnedOrders_.insert(r->instanceId()).second)
            Log::warning("UICamera: sprites used with the event system need a sorting order below 9999 (" +
                         r->gameObject()->name() + ", order " + std::to_string(r->orderInLayer) + ")");
        // Each layer spans 10000 orders: layer 2 with order 15 gives 20015, which beats layer 1
        // with order 9999 at 19999.
        return static_cast<int64_t>(r->sortingLayerOrder()) * 10000 + r->orderInLayer;
    };
    if (auto* r = go->getComponent<SpriteRenderer>()) return depthOf(r);
    bool any = false;
    int64_t best = kNoDepth;
    go->visit(false, [&](const GameObject& g) {
        for (auto& c : g.components())
            if (auto* r = dynamic_cast<SpriteRenderer*>(c.get())) {
                // Set for disabled renderers too. An object whose renderers are all disabled
                // yields kNoDepth and is left out of the ranking, while one without any renderer
                // ranks at 0.
                any = true;
                if (r->enabled()) best = std::min(best, depthOf(r));
            }
        return true;
    });
    return any ? best : 0;
}

namespace {
// The first object with a 2D body met walking up from go, stopping at a UI panel; go itself
// when none is met first. (The engine's only rigid bodies are the 2D ones, so the 3D boxes
// report the body above them the same way.)
GameObject* bodyObjectAbove(GameObject* go) {
    for (GameObject* g = go; g; g = g->parent()) {
        // Tested before the body, so a body on the panel's own object is not taken either.
        if (g->getComponent<UIPanel>()) break;
        if (g->getComponent<Rigidbody2D>()) return g;
    }
    return go;
}

// Deepest first, ties in hit order: an insertion sort, stable without the buffer stable_sort
// allocates (hit lists are short).
void sortByDepthDescending(std::vector<UICamera::HitEntry>& v) {
    // The strict comparison keeps equal depths in place: 3, 5a, 5b becomes 5a, 5b, 3.
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t k = i; k > 0 && v[k].depth > v[k - 1].depth; --k) std::swap(v[k], v[k - 1]);
}
}  // namespace

// Looks for the object under a screen position through one camera, in the way its eventType
// selects. A hit sets hoveredObject and lastWorldPosition; a miss leaves hoveredObject as it was.
// The hit vectors are members reused from call to call, so hitList has to be empty on entry, and
// each exit after filling it clears it again.
bool UICameraSystem::castThrough(UICamera& uc, Camera& cam, Vec2 pos) {
    Ray ray = cam.screenPointToRay({pos.x, pos.y, 0});
    // A layer takes part only when the camera draws it and the event camera also listens to it.
    uint32_t mask = cam.cullingMask & uc.eventReceiverMask;
    // A range of zero or less means the whole depth between the clip planes.
    float dist = uc.rangeDistance > 0 ? uc.rangeDistance : cam.farClip - cam.nearClip;

    switch (uc.eventType) {
        case RaycastMode::World_3D: {
            RaycastHit hit;
            if (!BoxCollider::raycastFirst(ray, hit, dist, mask)) {
                lastHit = {};
                return false;
            }
            lastHit = {hit.collider, hit.distance, hit.point};
            lastWorldPosition = hit.point;
            GameObject* go = hit.collider->gameObject();
            // Events go either to the object with the collider or to the one carrying the body
            // above it, so that the parts of a compound body answer as one.
            hoveredObject = uc.eventsGoToColliders ? go : bodyObjectAbove(go);
            return true;
        }
        case RaycastMode::UI_3D: {
            std::vector<RaycastHit>& hits = hits3d_;
            BoxCollider::raycastAll(ray, dist, mask, hits);
            // Several hits are ranked by what is drawn on top, not by distance along the ray.
            if (hits.size() > 1) {
                for (const RaycastHit& h : hits) {
                    GameObject* go = h.collider->gameObject();
                    if (!candidate(go, h.point)) continue;
                    int64_t depth = UIRaycastDepth(go);
                    if (depth != kNoDepth) hitList.push_back({depth, {h.collider, h.distance, h.point}, h.point, go});
                }
                sortByDepthDescending(hitList);
                // The clipping test runs after the sort, so it stops at the first object that
                // shows. One clipped away by its panel lets the next one below receive the event.
                for (const HitEntry& e : hitList) {
                    // Null when the object has been destroyed since it was listed, which a
                    // widget's hit test could cause.
                    GameObject* go = e.target.get();
                    if (go && UIPanel::isVisibleThroughPanels(go, e.point)) {
                        // The entry has to be read out completely before the list is cleared,
                        // because e refers into it.
                        lastHit = e.hit;
                        hoveredObject = go;
                        lastWorldPosition = e.point;
                        hitList.clear();
                        return true;
                    }
                }
                hitList.clear();
                return false;
            }
            // A single hit needs no ranking, so its depth is not computed; the widget and clipping
            // tests still apply.
            if (hits.size() == 1) {
                const RaycastHit& h = hits[0];
                GameObject* go = h.collider->gameObject();
                if (!candidate(go, h.point) || !UIPanel::isVisibleThroughPanels(go, h.point)) return false;
                lastHit = {h.collider, h.distance, h.point};
                lastWorldPosition = h.point;
                hoveredObject = go;
                return true;
            }
            return false;
        }
        case RaycastMode::World_2D: {
            float enter = 0;
            // The 2D modes have no depth to cast along. The ray is cut with groundPlane to get a
            // world point, and the colliders are tested at its x and y.
            if (!groundPlane.raycast(ray, enter)) return false;
            Vec3 point = ray.at(enter);
            Collider2D* c = Physics2D::overlapPoint(point.xy(), mask);
            if (!c) return false;
            // Written only once a collider is found, unlike the UI and sprite modes below, which
            // store the point before they search.
            lastWorldPosition = point;
            GameObject* go = c->gameObject();
            hoveredObject = uc.eventsGoToColliders ? go : bodyObjectAbove(go);
            return true;
        }
        case RaycastMode::UI_2D:
        case RaycastMode::Sprite_2D: {
            float enter = 0;
            if (!groundPlane.raycast(ray, enter)) return false;
            // The tests below read the point from this member, so it follows the pointer even when
            // nothing is hit.
            lastWorldPosition = ray.at(enter);
            std::vector<Collider2D*>& hits = hits2d_;
            Physics2D::overlapPointAll(lastWorldPosition.xy(), mask, hits);
            if (hits.size() > 1) {
                // The two modes share everything but the rank: sprites by sorting layer and order,
                // UI objects by widget depth.
                bool sprites = uc.eventType == RaycastMode::Sprite_2D;
                for (Collider2D* c : hits) {
                    GameObject* go = c->gameObject();
                    if (!candidate(go, lastWorldPosition)) continue;
                    int64_t depth = sprites ? SpriteRaycastDepth(go) : UIRaycastDepth(go);
                    if (depth != kNoDepth) hitList.push_back({depth, {}, lastWorldPosition, go});
                }
                sortByDepthDescending(hitList);
                for (const HitEntry& e : hitList) {
                    GameObject* go = e.target.get();
                    if (go && UIPanel::isVisibleThroughPanels(go, e.point)) {
                        hoveredObject = go;
                        hitList.clear();
                        return true;
                    }
                }
                hitList.clear();
                return false;
            }
            if (hits.size() == 1) {
                GameObject* go = hits[0]->gameObject();
                if (!candidate(go, lastWorldPosition) || !UIPanel::isVisibleThroughPanels(go, lastWorldPosition))
                    return false;
                hoveredObject = go;
                return true;
            }
            return false;
        }
    }
    return false;
}

// Tries the cameras from the top down and stops at the first hit. currentCamera is left at the
// last camera tried, even when the pointer was outside its view or nothing was found.
bool UICameraSystem::Raycast(Vec3 screenPos) {
    Vec2 pos = screenPos.xy();
    // By index, without a copy: a widget's hit test is outside code and may enable or disable
    // a camera, which changes the list.
    for (size_t i = 0; i < list.size(); ++i) {
        UICamera* uc = list[i].get();
        if (!uc || !uc->isActiveAndEnabled()) continue;
        Camera* cam = uc->CachedCamera();
        if (!cam) continue;
        currentCamera = cam;
        Vec3 vp = cam->screenToViewport({pos.x, pos.y, 0});
        // NaN needs its own test, since it compares false with both limits and would otherwise
        // pass as inside the view.
        if (std::isnan(vp.x) || std::isnan(vp.y) || vp.x < 0 || vp.x > 1 || vp.y < 0 || vp.y > 1) continue;
        // The engine's own GUI under the pointer ends the whole search and not just this camera's
        // turn. The 3D modes do not ask, and an empty hook counts as not over it.
        if ((uc->eventType == RaycastMode::UI_2D || uc->eventType == RaycastMode::Sprite_2D) && IsOverEngineGui &&
            IsOverEngineGui())
            return false;
        if (castThrough(*uc, *cam, pos)) return true;
    }
    return false;
}

// ---- selection and tooltips

namespace {
bool hasTextInput(const GameObject* go) {
    // The toolkit's text input widget, when one is registered.
    const ComponentType* input = ComponentRegistry::find("UIInput");
    return input && go->getComponent(*input);
}
}  // namespace

// Tells the old object it is deselected, switches, then tells the new one. During the first notice
// SelectedObject still returns the old object, and during the second it returns the new one.
// Selecting the current object again sends nothing.
void UICameraSystem::SetSelectedObject(GameObject* go) {
    if (selection.get() == go) return;
    // The deselect handlers may destroy the new object, so it is held weakly and fetched again
    // before each later use.
    Weak<GameObject> target = go;
    // A call from outside any pointer event borrows the controller as the current touch, so
    // handlers find a pointer in place. The borrowed state is taken back at the end, except that
    // currentScheme stays on Controller.
    bool reset = currentTouch == nullptr;
    if (reset) {
        currentTouchID = -100;
        currentTouch = &controller;
        currentScheme = InputScheme::Controller;
    }
    inputHasFocus = false;
    if (onSelect) onSelect(SelectedObject(), false);
    Notify(selection.get(), "OnSelect", false);
    selection = target;
    if (GameObject* sel = target.get()) {
        if (reset) {
            // No event has chosen a camera in this case, so the handlers get the one that draws
            // the object's layer.
            if (UICamera* cam = FindCameraForLayer(sel->layer())) {
                current = cam;
                currentCamera = cam->CachedCamera();
            }
        }
        // Worked out before onSelect runs, since that callback may destroy the object; the message
        // after it goes through the weak handle for the same reason.
        inputHasFocus = sel->activeInHierarchy() && hasTextInput(sel);
        if (onSelect) onSelect(sel, true);
        Notify(target.get(), "OnSelect", true);
    }
    if (reset) {
        current.reset();
        currentCamera.reset();
        currentTouch = nullptr;
        currentTouchID = -100;
    }
}

// Showing keeps the tooltip object, so that the later call with false still reaches it; hiding
// notifies it first and forgets it afterwards. With no object the callback still runs, with null,
// while Notify sends nothing.
void UICameraSystem::ShowTooltip(bool show) {
    tooltipTime_ = 0;
    if (onTooltip) onTooltip(tooltipObject_.get(), show);
    Notify(tooltipObject_.get(), "OnTooltip", show);
    if (!show) tooltipObject_.reset();
}

}  // namespace dt
