// UICamera: the event camera. It sits on each camera whose picture the child can touch and
// turns touches, the mouse, keys and a game controller into messages by method name to the
// object under the pointer ("OnPress", "OnClick", "OnDragStart", "OnDrag", "OnDragEnd", ...).
//
// All event cameras of an engine share one state, owned by the engine's UICameraSystem module:
// the list of event cameras (highest camera depth first), the pointer records and the event
// context (currentTouch, currentTouchID, currentCamera, hoveredObject, ...) that a receiver may
// read only while it handles a message. A fresh engine has a fresh state. The first enabled
// event camera of the list is the event handler: it alone processes input, once per frame, and
// its hit finding asks every event camera in turn, front to back. An event camera in an engine
// without the module logs one error when it wakes and routes nothing.
//
// Every object the shared state refers to is held by a weak handle, so a destroyed object
// simply reads as missing. currentTouch is a plain pointer into the records and is valid only
// while a message is being delivered. Positions are screen pixels (origin bottom-left, y up),
// times are real-time seconds (the engine's unscaled real-time clock). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/box_collider.h"

namespace dt {

class Collider2D;
class UICameraSystem;

// A listener slot of the event cameras bound to an owner: once the owner is destroyed the
// listener is skipped and dropped. A null owner binds it to nothing (it lives until replaced).
template <class... Args> class UICameraCallback {
public:
    using Fn = std::function<void(Args...)>;
    void set(const Object* owner, Fn fn) {
        owner_ = const_cast<Object*>(owner);
        bound_ = owner != nullptr;
        fn_ = std::move(fn);
    }
    void clear() {
        fn_ = nullptr;
        owner_.reset();
        bound_ = false;
    }
    // Set, and its owner (if any) still alive.
    explicit operator bool() const { return fn_ && (!bound_ || owner_.get()); }
    void operator()(Args... args) {
        if (!*this) {
            if (fn_) clear();
            return;
        }
        Fn keep = fn_;  // the listener may replace itself while it runs
        keep(args...);
    }

private:
    Fn fn_;
    Weak<Object> owner_;
    bool bound_ = false;
};

class UICamera : public Component {
    DT_COMPONENT(UICamera, Component)
public:
    static void describe(TypeBuilder<UICamera>& b);

    enum class RaycastMode { World_3D = 0, UI_3D = 1, World_2D = 2, UI_2D = 3, Sprite_2D = 4 };
    enum class InputScheme { Mouse = 0, Touch = 1, Controller = 2 };
    // None: the release is not a click. Always: a release over the pressed object is a click,
    // however far it was dragged. BasedOnDelta: a drag beyond the click threshold cancels it.
    enum class ClickMode { None = 0, Always = 1, BasedOnDelta = 2 };

    // The record of one touch, one mouse button or the controller.
    class PointerState {
    public:
        Vec2 position;    // pixels
        Vec2 frameDelta;  // movement since the previous processing; zero on the press
        Vec2 totalDelta;  // movement since the press
        Weak<Camera> pressCamera;
        Weak<GameObject> lastObject;
        Weak<GameObject> currentObject;
        Weak<GameObject> pressedObject;
        Weak<GameObject> draggedObject;
        float pressTime = 0;  // real time of the press (of creation for a new touch record)
        // Real time of the last click, for double clicks; a new record has never clicked.
        float clickTime = -std::numeric_limits<float>::infinity();
        ClickMode clickNotification = ClickMode::Always;
        bool firstSighting = true;  // the first processing of a new record counts as a press
        bool pressActive = false;
        bool dragActive = false;

        float TimeSincePress() const;

    private:
        friend class UICameraSystem;
        // Frames whose press / release this record has already processed, so that a second
        // processing in the same frame (UICameraSystem::ProcessInputNow) does not repeat them.
        uint64_t pressFrame_ = ~0ull;
        uint64_t releaseFrame_ = ~0ull;
    };

