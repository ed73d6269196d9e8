/*
 * Translates between key names and codes, replays scripted input by poll number, and answers the
 * game's static input queries. Scripted helpers turn gestures into raw events filed under the poll
 * at which they fall due, and takeFrame hands out one poll's worth and moves the timeline on. Long
 * drags are stored as a single record whose moves are computed as each poll arrives. The queries
 * hold no state of their own: they look up the running InputSystem on each call and fall back to
 * neutral values when there is none.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace dt {
namespace {

struct KeyNameEntry {
    KeyCode key;
    std::string_view name;
};

// Built once, on the first call. The names view string literals, so the views that keyName returns
// stay valid for the whole run.
const std::vector<KeyNameEntry>& keyNames() {
    static const std::vector<KeyNameEntry> names = [] {
        std::vector<KeyNameEntry> v = {
            {KeyCode::Backspace, "backspace"},
            {KeyCode::Tab, "tab"},
            {KeyCode::Return, "return"},
            {KeyCode::Escape, "escape"},
            {KeyCode::Space, "space"},
            {KeyCode::Delete, "delete"},
            {KeyCode::UpArrow, "up"},
            {KeyCode::DownArrow, "down"},
            {KeyCode::RightArrow, "right"},
            {KeyCode::LeftArrow, "left"},
            {KeyCode::LeftShift, "left shift"},
            {KeyCode::RightShift, "right shift"},
            {KeyCode::LeftControl, "left ctrl"},
            {KeyCode::RightControl, "right ctrl"},
            {KeyCode::LeftAlt, "left alt"},
            {KeyCode::RightAlt, "right alt"},
            {KeyCode::Back, "back"},
            {KeyCode::Mouse0, "mouse 0"},
            {KeyCode::Mouse1, "mouse 1"},
            {KeyCode::Mouse2, "mouse 2"},
        };
        static const std::array<std::string_view, 26> letters = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                                                 "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                                                 "s", "t", "u", "v", "w", "x", "y", "z"};
        // Relies on the letters being consecutive in KeyCode: i = 3 pairs KeyCode::D with "d". The
        // digit, function-key and joystick loops below need the same of their ranges, so inserting
        // an enumerator inside one would shift its names.
        for (int i = 0; i < 26; ++i) v.push_back({static_cast<KeyCode>(static_cast<int>(KeyCode::A) + i), letters[i]});
        static const std::array<std::string_view, 10> digits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        for (int i = 0; i < 10; ++i)
            v.push_back({static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + i), digits[i]});
        static const std::array<std::string_view, 12> fkeys = {"f1", "f2", "f3", "f4",  "f5",  "f6",
                                                               "f7", "f8", "f9", "f10", "f11", "f12"};
        for (int i = 0; i < 12; ++i) v.push_back({static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + i), fkeys[i]});
        static const std::array<std::string_view, kJoystickButtons> joy = {
            "joystick button 0", "joystick button 1", "joystick button 2", "joystick button 3", "joystick button 4",
            "joystick button 5", "joystick button 6", "joystick button 7", "joystick button 8", "joystick button 9"};
        for (int i = 0; i < kJoystickButtons; ++i)
            v.push_back({static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + i), joy[i]});
        return v;
    }();
    return names;
}

// Null when no InputSystem is running, which each query has to check. The pointer is borrowed and
// looked up afresh rather than kept, since the module can go away.
const InputState* state() {
    InputSystem* s = InputSystem::get();
    return s ? &s->state() : nullptr;
}

bool validButton(int b) { return b >= 0 && b <= 2; }
// Expects a button that validButton accepts; 3 would already run into the joystick codes.
KeyCode mouseKey(int b) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b); }

}  // namespace

// Ignores case but does not trim: "Mouse 0" is found, " a" is not.
std::optional<KeyCode> keyFromName(std::string_view name) {
    std::string lower(name);
    // Taking unsigned char matters, because std::tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (auto& e : keyNames())
        if (e.name == lower) return e.key;
    return std::nullopt;
}

// The "none" fallback does not convert back, as keyFromName knows no such name.
std::string_view keyName(KeyCode key) {
    for (auto& e : keyNames())
        if (e.key == key) return e.name;
    return "none";
}

// ---- scripted source ----

void ScriptedInput::pushAt(uint64_t poll, uint64_t order, const InputEvent& e) { queue_[poll].push_back({order, e}); }

// Turns the relative frame into an absolute poll: with poll_ at 5, frame 2 is filed under 7.
// Negative frames count as 0. The growing order number records queue order across later merging.
void ScriptedInput::push(InputEvent e, int frame) {
    pushAt(poll_ + static_cast<uint64_t>(std::max(0, frame)), order_++, e);
}

void ScriptedInput::touchDown(Vec2 p, int finger, int frame) {
    InputEvent e;
    e.kind = InputEvent::Kind::FingerDown;
    e.finger = fingerKey(finger);
    e.position = p;
    push(e, frame);
}

void ScriptedInput::touchMove(Vec2 p, int finger, int frame) {
    InputEvent e;
    e.kind = InputEvent::Kind::FingerMove;
    e.finger = fingerKey(finger);
    e.position = p;
    push(e, frame);
}

void ScriptedInput::touchUp(int finger, int frame) {
    InputEvent e;
    e.kind = InputEvent::Kind::FingerUp;
    e.finger = fingerKey(finger);
    e.hasPosition = false;  // lifted where it last was
    push(e, frame);
}

// Putting the lift one poll later, for a frame of 0 or more, lets the touch span two input stages.
void ScriptedInput::tap(Vec2 p, int finger, int frame) {
    touchDown(p, finger, frame);
    touchUp(finger, frame + 1);
}

// A length of 0 or less is raised to 1, which makes it the same as a tap.
void ScriptedInput::hold(Vec2 p, int frames, int finger, int frame) {
    touchDown(p, finger, frame);
    touchUp(finger, frame + std::max(1, frames));
}

// With poll_ at 10, frame 0 and frames 4, the finger goes down at poll 10, moves at 11 to 14 and
// lifts at 15. All parts share one order number, so the drag keeps its place among other events in
// every stage it touches.
void ScriptedInput::drag(Vec2 from, Vec2 to, int frames, int finger, int frame) {
    const uint64_t start = poll_ + static_cast<uint64_t>(std::max(0, frame));
    // At least one move is kept, which also keeps the divisor in takeFrame from being zero.
    const uint64_t last = start + static_cast<uint64_t>(std::max(1, frames));
    const uint64_t order = order_++;
    InputEvent e;
    e.kind = InputEvent::Kind::FingerDown;
    e.finger = fingerKey(finger);
    e.position = from;
    pushAt(start, order, e);
    waitingDrags_.emplace(start + 1, std::pair(order, Drag{start, last, from, to, e.finger}));
    // The same event is reused, so the lift carries the finger key set above.
    e.kind = InputEvent::Kind::FingerUp;
    e.hasPosition = false;
    pushAt(last + 1, order, e);
}

void ScriptedInput::keyDown(KeyCode k, int frame) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.key = k;
    push(e, frame);
}

void ScriptedInput::keyUp(KeyCode k, int frame) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyUp;
    e.key = k;
    push(e, frame);
}

void ScriptedInput::keyPress(KeyCode k, int frame) {
    keyDown(k, frame);
    keyUp(k, frame + 1);
}

void ScriptedInput::mouseMove(Vec2 p, int frame) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.position = p;
    push(e, frame);
}

void ScriptedInput::mouseButton(int button, bool down, int frame) {
    // Unknown buttons are dropped without queuing anything. Valid ones travel as key events, since
    // mouse buttons share the key codes.
    if (!validButton(button)) return;
    down ? keyDown(mouseKey(button), frame) : keyUp(mouseKey(button), frame);
}

void ScriptedInput::scroll(float notches, int frame) {
    InputEvent e;
    e.kind = InputEvent::Kind::Wheel;
    e.value = notches;
    push(e, frame);
}

// Merges two ordered sources, the events queued for this poll and one computed move per active
// drag, by order number. Both are already sorted: order_ only grows, and movingDrags_ is keyed by
// it.
std::vector<InputEvent> ScriptedInput::takeFrame() {
    // Drags wait under the poll of their first move, so a stage never looks at those that start
    // later.
    while (!waitingDrags_.empty() && waitingDrags_.begin()->first <= poll_) {
        auto node = waitingDrags_.extract(waitingDrags_.begin());
        movingDrags_.emplace(node.mapped().first, node.mapped().second);
    }
    std::vector<Entry> due;
    if (!queue_.empty() && queue_.begin()->first <= poll_) {
        due = std::move(queue_.begin()->second);
        queue_.erase(queue_.begin());
    }
    std::vector<InputEvent> out;
    out.reserve(due.size() + movingDrags_.size());
    // The moves of the drags queued before `order`, merged in queue order with this stage's events.
    auto drag = movingDrags_.begin();
    // Emits moves up to the given order and leaves `drag` where it stopped, so each drag moves
    // once per stage. With a drag of order 3 and events of orders 1 and 5, the output is event 1,
    // the move, event 5.
    auto movesBefore = [&](uint64_t order) {
        for (; drag != movingDrags_.end() && drag->first < order;) {
            const Drag& d = drag->second;
            const uint64_t i = poll_ - d.start, frames = d.last - d.start;
            InputEvent e;
            e.kind = InputEvent::Kind::FingerMove;
            e.finger = d.finger;
            // For a drag with start 10 and last 14, poll 12 gives 2/4, the midpoint. The last poll
            // uses `to` itself, so the end point is free of rounding error.
            e.position =
                poll_ == d.last ? d.to : Vec2::lerp(d.from, d.to, static_cast<float>(i) / static_cast<float>(frames));
            out.push_back(e);
            // A finished drag is erased here; erase returns the next iterator, and `d` must not be
            // read afterwards.
            drag = poll_ == d.last ? movingDrags_.erase(drag) : std::next(drag);
        }
    };
    for (const Entry& e : due) {
        movesBefore(e.order);
        out.push_back(e.event);
    }
    // Flushes the drags queued after the last event, or all of them when the stage has no events.
    movesBefore(UINT64_MAX);
    // Advances on empty stages too, because queued frames are counted in polls.
    ++poll_;
    return out;
}

// poll_ and order_ keep running, so later pushes still count from the next stage. Queued lifts and
// key releases are dropped too, so a script cleared midway has to queue its own releases.
void ScriptedInput::clear() {
    queue_.clear();
    waitingDrags_.clear();
    movingDrags_.clear();
}

// A freshly queued drag counts as three entries: its down, its up and the one record for its
// moves.
size_t ScriptedInput::storedEntries() const {
    size_t n = waitingDrags_.size() + movingDrags_.size();
    for (const auto& [poll, entries] : queue_) n += entries.size();
    return n;
}

// ---- queries ----

int Input::touchCount() {
    const InputState* s = state();
    return s ? static_cast<int>(s->touches().size()) : 0;
}

// An index out of range gives a default Touch, which reads as finger 0 in phase Began, so callers
// should check touchCount first.
Touch Input::touch(int i) {
    const InputState* s = state();
    if (!s || i < 0 || i >= static_cast<int>(s->touches().size())) return {};
    return s->touches()[static_cast<size_t>(i)];
}

Vec2 Input::mousePosition() {
    const InputState* s = state();
    return s ? s->mousePosition() : Vec2{};
}

Vec2 Input::mouseDelta() {
    const InputState* s = state();
    return s ? s->mouseDelta() : Vec2{};
}

// The range test runs first and short-circuits, so a bad button never reaches mouseKey.
bool Input::mouseButtonDown(int b) { return validButton(b) && keyDown(mouseKey(b)); }
bool Input::mouseButton(int b) { return validButton(b) && key(mouseKey(b)); }
bool Input::mouseButtonUp(int b) { return validButton(b) && keyUp(mouseKey(b)); }

float Input::mouseScroll() {
    const InputState* s = state();
    return s ? s->scroll() : 0.0f;
}

// The state array is indexed directly by key code, so None, Count and anything beyond them are
// rejected before the lookup.
bool Input::keyDown(KeyCode k) {
    const InputState* s = state();
    return s && k > KeyCode::None && k < KeyCode::Count && s->down(k);
}
bool Input::key(KeyCode k) {
    const InputState* s = state();
    return s && k > KeyCode::None && k < KeyCode::Count && s->held(k);
}
bool Input::keyUp(KeyCode k) {
    const InputState* s = state();
    return s && k > KeyCode::None && k < KeyCode::Count && s->up(k);
}
// Searches the name table on each call; the KeyCode overload avoids that.
bool Input::keyDown(std::string_view name) {
    auto k = keyFromName(name);
    return k && keyDown(*k);
}
bool Input::key(std::string_view name) {
    auto k = keyFromName(name);
    return k && key(*k);
}
bool Input::keyUp(std::string_view name) {
    auto k = keyFromName(name);
    return k && keyUp(*k);
}

bool Input::backKeyDown() { return keyDown(KeyCode::Escape) || keyDown(KeyCode::Back); }

float Input::axis(std::string_view name) {
    const InputState* s = state();
    return s ? s->axis(name) : 0.0f;
}
float Input::axisRaw(std::string_view name) {
    const InputState* s = state();
    return s ? s->axisRaw(name) : 0.0f;
}

// Unlike key names, button names are matched exactly, so "jump" reads as not pressed.
bool Input::buttonDown(std::string_view name) { return name == "Jump" && keyDown(KeyCode::Space); }
bool Input::button(std::string_view name) { return name == "Jump" && key(KeyCode::Space); }
bool Input::buttonUp(std::string_view name) { return name == "Jump" && keyUp(KeyCode::Space); }

}  // namespace dt
