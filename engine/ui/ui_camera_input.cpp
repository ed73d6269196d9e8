// The event camera's frame step: touches, the mouse, the per-pointer press / drag / release
// state machine and its messages, then keys, the controller, scrolling and tooltips.
//
// Message order per pointer (all through UICameraSystem::Notify, each after its optional listener):
//   press    "OnPress" false to a still-pressed object (its drag ended first), "OnPress" true,
//            then the selection change ("OnSelect" false / true);
//   drag     "OnDragStart", "OnDragOver" / "OnDragOut" as the pointer crosses objects, "OnDrag";
//   release  "OnDragOut", "OnDragEnd" (a drag), "OnPress" false, "OnHover" true (mouse), then
//            "OnClick" (+ "OnDoubleClick") over the pressed object, or "OnDrop" elsewhere.
// Every object is read again from its weak handle after each message, so receivers may destroy
// objects (their own included) while a message is delivered.
#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/ui_camera.h"

namespace dt {

namespace {
constexpr float kDoubleClickTime = 0.35f;  // seconds between two clicks of a double click
// A mouse that neither moves nor has a button down is still raycast again after this many seconds,
// so objects that move under it are noticed.
constexpr float kMouseRaycastInterval = 0.02f;
// Seconds during which GetAxisStep stays silent after a step, so a stick held over gives about
// four steps a second.
constexpr float kAxisRepeat = 0.25f;

float now() { return static_cast<float>(Time::realtimeSinceStartup()); }
uint64_t frameNow() { return Time::frameCount(); }

// Relies on the mouse key codes being consecutive: button 2 becomes Mouse0 + 2.
KeyCode mouseKey(int button) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button); }
}  // namespace

// ---- touches

void UICameraSystem::ProcessTouches(UICamera& cam) {
    const uint64_t frame = frameNow();
    // The list of delivered releases lasts one frame. The first run of a frame empties it, and
    // later runs in that frame, such as one from ProcessInputNow, still find the ids the first one
    // added.
    if (endedFrame_ != frame) {
        endedFrame_ = frame;
        endedIds_.clear();
    }
    // Both callbacks must be set to replace the platform's touches; with just one of them, Input
    // is used.
    const bool custom = GetInputTouchCount && GetInputTouch;
    const int count = custom ? GetInputTouchCount() : Input::touchCount();

    for (int i = 0; i < count; ++i) {
        TouchRecord t;
        if (custom) {
            t = GetInputTouch(i);
        } else {
            Touch e = Input::touch(i);
            t = {e.fingerId, e.phase, e.position, e.tapCount};
        }
        // Without multi-touch every finger shares record 1, and the loop stops after the first
        // touch in the list, whichever finger that is.
        const int id = cam.allowMultiTouch ? t.id : 1;
        bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // A release already delivered this frame (by an earlier run) is not delivered again, and
        // must not make a new record either.
        if (released && std::find(endedIds_.begin(), endedIds_.end(), id) != endedIds_.end()) {
            if (!cam.allowMultiTouch) break;
            continue;
        }
        // The record stays alive through this touch's messages even if a receiver's nested
        // processing removes it from the lists.
        std::shared_ptr<PointerState> keep;
        PointerState* rec = nullptr;
        // An id of zero or more goes through touchRecord and is kept alive by the shared pointer.
        // A negative id is just looked up, and its touch is skipped when there is no record for
        // it.
        if (id >= 0) {
            keep = touchRecord(id);
            rec = keep.get();
        } else if (!(rec = GetTouch(id))) {
            if (!cam.allowMultiTouch) break;
            continue;
        }
        currentTouchID = id;
        currentTouch = rec;

        // A touch first seen after its Began phase still gets a press through firstSighting, so
        // later movement has a pressed object to act on. The frame stamp limits a record to one
        // press per frame, and it is set before any message goes out.
        bool pressed = (t.phase == TouchPhase::Began || rec->firstSighting) && rec->pressFrame_ != frame;
        rec->firstSighting = false;
        if (pressed) rec->pressFrame_ = frame;
        if (released) {
            if (rec->releaseFrame_ == frame)
                released = false;
            else
                rec->releaseFrame_ = frame;
        }
        currentScheme = InputScheme::Touch;

        // A press starts with no movement. Otherwise the delta would be measured from whatever
        // position the record held before this touch.
        rec->frameDelta = pressed ? Vec2{} : t.position - rec->position;
        rec->position = t.position;

        // A miss falls back to fallThrough, and if no live object results from either, to
        // genericListener.
        if (!Raycast({t.position.x, t.position.y, 0})) hoveredObject = fallThrough;
        if (!hoveredObject.get()) hoveredObject = genericListener;
        currentTouch = rec;  // hit finding may have run code; the record stays this one
        currentTouchID = id;
        // ProcessPress compares these two to see the pointer cross from one object to another, so
        // the old value must move to lastObject before the new hit is stored.
        rec->lastObject = rec->currentObject;
        rec->currentObject = hoveredObject;
        lastTouchPosition = t.position;

        // The camera of the press is remembered and put back on later runs while the pressed
        // object lives, so a drag keeps the camera it began under even when the hit finding picks
        // another.
        if (pressed)
            rec->pressCamera = currentCamera;
        else if (rec->pressedObject.get())
            currentCamera = rec->pressCamera;

        // The platform has already counted a repeated tap, so clickTime is brought up to now. The
        // test in ProcessRelease (time < clickTime + 0.35) then passes for the coming click,
        // whatever the time of the previous one.
        if (t.tapCount > 1) rec->clickTime = now();

        ProcessTouch(cam, pressed, released);

        // The record leaves the lists after its messages, and the id is noted so that another run
        // in this frame skips the same release.
        if (released) {
            RemoveTouch(id);
            endedIds_.push_back(id);
        }
        rec->lastObject.reset();
        currentTouch = nullptr;

        if (!cam.allowMultiTouch) break;
    }

    if (count > 0) {
        touchesSeen = true;
    } else if (touchesSeen) {
        touchesSeen = false;  // the frame right after the last touch ends processes no mouse
    } else if (cam.useMouse) {
        ProcessMouse(cam);
    }
}

