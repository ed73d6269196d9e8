// Input: touches, mouse, keys, joystick buttons and named axes, read once per frame.
//
// The InputSystem module polls its sources in the engine's input stage (EngineModule::pollInput):
// the window system's event queue (SDL) and the scripted source, which feeds the same raw events
// from a timeline so that tests and headless replays drive the game exactly like a finger would.
// Everything the game reads goes through the static dt::Input queries, which describe the state
// of the current frame and do not change until the next input stage.
//
// Positions are screen pixels in the engine's screen convention: origin at the bottom-left
// corner, x to the right, y up (see engine/render/render.h).
//
// Per-frame rules:
//  - A touch reports Began in its first frame, then Moved or Stationary, and Ended (or Canceled
//    when the window loses focus) in its last frame; a touch that goes down and up between two
//    polls still reports Began, and Ended one frame later, so no tap is lost.
//  - Keys and buttons report down in the frame they went down, held while down, up in the frame
//    they went up; a press and release within one poll is reported as down, then up next frame.
//  - Losing focus cancels every touch and releases every key and button.
// Main thread only. Without an InputSystem every query reads as "nothing pressed".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

union SDL_Event;

namespace dt {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;  // small, non-negative, reused once the touch has ended
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;       // pixels
    Vec2 deltaPosition;  // movement since the previous frame, pixels
    int tapCount = 1;    // 2 for the second quick tap at about the same place, and so on
};

// Keys, mouse buttons and joystick buttons share one code space.
enum class KeyCode : int {
    None = 0,
    Backspace,
    Tab,
    Return,
    Escape,
    Space,
    Delete,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    UpArrow,
    DownArrow,
    RightArrow,
    LeftArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Back,  // the phone's system back button
    Mouse0,
    Mouse1,
    Mouse2,  // left, right, middle
    JoystickButton0,
    JoystickButton1,
    JoystickButton2,
    JoystickButton3,
    JoystickButton4,
    JoystickButton5,
    JoystickButton6,
    JoystickButton7,
    JoystickButton8,
    JoystickButton9,
    Count
};
inline constexpr int kJoystickButtons = 10;

// Key names as the input script and settings write them: lower-case, e.g. "escape", "space",
// "a", "0", "left", "mouse 0", "joystick button 1". Unknown names give std::nullopt.
std::optional<KeyCode> keyFromName(std::string_view name);
std::string_view keyName(KeyCode key);

// A raw input event, as a source delivers it. Finger keys are the source's own ids (any value);
// the input state maps them to small finger ids.
struct InputEvent {
    enum class Kind {
        FingerDown,
        FingerMove,
        FingerUp,
        MouseMove,
        KeyDown,
        KeyUp,
        Wheel,
        JoystickAxis,
        FocusLost,
        Quit
    };
    Kind kind = Kind::FocusLost;
    int64_t finger = 0;           // finger events
    Vec2 position;                // finger and mouse-move events, pixels
    bool hasPosition = true;      // false: a finger lifts where it last was
    KeyCode key = KeyCode::None;  // key, mouse-button and joystick-button events
    float value = 0;              // wheel: notches (positive away from the user); joystick axis: -1..1
    int axis = 0;                 // joystick axis: 0 horizontal, 1 vertical (positive up)
};

// The state of one frame, built from raw events. Part of InputSystem; separate so that the
// rules above can be exercised without a window system.
class InputState {
public:
    // Starts a frame: touches that ended last frame are dropped, pending releases land, the
    // per-frame flags clear. now is the engine's real time in seconds; dt the unscaled frame time.
    void beginFrame(double now, float dt);
    void apply(const InputEvent& e);
    // Ends the event pass of a frame: axes are smoothed.
    void endFrame();

