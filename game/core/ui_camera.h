// UICamera: the event camera. It sits on each camera whose picture the child can touch and
// turns touches, the mouse, keys and a game controller into messages by method name to the
// object under the pointer ("OnPress", "OnClick", "OnDragStart", "OnDrag", "OnDragEnd", ...).
//
// All event cameras share one class-wide state: the list of event cameras (highest camera
// depth first), the pointer records and the event context (currentTouch, currentTouchID,
// currentCamera, hoveredObject, ...) that a receiver may read only while it handles a message.
// The first enabled event camera of the list is the event handler: it alone processes input,
// once per frame, and its hit finding asks every event camera in turn, front to back.
//
// Every object the class-wide state refers to is held by a weak handle, so a destroyed object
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
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/box_collider.h"

// A class-wide listener slot bound to an owner: once the owner is destroyed the listener is
// skipped and dropped. A null owner binds it to nothing (it lives until replaced).
template <class... Args> class UICameraCallback {
public:
    using Fn = std::function<void(Args...)>;
    void set(const dt::Object* owner, Fn fn) {
        owner_ = const_cast<dt::Object*>(owner);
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
    dt::Weak<dt::Object> owner_;
    bool bound_ = false;
};

class UICamera : public dt::Component {
    DT_COMPONENT(UICamera, dt::Component)
public:
    static void describe(dt::TypeBuilder<UICamera>& b);

    enum class RaycastMode { World_3D = 0, UI_3D = 1, World_2D = 2, UI_2D = 3, Sprite_2D = 4 };
    enum class InputScheme { Mouse = 0, Touch = 1, Controller = 2 };
    // None: the release is not a click. Always: a release over the pressed object is a click,
    // however far it was dragged. BasedOnDelta: a drag beyond the click threshold cancels it.
    enum class ClickMode { None = 0, Always = 1, BasedOnDelta = 2 };

    // The record of one touch, one mouse button or the controller.
    class PointerState {
    public:
        dt::Vec2 position;    // pixels
        dt::Vec2 frameDelta;  // movement since the previous processing; zero on the press
        dt::Vec2 totalDelta;  // movement since the press
        dt::Weak<dt::Camera> pressCamera;
        dt::Weak<dt::GameObject> lastObject;
        dt::Weak<dt::GameObject> currentObject;
        dt::Weak<dt::GameObject> pressedObject;
        dt::Weak<dt::GameObject> draggedObject;
        float pressTime = 0;  // real time of the press (of creation for a new touch record)
        // Real time of the last click, for double clicks; a new record has never clicked.
        float clickTime = -std::numeric_limits<float>::infinity();
        ClickMode clickNotification = ClickMode::Always;
        bool firstSighting = true;  // the first processing of a new record counts as a press
        bool pressActive = false;
        bool dragActive = false;

        float TimeSincePress() const;

    private:
        friend class UICamera;
        // Frames whose press / release this record has already processed, so that a second
        // processing in the same frame (UICamera::ProcessInputNow) does not repeat them.
        uint64_t pressFrame_ = ~0ull;
        uint64_t releaseFrame_ = ~0ull;
    };

    // The result of a ray hit against a box collider, kept past the call.
    struct Hit {
        dt::Weak<dt::BoxCollider> collider;  // empty: no hit
        float distance = 0;
        dt::Vec3 point;
    };

    // One candidate of the sorted hit list. Depths are 64-bit: sprite sorting depths are draw
    // order x 10000 + order in layer, which must not wrap.
    struct HitEntry {
        int64_t depth = 0;
        Hit hit;  // empty in the 2D modes
        dt::Vec3 point;
        dt::Weak<dt::GameObject> target;
    };

    // What a custom touch source returns.
    struct TouchRecord {
        int id = 0;
        dt::TouchPhase phase = dt::TouchPhase::Began;
        dt::Vec2 position;
        int tapCount = 1;
    };

    // A plane n . p + d = 0.
    struct Plane {
        dt::Vec3 normal{0, 0, -1};
        float distance = 0;
        // Distance along the ray to the plane; false when the ray is parallel to it or points away.
        bool raycast(const dt::Ray& ray, float& enter) const;
    };

    // ---- Settings (editor fields; the defaults are those of a new component) ----
    RaycastMode eventType = RaycastMode::UI_3D;
    // World_3D / World_2D: report the collider's own object, not the object of the body above it.
    bool eventsGoToColliders = false;
    uint32_t eventReceiverMask = 0xFFFFFFFFu;  // combined with the camera's culling mask
    // The event handler (at its first frame) switches the engine's debug drawing on and marks
    // the last hit point and the object found there on every render.
    bool debug = false;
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
    dt::KeyCode submitKey0 = dt::KeyCode::Return;
    dt::KeyCode submitKey1 = dt::KeyCode::JoystickButton0;
    dt::KeyCode cancelKey0 = dt::KeyCode::Escape;
    dt::KeyCode cancelKey1 = dt::KeyCode::JoystickButton1;

    // ---- Class-wide state ----
    static std::vector<dt::Weak<UICamera>> list;  // enabled event cameras, highest depth first
    static dt::Weak<UICamera> current;            // processing input now; none between frames
    static dt::Weak<dt::Camera> currentCamera;
    static InputScheme currentScheme;
    static int currentTouchID;  // touch id, -1..-3 mouse buttons, -100 controller / between events
    static dt::KeyCode currentKey;
    static PointerState* currentTouch;  // valid only while a message is delivered
    static bool inputHasFocus;
    static dt::Weak<dt::GameObject> fallThrough;
    static dt::Weak<dt::GameObject> hoveredObject;
    static bool isDragging;
    static dt::Vec2 lastTouchPosition;
    static dt::Vec3 lastWorldPosition;
    static Hit lastHit;
    static bool showTooltips;
    static PointerState controller;
    static std::vector<std::shared_ptr<PointerState>> activeTouches;  // parallel to activeTouchIds
    static std::vector<int> activeTouchIds;
    static std::array<PointerState, 3> mouseStates;  // left, right, middle
    static dt::Weak<dt::GameObject> mouseHover;
    static dt::Weak<dt::GameObject> selection;
    static dt::Weak<dt::GameObject> genericListener;  // receives a copy of every message
    static float nextAxisTime;
    static int screenWidth, screenHeight;
    static int notifyDepth;
    static bool touchesSeen;
    static Plane groundPlane;
    static std::vector<HitEntry> hitList;

    // Replaceable queries (default: the engine's input).
    static std::function<bool(dt::KeyCode)> GetKeyDown, GetKeyUp, GetKey;
    static std::function<float(std::string_view)> GetAxis;
    // Custom touch source: both set replace the engine's touches.
    static std::function<int()> GetInputTouchCount;
    static std::function<TouchRecord(int)> GetInputTouch;
    // Whether the pointer is over an element of the engine's own immediate-mode GUI (the
    // developer console); the 2D modes then find nothing. Default: the GUI pass wants the mouse.
    static std::function<bool()> IsOverEngineGui;

    // Optional listeners, each called right before its message.
    static UICameraCallback<> onCustomInput;
    static UICameraCallback<> onScreenResize;
    static UICameraCallback<dt::GameObject*> onClick, onDoubleClick, onDragStart, onDragEnd, onLongPress;
    static UICameraCallback<dt::GameObject*, bool> onHover, onPress, onSelect, onTooltip;
    static UICameraCallback<dt::GameObject*, float> onScroll;
    static UICameraCallback<dt::GameObject*, dt::Vec2> onDrag;
    static UICameraCallback<dt::GameObject*, dt::GameObject*> onDragOver, onDragOut, onDrop;
    static UICameraCallback<dt::GameObject*, dt::KeyCode> onKey;
    static UICameraCallback<dt::Vec2> onMouseMove;

    // Puts the whole class-wide state back to its start values (a new engine, tests).
    static void ResetState();

    // ---- Class-wide operations ----
    // Finds the object under a screen position (z ignored); sets hoveredObject, currentCamera,
    // lastWorldPosition and, in the 3D modes, lastHit. False when nothing was hit.
    static bool Raycast(dt::Vec3 screenPos);
    static UICamera* GetEventHandler();
    static dt::Camera* EventHandlerCamera();
    static UICamera* FindCameraForLayer(int layer);
    static dt::Ray CurrentRay();
    static dt::GameObject* SelectedObject();
    static bool IsHighlighted(const dt::GameObject* go);
    static bool IsPressed(const dt::GameObject* go);
    static int PressedPointerCount();
    // Negative ids: the mouse records -1 (left), -2 (right), -3 (middle); other negative ids
    // have no record (nullptr). Other ids: that touch's record, made on first request.
    static PointerState* GetTouch(int id);
    static void RemoveTouch(int id);
    // The one way messages leave the event camera: sends the message by name to go's
    // components, then a copy to genericListener (unless that is go). Nothing is sent to a
    // missing or inactive object, nor from more than 10 nested deliveries deep.
    static void Notify(dt::GameObject* go, const std::string& message, const dt::MessageArg& arg = {});
    // Runs the handler's touch (or mouse) processing now, for a component that must know the
    // object under a new finger at once. A press or release already processed in this frame is
    // not processed again. The event context is restored afterwards; hoveredObject is not.
    static void ProcessInputNow();
    static void SetSelectedObject(dt::GameObject* go);
    static void ShowTooltip(bool show);
    static int GetDirection(dt::KeyCode up, dt::KeyCode down);
    static int GetDirection(dt::KeyCode up0, dt::KeyCode up1, dt::KeyCode down0, dt::KeyCode down1);
    static int GetAxisStep(const std::string& axisName);
    // Sorting depth of a 2D object: its sprite's sorting-layer draw position x 10000 + order in
    // layer (see the .cpp); the largest value when it must not be hit.
    static int64_t SpriteRaycastDepth(const dt::GameObject* go);
    // Toolkit depth of an object: its widget's raycast depth, else the lowest of its enabled
    // child widgets; the largest value when it has none.
    static int64_t UIRaycastDepth(const dt::GameObject* go);

    // ---- Per camera ----
    bool IsEventHandler() const { return GetEventHandler() == this; }
    dt::Camera* CachedCamera() const;

    void ProcessTouches();
    void ProcessMouse();
    void ProcessTouch(bool pressed, bool released);
    void ProcessPress(bool pressed, float click2, float drag2);
    void ProcessRelease(bool isMouse, float drag2);
    void ProcessKeysAndController();

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    void drawHitDebug() const;
    std::optional<int> debugSource_;
    static std::shared_ptr<PointerState> touchRecord(int id);
    static void findFallThrough(UICamera& cam);
    static void notifyObject(dt::GameObject* go, const std::string& message, dt::GameObject* argObject);
    // "OnDragOut" to the object under the pointer, then "OnDragEnd" to the dragged one (and
    // their callbacks).
    static void sendDragEnd(PointerState& t);
    static bool candidate(const dt::GameObject* go, dt::Vec3 point);
    bool castThrough(dt::Camera& cam, dt::Vec2 pos);

    mutable dt::Weak<dt::Camera> cachedCamera_;
    // The tooltip and the forced mouse hit finding are one pointer's matters, so they are
    // class-wide like the mouse records (any event camera may show or hide the tooltip).
    static dt::Weak<dt::GameObject> tooltipObject_;
    static float tooltipTime_;          // real time of the pending tooltip; 0 means none pending
    static float nextRaycastTime_;      // real time of the next forced mouse hit finding
    static uint64_t endedFrame_;        // frame of endedIds_
    static std::vector<int> endedIds_;  // touches whose release was processed in endedFrame_
};

DT_ENUM_NAMES(UICamera::RaycastMode, {{"World_3D", UICamera::RaycastMode::World_3D},
                                      {"UI_3D", UICamera::RaycastMode::UI_3D},
                                      {"World_2D", UICamera::RaycastMode::World_2D},
                                      {"UI_2D", UICamera::RaycastMode::UI_2D},
                                      {"Sprite_2D", UICamera::RaycastMode::Sprite_2D}})