// ---- mouse

void UICameraSystem::ProcessMouse(UICamera& cam) {
    // All three button records are driven from one cursor. The order matters: the old object loses
    // its hover, then the buttons are processed, then the new object gains its hover.
    const uint64_t frame = frameNow();
    bool down[3], up[3];
    bool isPressed = false, justPressed = false;
    for (int b = 0; b < 3; ++b) {
        PointerState& m = mouseStates[static_cast<size_t>(b)];
        // A press or release already processed in this frame counts once.
        down[b] = Input::mouseButtonDown(b) && m.pressFrame_ != frame;
        up[b] = Input::mouseButtonUp(b) && m.releaseFrame_ != frame;
        if (down[b]) {
            justPressed = isPressed = true;
            currentScheme = InputScheme::Mouse;
        } else if (Input::mouseButton(b)) {
            isPressed = true;
            currentScheme = InputScheme::Mouse;
        }
    }
    // After touch input, a button that goes down or is held hands control back to the mouse;
    // movement alone does not.
    if (currentScheme == InputScheme::Touch) return;

    PointerState& left = mouseStates[0];
    Vec2 pos = Input::mousePosition();
    Vec2 delta = pos - left.position;
    // The limit is on the squared length, so movement counts from about 0.03 units.
    bool posChanged = delta.sqrLength() > 0.001f;
    // While the controller is in charge, a resting mouse is ignored. A button press has already
    // switched the scheme to Mouse above.
    if (currentScheme == InputScheme::Controller) {
        if (!posChanged) return;
        currentScheme = InputScheme::Mouse;
    }

    lastTouchPosition = pos;
    // The records are kept in step because the next delta is measured from the left button's
    // position alone.
    for (PointerState& m : mouseStates) {
        m.position = pos;
        m.frameDelta = delta;
    }

    const float t = now();
    // A run that skips the raycast keeps the currentObject of the last one, so the comparison
    // below then finds no change on its account.
    if (isPressed || posChanged || t > nextRaycastTime_) {
        nextRaycastTime_ = t + kMouseRaycastInterval;
        if (!Raycast({pos.x, pos.y, 0})) hoveredObject = fallThrough;
        if (!hoveredObject.get()) hoveredObject = genericListener;
        for (PointerState& m : mouseStates) m.currentObject = hoveredObject;
    }

    // lastObject was stored at the end of the previous run, so this tells whether the object under
    // the cursor differs from then.
    bool highlightChanged = !(left.lastObject == left.currentObject);
    if (highlightChanged) currentScheme = InputScheme::Mouse;
    currentTouch = &left;
    currentTouchID = -1;

    // A tooltipTime_ of 0 means no tooltip is waiting. Any button down cancels the wait.
    if (isPressed) {
        tooltipTime_ = 0;
    } else if (posChanged && (!cam.stickyTooltip || highlightChanged)) {
        // Movement pushes a waiting tooltip back by the full delay; with none waiting it hides the
        // one shown. With stickyTooltip set, moving within the same object does neither.
        if (tooltipTime_ != 0)
            tooltipTime_ = t + cam.tooltipDelay;
        else if (tooltipObject_.get())
            ShowTooltip(false);
    }

    if (posChanged && onMouseMove) onMouseMove(left.frameDelta);

    // While a button stays held the hover is left alone, and crossings are reported by the drag
    // messages instead. The handle is read again for Notify because onHover may have destroyed the
    // object.
    if ((justPressed || !isPressed) && highlightChanged && mouseHover.get()) {
        if (tooltipObject_.get()) ShowTooltip(false);
        GameObject* h = mouseHover.get();
        if (onHover) onHover(h, false);
        Notify(mouseHover.get(), "OnHover", false);
        mouseHover.reset();
    }

    // Every button every frame: a held button's record must see the movement to drag.
    for (int b = 0; b < 3; ++b) {
        PointerState& m = mouseStates[static_cast<size_t>(b)];
        if (down[b] || up[b]) currentScheme = InputScheme::Mouse;
        currentTouch = &m;
        // Buttons 0, 1 and 2 get the ids -1, -2 and -3, apart from the non-negative ids of
        // touches.
        currentTouchID = -1 - b;
        currentKey = mouseKey(b);
        if (down[b]) {
            // The stamp is set before ProcessTouch sends messages, so a run started by a receiver
            // of this press does not count the press again. The release stamp below works the same
            // way.
            m.pressFrame_ = frame;
            m.pressCamera = currentCamera;
            m.pressTime = t;
        } else if (m.pressedObject.get()) {
            currentCamera = m.pressCamera;
        }
        if (up[b]) m.releaseFrame_ = frame;
        ProcessTouch(cam, down[b], up[b]);
        currentKey = KeyCode::None;
    }

    // The new object is highlighted, and its tooltip wait begins, when no button is held. An
    // object passed over during a drag therefore gets no hover from here.
    if (!isPressed && highlightChanged) {
        currentScheme = InputScheme::Mouse;
        tooltipTime_ = t + cam.tooltipDelay;
        mouseHover = left.currentObject;
        currentTouch = &left;
        currentTouchID = -1;
        if (onHover) onHover(mouseHover.get(), true);
        Notify(mouseHover.get(), "OnHover", true);
    }

    currentTouch = nullptr;
    Weak<GameObject> over = left.currentObject;
    // The left button's object is stored for all three, so the next run compares each button
    // against the same starting point.
    for (PointerState& m : mouseStates) m.lastObject = over;
}

