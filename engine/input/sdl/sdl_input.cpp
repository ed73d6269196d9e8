// The input module on SDL: owns the window system's event pump. Every event reaches the GUI
// listeners first, then becomes raw input events for the frame's state.
#include <SDL.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace dt {
namespace {
// The most recently constructed system, or null when there is none.
InputSystem* g_input = nullptr;

// The letter, digit and F-key ranges rely on both enumerations being consecutive there: SDLK_c is
// SDLK_a + 2 and becomes A + 2. Keys without a counterpart give None, which translate drops.
KeyCode fromSdlKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_AC_BACK: return KeyCode::Back;
        default: return KeyCode::None;
    }
}

// SDL numbers the buttons left, middle, right, while Mouse1 is the right one here, so an offset
// would swap two of them.
KeyCode fromSdlMouseButton(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return KeyCode::Mouse0;
        case SDL_BUTTON_RIGHT: return KeyCode::Mouse1;
        case SDL_BUTTON_MIDDLE: return KeyCode::Mouse2;
        default: return KeyCode::None;
    }
}

// SDL finger ids become non-negative keys; the scripted source uses negative ones.
int64_t fingerKey(SDL_TouchID device, SDL_FingerID finger) {
    // The device's low 15 bits sit above the finger's low 32, which leaves the sign bit clear:
    // device 2 with finger 5 gives 0x200000005.
    return (static_cast<int64_t>(device & 0x7FFF) << 32) | (static_cast<int64_t>(finger) & 0xFFFFFFFF);
}
}  // namespace

// ok is set only once SDL's events have started, and polling, window queries and shutdown depend
// on it. Injected events wait for the next pollInput. The joystick handles are owned here and
// closed on removal or in the destructor.
struct InputSystem::Sdl {
    bool ok = false;
    std::vector<SDL_Event> injected;
    std::vector<SDL_Joystick*> joysticks;
};

InputSystem::InputSystem(InputConfig config) : config_(std::move(config)), sdl_(std::make_unique<Sdl>()) {
    g_input = this;
    // Without SDL, ok stays false; injected and scripted events still pass through pollInput.
    if (!config_.useSdl) return;
    // One tap must never arrive twice: no mouse events made from touches, and no touches made
    // from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        Log::error(std::string("input: cannot start the window system's events: ") + SDL_GetError());
        return;
    }
    sdl_->ok = true;
    // The device language follows the window system's preferred locales ("zh_CN", "en_US").
    Platform::setPreferredLocaleSource([] {
        std::vector<std::string> codes;
        if (SDL_Locale* list = SDL_GetPreferredLocales()) {
            // The list ends at an entry with a null language, and country may be null, which gives
            // "en" instead of "en_US". One SDL_free releases the whole list.
            for (SDL_Locale* l = list; l->language; ++l)
                codes.push_back(std::string(l->language) +
                                (l->country ? std::string("_") + l->country : std::string()));
            SDL_free(list);
        }
        return codes;
    });
    // Joysticks are optional: without the subsystem their events simply never come.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) SDL_JoystickEventState(SDL_ENABLE);
}

InputSystem::~InputSystem() {
    // Handles are closed before the joystick subsystem that they belong to shuts down.
    for (SDL_Joystick* j : sdl_->joysticks) SDL_JoystickClose(j);
    if (sdl_->ok) {
        if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    // If a newer system has registered itself since, its pointer and locale source must stay in
    // place.
    if (g_input == this) {
        g_input = nullptr;
        Platform::setPreferredLocaleSource({});
    }
}

InputSystem* InputSystem::get() { return g_input; }

void InputSystem::injectSdlEvent(const SDL_Event& e) { sdl_->injected.push_back(e); }

int InputSystem::addSdlListener(std::function<void(const SDL_Event&)> fn) {
    listeners_.emplace_back(nextListener_, std::move(fn));
    // Ids count up and are not reused, so an old id cannot remove a later listener.
    return nextListener_++;
}

void InputSystem::removeSdlListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

// Tries the configured callback, then the pixel size of the window with keyboard or mouse focus,
// then the configured width and height, which also serve when no window has focus.
Vec2 InputSystem::screenSize() const {
    if (config_.screenSize) return config_.screenSize();
    if (sdl_->ok) {
        SDL_Window* w = SDL_GetKeyboardFocus();
        if (!w) w = SDL_GetMouseFocus();
        if (w) {
            int pw = 0, ph = 0;
            SDL_GetWindowSizeInPixels(w, &pw, &ph);
            if (pw > 0 && ph > 0) return {static_cast<float>(pw), static_cast<float>(ph)};
        }
    }
    return {static_cast<float>(config_.width), static_cast<float>(config_.height)};
}

// Window events come in window units with y down; the result is in pixels with y up. For an
// 800x600 window of 1600x1200 pixels, (100, 50) becomes (200, 1100). An id of 0 or an unknown
// window leaves the scale at 1 and only flips y.
Vec2 InputSystem::fromWindow(uint32_t windowId, float x, float y) const {
    Vec2 size = screenSize();
    SDL_Window* w = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    float sx = 1, sy = 1;
    if (w) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = size.x / static_cast<float>(ww);
            sy = size.y / static_cast<float>(wh);
        }
    }
    return {x * sx, size.y - y * sy};
}