    const std::vector<Touch>& touches() const { return touchView_; }
    bool held(KeyCode k) const { return keys_[idx(k)].held; }
    bool down(KeyCode k) const { return keys_[idx(k)].down; }
    bool up(KeyCode k) const { return keys_[idx(k)].up; }
    Vec2 mousePosition() const { return mouse_; }
    Vec2 mouseDelta() const { return mouse_ - mouseAtStart_; }
    float scroll() const { return scroll_; }
    float axis(std::string_view name) const;
    float axisRaw(std::string_view name) const;
    bool quitRequested() const { return quit_; }
    void clearQuit() { quit_ = false; }

private:
    struct KeyState {
        bool held = false, down = false, up = false, pendingUp = false;
    };
    struct TrackedTouch {
        int64_t finger = 0;
        Touch t;
        Vec2 startOfFrame;
        bool pendingEnd = false, pendingCancel = false;
        Vec2 pendingPos;
    };
    static size_t idx(KeyCode k) { return static_cast<size_t>(k); }
    void keyDown(KeyCode k);
    void keyUp(KeyCode k);
    void fingerDown(int64_t finger, Vec2 p);
    void focusLost();
    TrackedTouch* findTouch(int64_t finger);
    int freeFingerId() const;
    float keyAxis(KeyCode pos1, KeyCode pos2, KeyCode neg1, KeyCode neg2) const;

    KeyState keys_[static_cast<size_t>(KeyCode::Count)];
    std::vector<TrackedTouch> touches_;
    std::vector<Touch> touchView_;
    Vec2 mouse_, mouseAtStart_;
    float scroll_ = 0;
    float joy_[2] = {0, 0};
    float smooth_[2] = {0, 0};
    double now_ = 0;
    float dt_ = 0;
    bool quit_ = false;
    // The last ended touch, for tap counting.
    struct LastTap {
        double time = -1e9;
        Vec2 position;
        int count = 0;
    } lastTap_;
};

// A timeline of raw events by frame, fed to the input state in the input stage. Frame 0 is the
// first input stage after the events were queued; helpers expand taps, holds and drags into
// finger events. Finger numbers are the script's own; they become small finger ids in order of
// use, so the first finger put down is finger id 0.
class ScriptedInput {
public:
    // Queues an event for the input stage `frame` polls from now (0: the next one).
    void push(InputEvent e, int frame = 0);

    void touchDown(Vec2 p, int finger = 0, int frame = 0);
    void touchMove(Vec2 p, int finger = 0, int frame = 0);
    void touchUp(int finger = 0, int frame = 0);
    // Down in `frame`, up in the frame after.
    void tap(Vec2 p, int finger = 0, int frame = 0);
    // Down in `frame`, up `frames` later.
    void hold(Vec2 p, int frames, int finger = 0, int frame = 0);
    // Down at `from` in `frame`, moving evenly to reach `to` `frames` later, up the frame after.
    void drag(Vec2 from, Vec2 to, int frames, int finger = 0, int frame = 0);
    void keyDown(KeyCode k, int frame = 0);
    void keyUp(KeyCode k, int frame = 0);
    // Down in `frame`, up in the frame after.
    void keyPress(KeyCode k, int frame = 0);
    void mouseMove(Vec2 p, int frame = 0);
    void mouseButton(int button, bool down, int frame = 0);
    void scroll(float notches, int frame = 0);

    // The events of the next input stage, removed from the timeline; advances the timeline.
    // Events of one stage come in the order they were queued. Costs what that stage holds, not
    // what the whole timeline holds.
    std::vector<InputEvent> takeFrame();
    bool idle() const { return queue_.empty() && waitingDrags_.empty() && movingDrags_.empty(); }
    void clear();
    // How many entries the timeline keeps in memory: one per queued event, and one per drag
    // whatever its length (its moves are made as their stages come).
    size_t storedEntries() const;

private:
    static int64_t fingerKey(int finger) { return -1000 - static_cast<int64_t>(finger); }
    struct Entry {
        uint64_t order;  // queue order, which sorts the events of one stage
        InputEvent event;
    };
    // The moves of a drag that went down in stage `start`: one in each stage after it up to
    // `last`, evenly from `from`, the last one at `to`.
    struct Drag {
        uint64_t start, last;
        Vec2 from, to;
        int64_t finger;
    };
    void pushAt(uint64_t poll, uint64_t order, const InputEvent& e);
    // Pending events by absolute poll number, each stage's in queue order.
    std::map<uint64_t, std::vector<Entry>> queue_;
    // Drags by the poll of their first move, and the drags moving now by queue order.
    std::multimap<uint64_t, std::pair<uint64_t, Drag>> waitingDrags_;
    std::map<uint64_t, Drag> movingDrags_;
    uint64_t poll_ = 0;
    uint64_t order_ = 0;
};