// ---- one pointer

void UICameraSystem::ProcessTouch(UICamera& cam, bool pressed, bool released) {
    PointerState* t = currentTouch;
    if (!t) return;
    // Just the mouse is singled out: the controller scheme uses the touch thresholds.
    const bool mouse = currentScheme == InputScheme::Mouse;
    const float drag = mouse ? cam.mouseDragThreshold : cam.touchDragThreshold;
    const float click = mouse ? cam.mouseClickThreshold : cam.touchClickThreshold;
    // Squared so they can be compared with sqrLength without a root. With a drag threshold of 4, a
    // total movement of (3, 3) gives 18, which is over 16 and starts a drag.
    const float drag2 = drag * drag, click2 = click * click;

    if (t->pressedObject.get()) {
        // On a record that is still pressed the release goes first, so if both arrive in one run
        // the old press is closed before the new one opens.
        if (released) ProcessRelease(mouse, drag2);
        ProcessPress(pressed, click2, drag2);
        // A finger resting on what it pressed turns into a long press, once per press.
        GameObject* pressedGo = t->pressedObject.get();
        if (pressedGo && t->pressedObject == t->currentObject && t->clickNotification != ClickMode::None &&
            !t->dragActive && t->TimeSincePress() > cam.tooltipDelay) {
            // None makes this happen once per press and also suppresses the click on release, so
            // one press does not give both a long press and a click. A mouse button held still
            // gets here too, as the scheme is not tested.
            t->clickNotification = ClickMode::None;
            if (cam.longPressTooltip) {
                tooltipObject_ = t->pressedObject;
                ShowTooltip(true);
            }
            if (onLongPress) onLongPress(t->currentObject.get());
            Notify(t->currentObject.get(), "OnLongPress");
        }
    } else if (mouse || pressed || released) {
        // With nothing pressed yet the press goes first, so a tap that begins and ends within one
        // run still gives a complete press, release and click.
        ProcessPress(pressed, click2, drag2);
        if (released) ProcessRelease(mouse, drag2);
    }
}