    // The result of a ray hit against a box collider, kept past the call.
    struct Hit {
        Weak<BoxCollider> collider;  // empty: no hit
        float distance = 0;
        Vec3 point;
    };

    // One candidate of the sorted hit list. Depths are 64-bit: sprite sorting depths are draw
    // order x 10000 + order in layer, which must not wrap.
    struct HitEntry {
        int64_t depth = 0;
        Hit hit;  // empty in the 2D modes
        Vec3 point;
        Weak<GameObject> target;
    };

    // What a custom touch source returns.
    struct TouchRecord {
        int id = 0;
        TouchPhase phase = TouchPhase::Began;
        Vec2 position;
        int tapCount = 1;
    };

    // A plane n . p + d = 0.
    struct Plane {
        Vec3 normal{0, 0, -1};
        float distance = 0;
        // Distance along the ray to the plane; false when the ray is parallel to it or points away.
        bool raycast(const Ray& ray, float& enter) const;
    };

    // ---- Settings (editor fields; the defaults are those of a new component) ----
    RaycastMode eventType = RaycastMode::UI_3D;
    // World_3D / World_2D: report the collider's own object, not the object of the body above it.
    bool eventsGoToColliders = false;
    uint32_t eventReceiverMask = 0xFFFFFFFFu;  // combined with the camera's culling mask
    // The event handler (at its first frame) switches the engine's debug drawing on and marks
    // the last hit point and the object found there on every render.
    bool debug = false;
    // On a touch-only device (UICameraConfig::touchOnly) the camera's awake turns off the mouse,
    // the keyboard and the controller and turns touches on, whatever the scene file says.
    bool useMouse = true;
    bool useTouch = true;
    bool allowMultiTouch = true;  // false: only the first touch, always as touch id 1
    bool useKeyboard = true;
    bool useController = true;
    bool stickyTooltip = true;
    float tooltipDelay = 1.0f;  // seconds; also the hold time of a long press
    bool longPressTooltip = false;
    float mouseDragThreshold = 4;    // pixels
    float mouseClickThreshold = 10;  // pixels
    float touchDragThreshold = 40;   // pixels
    float touchClickThreshold = 40;  // pixels
    float rangeDistance = -1;        // <= 0: the camera's far clip minus near clip
    std::string scrollAxisName = "Mouse ScrollWheel";
    std::string verticalAxisName = "Vertical";
    std::string horizontalAxisName = "Horizontal";
    KeyCode submitKey0 = KeyCode::Return;
    KeyCode submitKey1 = KeyCode::JoystickButton0;
    KeyCode cancelKey0 = KeyCode::Escape;
    KeyCode cancelKey1 = KeyCode::JoystickButton1;

    // ---- Per camera ----
    // Whether this camera is its engine's event handler.
    bool IsEventHandler() const;
    Camera* CachedCamera() const;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    friend class UICameraSystem;
    // The module of the running engine; nullptr when it has none.
    static UICameraSystem* system();
    std::optional<int> debugSource_;
    mutable Weak<Camera> cachedCamera_;
};

// What the event cameras need of the device they run on.
struct UICameraConfig {
    // A phone or tablet: every event camera takes touches only (see UICamera::useMouse).
    bool touchOnly = false;
};

// The event cameras' shared state and the operations on it: one per engine, added by the host
// with the other modules before any scene loads (a fresh engine starts from a fresh state). Its
// frame work runs in the event handler's update and lateUpdate, so it has no frame hooks of its
// own. Every object it keeps past a call is held by a weak handle.
class UICameraSystem : public EngineModule {
public:
    explicit UICameraSystem(UICameraConfig cfg = {});
    UICameraSystem(const UICameraSystem&) = delete;
    UICameraSystem& operator=(const UICameraSystem&) = delete;

    // The module of the running engine, or nullptr when there is none.
    static UICameraSystem* get();