// Reads an input script: one command per line, `#` starts a comment. See README.md, section
// "Input scripts". On bad text logs one line naming the source and the line number and returns
// false, leaving `into` untouched.
bool loadInputScript(std::string_view text, const std::string& source, ScriptedInput& into);
bool loadInputScriptFile(const std::string& path, ScriptedInput& into);

struct InputConfig {
    bool useSdl = true;  // read the window system's event queue (needs SDL's event subsystem)
    // Output size in pixels when no window exists (headless); a window's own size wins.
    int width = 1280, height = 720;
    // Optional: the output size in pixels; replaces the lookup above (the render module's size).
    std::function<Vec2()> screenSize;
};

class InputSystem : public EngineModule {
public:
    explicit InputSystem(InputConfig config = {});
    ~InputSystem() override;

    // The module of the running engine, or nullptr.
    static InputSystem* get();

    ScriptedInput& script() { return script_; }
    const InputState& state() const { return state_; }

    // Feeds one window-system event as if it came from the queue this frame (tests, and engine
    // modules that own an event source of their own). Legal any time; applied at the next poll.
    void injectSdlEvent(const SDL_Event& e);
    // Engine modules that need the window-system events too (the GUI pass) see each one, in
    // queue order, during the input stage. Returns an id for removeSdlListener; a module that
    // may outlive the input module removes its listener through InputSystem::get(), which reads
    // nullptr once the input module is gone.
    int addSdlListener(std::function<void(const SDL_Event&)> fn);
    void removeSdlListener(int id);

    // The output size in pixels used for touch positions.
    Vec2 screenSize() const;

    void pollInput() override;

private:
    struct Sdl;
    void translate(const SDL_Event& e, std::vector<InputEvent>& out);
    Vec2 fromWindow(uint32_t windowId, float x, float y) const;

    InputConfig config_;
    InputState state_;
    ScriptedInput script_;
    std::unique_ptr<Sdl> sdl_;
    std::vector<std::pair<int, std::function<void(const SDL_Event&)>>> listeners_;
    int nextListener_ = 1;
};

// Game-facing queries over the current frame's state.
class Input {
public:
    static int touchCount();
    // i in [0, touchCount()); touches are in order of their finger ids.
    static Touch touch(int i);
    static Vec2 mousePosition();
    static Vec2 mouseDelta();
    // button 0 left, 1 right, 2 middle.
    static bool mouseButtonDown(int button);
    static bool mouseButton(int button);  // held
    static bool mouseButtonHeld(int button) { return mouseButton(button); }
    static bool mouseButtonUp(int button);
    // Scroll wheel notches of this frame, summed (positive away from the user).
    static float mouseScroll();
    static bool keyDown(KeyCode k);
    static bool key(KeyCode k);  // held
    static bool keyHeld(KeyCode k) { return key(k); }
    static bool keyUp(KeyCode k);
    // By name (see keyFromName); unknown names read as not pressed.
    static bool keyDown(std::string_view name);
    static bool key(std::string_view name);
    static bool keyUp(std::string_view name);
    // The back key: Escape or the phone's back button went down this frame.
    static bool backKeyDown();
    // Named axes: "Horizontal" (left/right arrows, A/D, joystick x), "Vertical" (up/down
    // arrows, W/S, joystick y), "Mouse ScrollWheel". axis() eases key input toward its target
    // (3 units per second, snapping through zero on reversal); axisRaw() is -1, 0 or 1 for keys.
    // Unknown names read 0.
    static float axis(std::string_view name);
    static float axisRaw(std::string_view name);
    // Named buttons: "Jump" (Space). Unknown names read as not pressed.
    static bool buttonDown(std::string_view name);
    static bool button(std::string_view name);  // held
    static bool buttonHeld(std::string_view name) { return button(name); }
    static bool buttonUp(std::string_view name);
};

}  // namespace dt