// OnDragOut goes to lastObject, where the pointer was before this step, so it pairs with the
// earlier OnDragOver. dragActive is left to the callers: a new press clears it beforehand, while
// ProcessRelease still needs it to decide on a drop.
void UICameraSystem::sendDragEnd(PointerState& t) {
    if (onDragOut) onDragOut(t.lastObject.get(), t.draggedObject.get());
    notifyObject(t.lastObject.get(), "OnDragOut", t.draggedObject.get());
    if (onDragEnd) onDragEnd(t.draggedObject.get());
    Notify(t.draggedObject.get(), "OnDragEnd");
}

void UICameraSystem::ProcessPress(bool pressed, float click2, float drag2) {
    PointerState* t = currentTouch;
    if (!t) return;

    // With pressed set this opens a new press and returns. Otherwise it carries on the press
    // already recorded: it adds up movement, starts a drag and reports its progress.
    if (pressed) {
        if (tooltipObject_.get()) ShowTooltip(false);
        t->pressActive = true;
        if (t->pressedObject.get()) {
            // A new press on a record still pressed: a drag in progress ends first, so the old
            // object is not left in its drag state.
            if (t->dragActive) {
                // Cleared before the messages, so code they run no longer finds this drag active.
                t->dragActive = false;
                sendDragEnd(*t);
            }
            if (onPress) onPress(t->pressedObject.get(), false);
            Notify(t->pressedObject.get(), "OnPress", false);
        }
        t->pressedObject = t->currentObject;
        // Press and click messages use pressedObject and drag messages use draggedObject. The two
        // start out equal.
        t->draggedObject = t->currentObject;
        // A click stays possible until a drag moves beyond the click threshold or a long press is
        // reported.
        t->clickNotification = ClickMode::BasedOnDelta;
        t->totalDelta = {};
        t->dragActive = false;
        if (onPress) onPress(t->pressedObject.get(), true);
        Notify(t->pressedObject.get(), "OnPress", true);
        // Hidden a second time because a receiver of OnPress may have brought a tooltip up.
        if (tooltipObject_.get()) ShowTooltip(false);
        // This comes after OnPress, so if the object was destroyed by it, or nothing was hit, null
        // is passed and the selection is cleared.
        SetSelectedObject(t->pressedObject.get());
        return;
    }

    // This also stops a drag whose pressed object has been destroyed: no more drag messages are
    // sent for it.
    if (!t->pressedObject.get()) return;
    const bool moved = !(t->frameDelta == Vec2{});
    const bool objectChanged = !(t->currentObject == t->lastObject);
    // A resting pointer still goes on when the object under it has changed, for instance because
    // the object itself moved.
    if (!moved && !objectChanged) return;

    // The sum since the press is what counts, not the step of one frame: two steps of (3, 0) make
    // a squared length of 36, while a step out and back cancels to 0.
    t->totalDelta += t->frameDelta;
    const float mag = t->totalDelta.sqrLength();
    bool justStarted = false;

    if (!t->dragActive && objectChanged) {
        // The pointer left the pressed object before moving far: the drag starts at once.
        t->dragActive = true;
        // The first OnDrag carries all movement since the press, so the dragged object does not
        // lag behind the pointer by what was used up before the drag began.
        t->frameDelta = t->totalDelta;
        isDragging = true;
        if (onDragStart) onDragStart(t->draggedObject.get());
        Notify(t->draggedObject.get(), "OnDragStart");
        // The object being left gets OnDragOver first. The block below then finds currentObject
        // different from lastObject and sends the matching OnDragOut to it and OnDragOver to the
        // new object.
        if (onDragOver) onDragOver(t->lastObject.get(), t->draggedObject.get());
        notifyObject(t->lastObject.get(), "OnDragOver", t->draggedObject.get());
        isDragging = false;
    } else if (!t->dragActive && mag > drag2) {
        t->dragActive = true;
        t->frameDelta = t->totalDelta;
        justStarted = true;
    }

    if (!t->dragActive) return;
    if (tooltipObject_.get()) ShowTooltip(false);
    // The flag is up while these messages are delivered and down again afterwards; it does not
    // stay up for the length of the drag.
    isDragging = true;
    // Read before the messages. If a receiver turns the click back on from None during this step,
    // the test at the end leaves that choice alone.
    const bool wasNone = t->clickNotification == ClickMode::None;
    // The object is unchanged here, since a change would have taken the other branch above, so
    // there is no OnDragOut to send.
    if (justStarted) {
        if (onDragStart) onDragStart(t->draggedObject.get());
        Notify(t->draggedObject.get(), "OnDragStart");
        if (onDragOver) onDragOver(t->currentObject.get(), t->draggedObject.get());
        notifyObject(t->currentObject.get(), "OnDragOver", t->draggedObject.get());
    } else if (!(t->currentObject == t->lastObject)) {
        if (onDragOut) onDragOut(t->lastObject.get(), t->draggedObject.get());
        notifyObject(t->lastObject.get(), "OnDragOut", t->draggedObject.get());
        if (onDragOver) onDragOver(t->currentObject.get(), t->draggedObject.get());
        notifyObject(t->currentObject.get(), "OnDragOver", t->draggedObject.get());
    }
    if (onDrag) onDrag(t->draggedObject.get(), t->frameDelta);
    Notify(t->draggedObject.get(), "OnDrag", t->frameDelta);
    t->lastObject = t->currentObject;
    isDragging = false;

    // Reached just while a drag is active. With a click threshold of 4 and a drag threshold of 10,
    // a movement of 6 starts no drag, so the method has already returned and the click survives.
    if (!wasNone && mag > click2 && t->clickNotification == ClickMode::BasedOnDelta)
        t->clickNotification = ClickMode::None;
}