    using RaycastMode = UICamera::RaycastMode;
    using InputScheme = UICamera::InputScheme;
    using ClickMode = UICamera::ClickMode;
    using PointerState = UICamera::PointerState;
    using Hit = UICamera::Hit;
    using HitEntry = UICamera::HitEntry;
    using TouchRecord = UICamera::TouchRecord;
    using Plane = UICamera::Plane;

    // Read by each event camera as it wakes.
    UICameraConfig config;

    // ---- Shared state ----
    std::vector<Weak<UICamera>> list;  // enabled event cameras, highest depth first
    Weak<UICamera> current;            // processing input now; none between frames
    Weak<Camera> currentCamera;
    InputScheme currentScheme = InputScheme::Controller;
    int currentTouchID = -100;  // touch id, -1..-3 mouse buttons, -100 controller / between events
    KeyCode currentKey = KeyCode::None;
    PointerState* currentTouch = nullptr;  // valid only while a message is delivered
    bool inputHasFocus = false;
    Weak<GameObject> fallThrough;
    Weak<GameObject> hoveredObject;
    bool isDragging = false;
    Vec2 lastTouchPosition;
    Vec3 lastWorldPosition;
    Hit lastHit;
    bool showTooltips = true;
    PointerState controller;
    std::vector<std::shared_ptr<PointerState>> activeTouches;  // parallel to activeTouchIds
    std::vector<int> activeTouchIds;
    std::array<PointerState, 3> mouseStates;  // left, right, middle
    Weak<GameObject> mouseHover;
    Weak<GameObject> selection;
    Weak<GameObject> genericListener;  // receives a copy of every message
    float nextAxisTime = 0;
    int screenWidth = 0, screenHeight = 0;
    int notifyDepth = 0;
    bool touchesSeen = true;
    Plane groundPlane;
    std::vector<HitEntry> hitList;

    // Replaceable queries (default: the engine's input).
    std::function<bool(KeyCode)> GetKeyDown, GetKeyUp, GetKey;
    std::function<float(std::string_view)> GetAxis;
    // Custom touch source: both set replace the engine's touches.
    std::function<int()> GetInputTouchCount;
    std::function<TouchRecord(int)> GetInputTouch;
    // Whether the pointer is over an element of the engine's own immediate-mode GUI (the
    // developer console); the 2D modes then find nothing. Default: the GUI pass wants the mouse.
    std::function<bool()> IsOverEngineGui;

    // Optional listeners, each called right before its message.
    UICameraCallback<> onCustomInput;
    UICameraCallback<> onScreenResize;
    UICameraCallback<GameObject*> onClick, onDoubleClick, onDragStart, onDragEnd, onLongPress;
    UICameraCallback<GameObject*, bool> onHover, onPress, onSelect, onTooltip;
    UICameraCallback<GameObject*, float> onScroll;
    UICameraCallback<GameObject*, Vec2> onDrag;
    UICameraCallback<GameObject*, GameObject*> onDragOver, onDragOut, onDrop;
    UICameraCallback<GameObject*, KeyCode> onKey;
    UICameraCallback<Vec2> onMouseMove;