// Appends zero, one or two input events per SDL event and leaves state_ untouched; pollInput
// applies them later. Joystick arrival and removal only change the list of open handles.
void InputSystem::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    using K = InputEvent::Kind;
    InputEvent ev;
    switch (e.type) {
        case SDL_QUIT:
            ev.kind = K::Quit;
            out.push_back(ev);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                ev.kind = K::Quit;
                out.push_back(ev);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ev.kind = K::FocusLost;
                out.push_back(ev);
            }
            break;
        // Going to the background counts as losing focus, so touches are canceled and held keys
        // released, as their own up events may not arrive.
        case SDL_APP_WILLENTERBACKGROUND:
            ev.kind = K::FocusLost;
            out.push_back(ev);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // made from the mouse
            Vec2 size = screenSize();
            ev.kind = e.type == SDL_FINGERDOWN ? K::FingerDown : e.type == SDL_FINGERUP ? K::FingerUp : K::FingerMove;
            ev.finger = fingerKey(e.tfinger.touchId, e.tfinger.fingerId);
            // Normalised 0..1 from the window's top-left.
            ev.position = {e.tfinger.x * size.x, (1.0f - e.tfinger.y) * size.y};
            out.push_back(ev);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // made from a touch
            ev.kind = K::MouseMove;
            ev.position = fromWindow(e.motion.windowID, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            out.push_back(ev);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            KeyCode k = fromSdlMouseButton(e.button.button);
            if (k == KeyCode::None) break;
            // The pointer moves first, so whoever sees the button edge also finds the mouse where
            // the click happened.
            ev.kind = K::MouseMove;
            ev.position = fromWindow(e.button.windowID, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            out.push_back(ev);
            ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::KeyDown : K::KeyUp;
            ev.key = k;
            out.push_back(ev);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // preciseY carries fractions of a step; when it is 0 the whole-step y is used instead.
            float v = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) v = -v;
            ev.kind = K::Wheel;
            ev.value = v;
            out.push_back(ev);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Repeats are dropped here, so holding a key produces a single KeyDown.
            if (e.key.repeat) break;
            KeyCode k = fromSdlKey(e.key.keysym.sym);
            if (k == KeyCode::None) break;
            ev.kind = e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
            ev.key = k;
            out.push_back(ev);
            break;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            // Keeps the sum below within the joystick button codes; higher buttons would run into
            // whatever code follows them.
            if (e.jbutton.button >= kJoystickButtons) break;
            ev.kind = e.type == SDL_JOYBUTTONDOWN ? K::KeyDown : K::KeyUp;
            ev.key = static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + e.jbutton.button);
            out.push_back(ev);
            break;
        case SDL_JOYAXISMOTION:
            // Only the first two axes are used, 0 for horizontal and 1 for vertical.
            if (e.jaxis.axis > 1) break;
            ev.kind = K::JoystickAxis;
            ev.axis = e.jaxis.axis;
            // The device's range is -32768 to 32767, so the lowest value comes out just past -1;
            // apply clamps it.
            ev.value = static_cast<float>(e.jaxis.value) / 32767.0f;
            if (ev.axis == 1) ev.value = -ev.value;  // the device's y points down
            out.push_back(ev);
            break;
        case SDL_JOYDEVICEADDED:
            // In this event `which` is a device index, while in the removal event it is an
            // instance id, hence the lookup by SDL_JoystickInstanceID below. A device that fails
            // to open is not stored.
            if (SDL_Joystick* j = SDL_JoystickOpen(e.jdevice.which)) sdl_->joysticks.push_back(j);
            break;
        case SDL_JOYDEVICEREMOVED:
            std::erase_if(sdl_->joysticks, [&](SDL_Joystick* j) {
                if (SDL_JoystickInstanceID(j) != e.jdevice.which) return false;
                SDL_JoystickClose(j);
                return true;
            });
            break;
        default: break;
    }
}

// Runs one input stage: begin the frame, collect events from SDL, the injected list and the script
// in that order, apply them, and end the frame. Nothing reaches state_ until all sources are read,
// so listeners still see the state as beginFrame left it.
void InputSystem::pollInput() {
    state_.beginFrame(Time::realtimeSinceStartup(), Time::unscaledDeltaTime());
    std::vector<InputEvent> events;
    auto take = [&](const SDL_Event& e) {
        // A listener may remove itself: iterate over a copy.
        auto ls = listeners_;
        // Because of the copy, a listener removed during this event may still be called for it,
        // and one added now first hears the next event.
        for (auto& l : ls) l.second(e);
        translate(e, events);
    };
    if (sdl_->ok) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) take(e);
    }
    // Swapping the list out lets a listener inject during the loop: the new event lands in the
    // emptied member and waits for the next poll, instead of growing the vector being walked.
    std::vector<SDL_Event> injected;
    injected.swap(sdl_->injected);
    for (auto& e : injected) take(e);
    // Called on every poll, even when no script event is due, since the script counts its frames
    // in input stages.
    for (auto& e : script_.takeFrame()) events.push_back(e);
    for (auto& e : events) state_.apply(e);
    state_.endFrame();
    // Asked after endFrame, so the frame's state is complete before the engine hears of the quit.
    if (state_.quitRequested()) Engine::current().requestQuit();
}

}  // namespace dt