void UICameraSystem::ProcessRelease(bool isMouse, float drag2) {
    PointerState* t = currentTouch;
    if (!t) return;
    t->pressActive = false;

    if (t->pressedObject.get()) {
        // dragActive stays set after this, because the choice between click and drop below still
        // reads it.
        if (t->dragActive) sendDragEnd(*t);
        if (onPress) onPress(t->pressedObject.get(), false);
        Notify(t->pressedObject.get(), "OnPress", false);
        if (isMouse) {
            if (onHover) onHover(t->currentObject.get(), true);
            Notify(t->currentObject.get(), "OnHover", true);
        }
        // Set for touch and controller as well, although OnHover is sent for the mouse alone.
        mouseHover = t->currentObject;

        const bool sameObject = t->draggedObject == t->currentObject;
        // The second alternative catches a pointer that hardly moved while another object came
        // under it. It takes this branch without passing the click test inside, so such a release
        // gives neither a click nor a drop.
        if (sameObject || (currentScheme != InputScheme::Controller && t->clickNotification != ClickMode::None &&
                           t->totalDelta.sqrLength() < drag2)) {
            // A click over the pressed object, and a double click nested under it.
            if (t->clickNotification != ClickMode::None && t->pressedObject == t->currentObject &&
                t->pressedObject.get()) {
                // Taken before OnClick is delivered, so the time a receiver spends does not
                // stretch the gap to the next click.
                const float time = now();
                if (onClick) onClick(t->pressedObject.get());
                Notify(t->pressedObject.get(), "OnClick");
                // Each click becomes the start for the next. After a click at 10.0, one at 10.3 is
                // a double click (limit 10.35), and a third at 10.6 is another (limit 10.65).
                if (time < t->clickTime + kDoubleClickTime) {
                    if (onDoubleClick) onDoubleClick(t->pressedObject.get());
                    Notify(t->pressedObject.get(), "OnDoubleClick");
                }
                t->clickTime = time;
            }
        } else if (t->dragActive) {
            if (onDrop) onDrop(t->currentObject.get(), t->draggedObject.get());
            notifyObject(t->currentObject.get(), "OnDrop", t->draggedObject.get());
        }
    }
    // The reset comes last because the messages above read these handles, and it happens even when
    // the pressed object is gone.
    t->dragActive = false;
    t->pressedObject.reset();
    t->draggedObject.reset();
}

