/*
 * Turns raw input events into the state one frame reads: touches with phases, key edges, axes,
 * pointer and wheel. A frame runs beginFrame, then apply for each event, then endFrame. Touches
 * and keys share one rule: a press must be visible for a whole frame, so a release in the same
 * frame is parked in a pending flag and delivered by the next beginFrame. Ended touches stay in
 * touches_ until that call too, which keeps their ids taken while they are still reported.
 */
#include <algorithm>
#include <cmath>

#include "engine/input/input.h"

namespace dt {
namespace {
// A second touch this soon (seconds) after the last one ended, and this near it (pixels),
// counts as a repeated tap.
constexpr double kTapInterval = 0.35;
constexpr float kTapRadius = 40.0f;
// Key-driven axes move toward their target at this many units per second.
constexpr float kAxisSensitivity = 3.0f;
// Used when no key is pressed on the axis; at 60 frames per second a step is 3 / 60 = 0.05, so
// full deflection takes 20 frames to return to 0.
constexpr float kAxisGravity = 3.0f;
// Joystick deflections smaller than this read as rest.
constexpr float kJoystickDeadZone = 0.19f;
}  // namespace

// The erase has to come before the loop: a parked end turns into Ended in the loop, and erasing
// afterwards would drop that touch before a frame could see it.
void InputState::beginFrame(double now, float dt) {
    now_ = now;
    dt_ = dt;
    quit_ = false;
    // Touches reported as ended or canceled last frame are gone; their ids are free again.
    std::erase_if(touches_, [](const TrackedTouch& t) {
        return t.t.phase == TouchPhase::Ended || t.t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches_) {
        t.startOfFrame = t.t.position;
        t.t.deltaPosition = {};
        if (t.pendingEnd || t.pendingCancel) {
            t.t.phase = t.pendingCancel ? TouchPhase::Canceled : TouchPhase::Ended;
            t.t.position = t.pendingPos;
            t.t.deltaPosition = t.pendingPos - t.startOfFrame;
            // Canceled touches leave lastTap_ alone, so they cannot start a double tap. The time
            // stored is this frame's, when the end is reported.
            if (!t.pendingCancel) lastTap_ = {now_, t.pendingPos, t.t.tapCount};
            t.pendingEnd = t.pendingCancel = false;
        } else {
            t.t.phase = TouchPhase::Stationary;
        }
    }
    // Down and up last one frame. A key pressed and released between two polls reads held and down
    // in the first frame, then only up in the second.
    for (auto& k : keys_) {
        k.down = k.up = false;
        if (k.pendingUp) {
            k.pendingUp = false;
            k.held = false;
            k.up = true;
        }
    }
    mouseAtStart_ = mouse_;
    scroll_ = 0;
}

// Skips finished touches, so a finger that lifts and lands again in one frame gets a new entry
// beside the ended one. The pointer goes into touches_ and is invalid after an insert or erase.
InputState::TrackedTouch* InputState::findTouch(int64_t finger) {
    for (auto& t : touches_)
        if (t.finger == finger && t.t.phase != TouchPhase::Ended && t.t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

// Gives the lowest id no entry in touches_ has, ended ones included: with 0 and 2 taken it returns
// 1.
int InputState::freeFingerId() const {
    for (int id = 0;; ++id) {
        bool used =
            std::any_of(touches_.begin(), touches_.end(), [&](const TrackedTouch& t) { return t.t.fingerId == id; });
        if (!used) return id;
    }
}

void InputState::fingerDown(int64_t finger, Vec2 p) {
    TrackedTouch t;
    t.finger = finger;
    t.t.fingerId = freeFingerId();
    t.t.phase = TouchPhase::Began;
    t.t.position = p;
    t.startOfFrame = p;
    // With the last touch ended at 1.00 s, a new one at 1.30 s and 30 pixels away counts as tap 2;
    // at 1.40 s it starts again at 1.
    bool repeat = now_ - lastTap_.time <= kTapInterval && Vec2::distance(p, lastTap_.position) <= kTapRadius;
    t.t.tapCount = repeat ? lastTap_.count + 1 : 1;
    touches_.push_back(t);
}

void InputState::keyDown(KeyCode k) {
    KeyState& s = keys_[idx(k)];
    if (s.pendingUp) {  // released and pressed again within one poll: still held
        s.pendingUp = false;
        return;
    }
    if (s.held) return;  // auto-repeat
    s.held = s.down = true;
}

void InputState::keyUp(KeyCode k) {
    KeyState& s = keys_[idx(k)];
    // focusLost calls this for every key and relies on this check to leave unpressed keys without
    // an up edge.
    if (!s.held) return;
    if (s.down) {
        s.pendingUp = true;  // the down must be seen for one frame first
        return;
    }
    s.held = false;
    s.up = true;
}

void InputState::focusLost() {
    for (auto& t : touches_) {
        if (t.t.phase == TouchPhase::Ended || t.t.phase == TouchPhase::Canceled) continue;
        // A touch that began this frame keeps Began and is canceled by the next beginFrame; the
        // cancel replaces an end that was already waiting.
        if (t.t.phase == TouchPhase::Began) {
            t.pendingCancel = true;
            t.pendingEnd = false;
            t.pendingPos = t.t.position;
        } else {
            t.t.phase = TouchPhase::Canceled;
        }
    }
    for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k) keyUp(static_cast<KeyCode>(k));
    // An axis keeps its last reported value until another event, so a tilted stick is put to rest
    // here.
    joy_[0] = joy_[1] = 0;
}

void InputState::apply(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::FingerDown:
            if (TrackedTouch* t = findTouch(e.finger)) {
                if (!t->pendingEnd && !t->pendingCancel && t->t.phase != TouchPhase::Began)
                    t->t.phase = TouchPhase::Moved;
                t->t.position = e.position;
            } else {
                fingerDown(e.finger, e.position);
            }
            break;
        case K::FingerMove:
            if (TrackedTouch* t = findTouch(e.finger)) {
                if (t->pendingEnd || t->pendingCancel) break;
                // Began must not be overwritten, or the frame would never show the touch starting;
                // the movement still appears in its position and delta.
                if (t->t.phase != TouchPhase::Began) t->t.phase = TouchPhase::Moved;
                t->t.position = e.position;
            } else {
                fingerDown(e.finger, e.position);  // a finger first seen moving still counts
            }
            break;
        case K::FingerUp:
            if (TrackedTouch* t = findTouch(e.finger)) {
                if (t->pendingEnd || t->pendingCancel) break;
                // An up without a position ends the touch where the finger last was.
                Vec2 at = e.hasPosition ? e.position : t->t.position;
                if (t->t.phase == TouchPhase::Began) {
                    t->pendingEnd = true;
                    t->pendingPos = at;
                } else {
                    t->t.phase = TouchPhase::Ended;
                    t->t.position = at;
                    lastTap_ = {now_, at, t->t.tapCount};
                }
            }
            break;
        case K::MouseMove: mouse_ = e.position; break;
        case K::KeyDown:
            // The key becomes an index into keys_, so None and values outside the enumeration are
            // dropped.
            if (e.key > KeyCode::None && e.key < KeyCode::Count) keyDown(e.key);
            break;
        case K::KeyUp:
            if (e.key > KeyCode::None && e.key < KeyCode::Count) keyUp(e.key);
            break;
        case K::Wheel: scroll_ += e.value; break;
        case K::JoystickAxis:
            if (e.axis == 0 || e.axis == 1) joy_[e.axis] = std::clamp(e.value, -1.0f, 1.0f);
            break;
        case K::FocusLost: focusLost(); break;
        case K::Quit: quit_ = true; break;
    }
}

// Opposite directions cancel to 0, and two keys for the same direction count once.
float InputState::keyAxis(KeyCode pos1, KeyCode pos2, KeyCode neg1, KeyCode neg2) const {
    float v = 0;
    if (held(pos1) || held(pos2)) v += 1;
    if (held(neg1) || held(neg2)) v -= 1;
    return v;
}

// Runs after the last event, so deltas are the frame's net movement. The copy is sorted because
// touches_ is in order of arrival: a reused id 0 can stand behind id 1.
void InputState::endFrame() {
    for (auto& t : touches_) t.t.deltaPosition = t.t.position - t.startOfFrame;
    touchView_.clear();
    for (auto& t : touches_) touchView_.push_back(t.t);
    std::sort(touchView_.begin(), touchView_.end(),
              [](const Touch& a, const Touch& b) { return a.fingerId < b.fingerId; });

    float raw[2] = {keyAxis(KeyCode::RightArrow, KeyCode::D, KeyCode::LeftArrow, KeyCode::A),
                    keyAxis(KeyCode::UpArrow, KeyCode::W, KeyCode::DownArrow, KeyCode::S)};
    for (int i = 0; i < 2; ++i) {
        float& s = smooth_[i];
        if (raw[i] == 0) {
            s = mathf::moveTowards(s, 0, kAxisGravity * dt_);
        } else {
            // At -0.8 with right pressed and a frame of 1/60 s, the value goes to 0 and then to
            // 0.05 in the same frame.
            if (s != 0 && (s > 0) != (raw[i] > 0)) s = 0;  // reversal snaps through zero
            s = mathf::moveTowards(s, raw[i], kAxisSensitivity * dt_);
        }
    }
}

// A stick beyond the dead zone replaces the smoothed key value and is returned unscaled; unknown
// names read 0.
float InputState::axis(std::string_view name) const {
    int i = name == "Horizontal" ? 0 : name == "Vertical" ? 1 : -1;
    if (i < 0) return name == "Mouse ScrollWheel" ? scroll_ : 0.0f;
    return std::fabs(joy_[i]) > kJoystickDeadZone ? joy_[i] : smooth_[i];
}

// Same choice as axis, but keys give -1, 0 or 1 at once, without the ramp.
float InputState::axisRaw(std::string_view name) const {
    if (name == "Horizontal") {
        if (std::fabs(joy_[0]) > kJoystickDeadZone) return joy_[0];
        return keyAxis(KeyCode::RightArrow, KeyCode::D, KeyCode::LeftArrow, KeyCode::A);
    }
    if (name == "Vertical") {
        if (std::fabs(joy_[1]) > kJoystickDeadZone) return joy_[1];
        return keyAxis(KeyCode::UpArrow, KeyCode::W, KeyCode::DownArrow, KeyCode::S);
    }
    if (name == "Mouse ScrollWheel") return scroll_;
    return 0;
}

}  // namespace dt