    // ---- Operations ----
    // Finds the object under a screen position (z ignored); sets hoveredObject, currentCamera,
    // lastWorldPosition and, in the 3D modes, lastHit. False when nothing was hit.
    bool Raycast(Vec3 screenPos);
    UICamera* GetEventHandler() const;
    Camera* EventHandlerCamera() const;
    UICamera* FindCameraForLayer(int layer) const;
    Ray CurrentRay() const;
    GameObject* SelectedObject() const;
    bool IsHighlighted(const GameObject* go) const;
    bool IsPressed(const GameObject* go) const;
    int PressedPointerCount() const;
    // Negative ids: the mouse records -1 (left), -2 (right), -3 (middle); other negative ids
    // have no record (nullptr). Other ids: that touch's record, made on first request.
    PointerState* GetTouch(int id);
    void RemoveTouch(int id);
    // The one way messages leave the event cameras: sends the message by name to go's
    // components, then a copy to genericListener (unless that is go). Nothing is sent to a
    // missing or inactive object, nor from more than 10 nested deliveries deep.
    void Notify(GameObject* go, const std::string& message, const MessageArg& arg = {});
    // Runs the handler's touch (or mouse) processing now, for a component that must know the
    // object under a new finger at once. A press or release already processed in this frame is
    // not processed again. The event context is restored afterwards; hoveredObject is not.
    void ProcessInputNow();
    void SetSelectedObject(GameObject* go);
    void ShowTooltip(bool show);
    int GetDirection(KeyCode up, KeyCode down) const;
    int GetDirection(KeyCode up0, KeyCode up1, KeyCode down0, KeyCode down1) const;
    int GetAxisStep(const std::string& axisName);
    // Sorting depth of a 2D object: its sprite's sorting-layer draw position x 10000 + order in
    // layer (see the .cpp); the largest value when it must not be hit.
    int64_t SpriteRaycastDepth(const GameObject* go);
    // Toolkit depth of an object: its widget's raycast depth, else the lowest of its enabled
    // child widgets; the largest value when it has none.
    static int64_t UIRaycastDepth(const GameObject* go);

    // ---- One event camera's processing (cam: whose settings apply) ----
    void ProcessTouches(UICamera& cam);
    void ProcessMouse(UICamera& cam);
    void ProcessTouch(UICamera& cam, bool pressed, bool released);
    void ProcessPress(bool pressed, float click2, float drag2);
    void ProcessRelease(bool isMouse, float drag2);
    void ProcessKeysAndController(UICamera& cam);

private:
    friend class UICamera;
    // The event cameras' life cycle, called from their hooks.
    void awake(UICamera& cam);
    void onEnable(UICamera& cam);
    void onDisable(UICamera& cam);
    void start(UICamera& cam);
    void updateCamera(UICamera& cam);
    void lateUpdate(UICamera& cam);
    void drawHitDebug(const UICamera& cam) const;

    std::shared_ptr<PointerState> touchRecord(int id);
    void findFallThrough(UICamera& cam);
    void notifyObject(GameObject* go, const std::string& message, GameObject* argObject);
    // "OnDragOut" to the object under the pointer, then "OnDragEnd" to the dragged one (and
    // their callbacks).
    void sendDragEnd(PointerState& t);
    static bool candidate(const GameObject* go, Vec3 point);
    // One camera's turn of the hit finding; true when it found the object.
    bool castThrough(UICamera& uc, Camera& cam, Vec2 pos);

    // The tooltip and the forced mouse hit finding are one pointer's matters, so they are
    // shared like the mouse records (any event camera may show or hide the tooltip).
    Weak<GameObject> tooltipObject_;
    float tooltipTime_ = 0;            // real time of the pending tooltip; 0 means none pending
    float nextRaycastTime_ = 0;        // real time of the next forced mouse hit finding
    uint64_t endedFrame_ = ~0ull;      // frame of endedIds_
    std::vector<int> endedIds_;        // touches whose release was processed in endedFrame_
    std::vector<RaycastHit> hits3d_;   // hits of the running hit finding, kept so that it
    std::vector<Collider2D*> hits2d_;  // allocates nothing from call to call
    // Sprite renderers already warned about a sorting order beyond their layer's range.
    std::unordered_set<uint64_t> warnedOrders_;
};

}  // namespace dt

DT_ENUM_NAMES(dt::UICamera::RaycastMode, {{"World_3D", dt::UICamera::RaycastMode::World_3D},
                                          {"UI_3D", dt::UICamera::RaycastMode::UI_3D},
                                          {"World_2D", dt::UICamera::RaycastMode::World_2D},
                                          {"UI_2D", dt::UICamera::RaycastMode::UI_2D},
                                          {"Sprite_2D", dt::UICamera::RaycastMode::Sprite_2D}})