// ---- processing on demand

void UICameraSystem::ProcessInputNow() {
    // Runs the pointer part of the frame step at once. The frame stamps and endedIds_ keep the
    // regular step of the same frame from delivering presses and releases handled here a second
    // time.
    Camera* cam = EventHandlerCamera();
    UICamera* handler = cam ? cam->getComponent<UICamera>() : nullptr;
    if (!handler) return;
    // The event context this run changes; the caller reads hoveredObject afterwards.
    PointerState* savedTouch = currentTouch;
    int savedId = currentTouchID;
    KeyCode savedKey = currentKey;
    Weak<Camera> savedCamera = currentCamera;
    bool savedDragging = isDragging;
    // Touch alone is enough when both are enabled, since ProcessTouches goes on to the mouse
    // itself when there are no touches.
    if (handler->useTouch)
        ProcessTouches(*handler);
    else if (handler->useMouse)
        ProcessMouse(*handler);
    // The caller may be a receiver in the middle of ProcessTouch, whose later steps read
    // currentTouch again, so these must be put back. currentScheme is not restored and keeps what
    // this run set.
    currentTouch = savedTouch;
    currentTouchID = savedId;
    currentKey = savedKey;
    currentCamera = savedCamera;
    isDragging = savedDragging;
}

// ---- keys, controller, scroll and tooltips

int UICameraSystem::GetDirection(KeyCode up, KeyCode down) const {
    // The first key wins when both go down in the same frame.
    if (GetKeyDown(up)) return 1;
    if (GetKeyDown(down)) return -1;
    return 0;
}

int UICameraSystem::GetDirection(KeyCode up0, KeyCode up1, KeyCode down0, KeyCode down1) const {
    if (GetKeyDown(up0) || GetKeyDown(up1)) return 1;
    if (GetKeyDown(down0) || GetKeyDown(down1)) return -1;
    return 0;
}

int UICameraSystem::GetAxisStep(const std::string& axisName) {
    const float t = now();
    // One timer serves all axes. If the vertical axis steps at 5.0, the horizontal one, asked in
    // the same frame, gives 0, as does any axis until 5.25.
    if (t < nextAxisTime || axisName.empty()) return 0;
    float v = GetAxis(axisName);
    if (v > 0.75f) {
        nextAxisTime = t + kAxisRepeat;
        return 1;
    }
    if (v < -0.75f) {
        nextAxisTime = t + kAxisRepeat;
        return -1;
    }
    return 0;
}

void UICameraSystem::ProcessKeysAndController(UICamera& cam) {
    currentTouchID = -100;
    currentTouch = &controller;

    bool submitDown = false, submitUp = false;
    // When both submit keys go down, currentKey ends as the second. A key released in the same
    // frame replaces it in the next loop.
    for (KeyCode k : {cam.submitKey0, cam.submitKey1})
        if (k != KeyCode::None && GetKeyDown(k)) {
            currentKey = k;
            submitDown = true;
        }
    for (KeyCode k : {cam.submitKey0, cam.submitKey1})
        if (k != KeyCode::None && GetKeyUp(k)) {
            currentKey = k;
            submitUp = true;
        }
    if (submitDown) controller.pressTime = now();
    if (submitDown || submitUp) {
        currentScheme = InputScheme::Controller;
        controller.lastObject = controller.currentObject;
        // The controller has no position to raycast from, so the selection stands in for the
        // object under the pointer. If the selection changes between submit down and up,
        // pressedObject no longer matches and no click is sent.
        controller.currentObject = selection;
        ProcessTouch(cam, submitDown, submitUp);
        controller.lastObject.reset();
    }

    int vertical = 0, horizontal = 0;
    if (cam.useKeyboard) {
        // While an input has focus the letter keys are left for typing, and just the arrows move.
        if (inputHasFocus) {
            vertical = GetDirection(KeyCode::UpArrow, KeyCode::DownArrow);
            horizontal = GetDirection(KeyCode::RightArrow, KeyCode::LeftArrow);
        } else {
            vertical = GetDirection(KeyCode::W, KeyCode::UpArrow, KeyCode::S, KeyCode::DownArrow);
            horizontal = GetDirection(KeyCode::D, KeyCode::RightArrow, KeyCode::A, KeyCode::LeftArrow);
        }
    }
    if (cam.useController) {
        // Keys and stick are added and just the sign is used below: a key and the stick the same
        // way give 2 but one message, and opposite ways cancel out.
        if (!cam.verticalAxisName.empty()) vertical += GetAxisStep(cam.verticalAxisName);
        if (!cam.horizontalAxisName.empty()) horizontal += GetAxisStep(cam.horizontalAxisName);
    }

    // The selection is read for each message, so if a vertical step moves it, a horizontal step in
    // the same frame goes to the new selection.
    auto sendKey = [this](KeyCode k) {
        if (onKey) onKey(selection.get(), k);
        Notify(selection.get(), "OnKey", k);
    };
    if (vertical != 0) {
        currentScheme = InputScheme::Controller;
        sendKey(vertical > 0 ? KeyCode::UpArrow : KeyCode::DownArrow);
    }
    if (horizontal != 0) {
        currentScheme = InputScheme::Controller;
        sendKey(horizontal > 0 ? KeyCode::RightArrow : KeyCode::LeftArrow);
    }
    if (cam.useKeyboard && GetKeyDown(KeyCode::Tab)) {
        currentKey = KeyCode::Tab;
        currentScheme = InputScheme::Controller;
        sendKey(KeyCode::Tab);
    }
    for (KeyCode k : {cam.cancelKey0, cam.cancelKey1})
        if (k != KeyCode::None && GetKeyDown(k)) {
            currentKey = k;
            currentScheme = InputScheme::Controller;
            // Receivers get Escape whichever cancel key was pressed, while currentKey holds the
            // real one. With useMouse on, updateCamera has already cleared the selection for that
            // key, so this method then runs just if something was selected again.
            sendKey(KeyCode::Escape);
        }

    currentTouch = nullptr;
    currentKey = KeyCode::None;
}

void UICameraSystem::updateCamera(UICamera& cam) {
    // One camera, the current event handler, does the work; the others return here.
    if (GetEventHandler() != &cam) return;
    current = &cam;
    // The fall-through object went with its scene: find it again from the handler.
    if (!fallThrough.alive()) findFallThrough(cam);

    if (cam.useTouch)
        ProcessTouches(cam);
    else if (cam.useMouse)
        ProcessMouse(cam);

    if (onCustomInput) onCustomInput();

    // Unlike the silent drop below, this goes through SetSelectedObject, with currentKey set so
    // that receivers can tell which key caused it.
    if (cam.useMouse && selection.get()) {
        for (KeyCode k : {cam.cancelKey0, cam.cancelKey1})
            if (k != KeyCode::None && GetKeyDown(k)) {
                currentScheme = InputScheme::Controller;
                currentKey = k;
                SetSelectedObject(nullptr);
                currentKey = KeyCode::None;
                break;
            }
    }

    // A selection that is gone or inactive is dropped without messages.
    GameObject* sel = selection.get();
    if (!sel || !sel->activeInHierarchy()) {
        selection.reset();
        inputHasFocus = false;
    }

    // Runs after the pointers, so an object selected by a press this frame can already receive
    // keys.
    if ((cam.useKeyboard || cam.useController) && selection.get()) ProcessKeysAndController(cam);

    if (cam.useMouse && mouseHover.get()) {
        if (!cam.scrollAxisName.empty()) {
            float v = GetAxis(cam.scrollAxisName);
            if (v != 0) {
                if (onScroll) onScroll(mouseHover.get(), v);
                Notify(mouseHover.get(), "OnScroll", v);
            }
        }
        // mouseHover is tested again because a receiver of OnScroll may have destroyed it. Holding
        // either shift key shows a waiting tooltip without the delay.
        if (showTooltips && tooltipTime_ != 0 && mouseHover.get() &&
            (tooltipTime_ < now() || GetKey(KeyCode::LeftShift) || GetKey(KeyCode::RightShift))) {
            tooltipObject_ = mouseHover;
            currentTouch = &mouseStates[0];
            currentTouchID = -1;
            ShowTooltip(true);
            currentTouch = nullptr;
        }
    }

    current.reset();
    currentTouchID = -100;
}

}  // namespace dt
