// The input module driven by real window-system events (SDL's queue) and by the scripted source.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

namespace {

// Screen size given to the module. SDL reports touches as fractions of the window, so the expected
// pixel positions are fractions times these.
constexpr float kW = 1280, kH = 720;

// Takes x and y as fractions from 0 to 1, with y counted down from the top as SDL does. The touch
// id only has to differ from SDL_MOUSE_TOUCHID, which marks touches made from a mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Only the key code is filled in and the scan code stays zero, so these tests cover keys looked up
// by code.
SDL_Event key(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// Positions are window pixels from the top left. The last argument names the mouse: 0 stands for a
// real one, while SDL_TOUCH_MOUSEID marks a click made from a touch.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// SDL copies the event into its queue and returns 1 when it was added, 0 when a filter dropped it
// and a negative number on error. A failed assert leaves only this helper; the calling test runs
// on.
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

}  // namespace

class InputTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InputConfig cfg;
        cfg.width = static_cast<int>(kW);
        cfg.height = static_cast<int>(kH);
        input = engine->addModule(std::make_unique<InputSystem>(cfg));
    }
    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. With a
    // wrong count the test is marked failed but still goes on to read touch 0.
    Touch only() {
        EXPECT_EQ(Input::touchCount(), 1);
        return Input::touch(0);
    }
    InputSystem* input = nullptr;
};

TEST_F(InputTest, TouchGoesThroughItsPhasesInPixelsWithBottomLeftOrigin) {
    push(finger(SDL_FINGERDOWN, 991, 0.25f, 0.25f));
    step();
    Touch t = only();
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.fingerId, 0);
    // A quarter of 1280 is 320. A quarter down from the top of 720 is 540 up from the bottom.
    EXPECT_FLOAT_EQ(t.position.x, 0.25f * kW);
    EXPECT_FLOAT_EQ(t.position.y, 0.75f * kH);  // y up
    EXPECT_EQ(t.tapCount, 1);

    step();
    EXPECT_EQ(only().phase, TouchPhase::Stationary);

    push(finger(SDL_FINGERMOTION, 991, 0.5f, 0.25f));
    step();
    t = only();
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(t.deltaPosition.x, 0.25f * kW);
    EXPECT_FLOAT_EQ(t.deltaPosition.y, 0);

    // The delta covers one frame only, so with no new motion it falls back to zero.
    step();
    EXPECT_EQ(only().deltaPosition, Vec2{});

    push(finger(SDL_FINGERUP, 991, 0.5f, 0.25f));
    step();
    EXPECT_EQ(only().phase, TouchPhase::Ended);
    // An ended touch is reported for exactly one frame and then leaves the list.
    step();
    EXPECT_EQ(Input::touchCount(), 0);
}

// Both events are read in the same poll, but the lift is held back one frame so that game code
// polling once a frame sees the touch begin and end.
TEST_F(InputTest, DownAndUpBetweenTwoPollsStillShowsBeganThenEnded) {
    push(finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
    push(finger(SDL_FINGERUP, 5, 0.1f, 0.1f));
    step();
    EXPECT_EQ(only().phase, TouchPhase::Began);
    step();
    EXPECT_EQ(only().phase, TouchPhase::Ended);
    step();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, LargeFingerIdsBecomeSmallReusedIds) {
    push(finger(SDL_FINGERDOWN, 123456789, 0.1f, 0.5f));
    push(finger(SDL_FINGERDOWN, 42, 0.9f, 0.5f));
    step();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::touch(0).fingerId, 0);
    EXPECT_EQ(Input::touch(1).fingerId, 1);
    EXPECT_GT(Input::touch(1).position.x, Input::touch(0).position.x);

    push(finger(SDL_FINGERUP, 123456789, 0.1f, 0.5f));
    step();
    // The ended touch still holds id 0 in its last frame: a new finger now must not take it.
    push(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
    step();
    ASSERT_EQ(Input::touchCount(), 2);
    // The ended touch has had its last frame, so finger 77 takes the freed id 0. It comes first in
    // the list although the finger with id 1 went down earlier, and that finger keeps its id.
    EXPECT_EQ(Input::touch(0).fingerId, 0);
    EXPECT_EQ(Input::touch(0).phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(Input::touch(0).position.x, 0.5f * kW);
    EXPECT_EQ(Input::touch(1).fingerId, 1);
    EXPECT_EQ(Input::touch(1).phase, TouchPhase::Stationary);
}

TEST_F(InputTest, FocusLossCancelsTouchesAndReleasesKeys) {
    push(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    push(key(SDL_KEYDOWN, SDLK_LEFT));
    step();
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    step();
    // No lift or key release event was sent: the focus loss alone must end both, because the real
    // ones may go to another window. The touch ends as Canceled, so it can be told from a normal
    // lift.
    EXPECT_EQ(only().phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::keyUp(KeyCode::LeftArrow));
    EXPECT_FALSE(Input::key(KeyCode::LeftArrow));
    step();
    EXPECT_EQ(Input::touchCount(), 0);
    // The finger lifting later belongs to no touch any more.
    push(finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
    step();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, OneTapIsNeverSeenTwice) {
    // With both hints at 0, SDL makes no mouse events from touches and no touches from mouse
    // events. The module must have set them by the end of SetUp.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");
    // What a platform that ignores the hints would still send: a mouse click made from the
    // touch, and a touch made from a real mouse click.
    push(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
    push(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 360, SDL_TOUCH_MOUSEID));
    SDL_Event fromMouse = finger(SDL_FINGERDOWN, 0, 0.2f, 0.2f);
    fromMouse.tfinger.touchId = SDL_MOUSE_TOUCHID;
    push(fromMouse);
    step();
    // Of the three events only the real finger counts; the other two are recognised by their
    // special device ids and dropped.
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_FALSE(Input::mouseButtonDown(0));
    EXPECT_FALSE(Input::mouseButton(0));
}

// Down, held and up per frame, for each kind of button the module reads.
TEST_F(InputTest, ButtonsReportDownHeldUpPerFrame) {
    struct Case {
        const char* what;
        SDL_Event down, up;
        KeyCode code;
    };
    SDL_Event jd{}, ju{};
    jd.type = SDL_JOYBUTTONDOWN;
    jd.jbutton.button = 1;
    ju.type = SDL_JOYBUTTONUP;
    ju.jbutton.button = 1;
    const Case cases[] = {
        {"key", key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYUP, SDLK_a), KeyCode::A},
        {"right mouse button", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1),
         mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 1), KeyCode::Mouse1},
        {"joystick button", jd, ju, KeyCode::JoystickButton1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        push(c.down);
        step();
        EXPECT_TRUE(Input::keyDown(c.code));
        EXPECT_TRUE(Input::key(c.code));
        EXPECT_FALSE(Input::keyUp(c.code));
        // Holding a key makes the system send more key-down events with the repeat flag set. For
        // the mouse and joystick the same down event is simply sent again. Neither may count as a
        // new press.
        SDL_Event repeat = c.down;
        if (repeat.type == SDL_KEYDOWN) repeat.key.repeat = 1;
        push(repeat);
        step();
        EXPECT_FALSE(Input::keyDown(c.code));
        EXPECT_TRUE(Input::key(c.code));
        push(c.up);
        step();
        EXPECT_TRUE(Input::keyUp(c.code));
        EXPECT_FALSE(Input::key(c.code));
        step();
        EXPECT_FALSE(Input::keyUp(c.code));

        // Pressed and released between two polls: down this frame, up the next.
        push(c.down);
        push(c.up);
        step();
        EXPECT_TRUE(Input::keyDown(c.code));
        EXPECT_FALSE(Input::keyUp(c.code));
        step();
        // As with touches, a release read in the same poll as its press waits for the next frame,
        // so the press is not lost.
        EXPECT_TRUE(Input::keyUp(c.code));
        EXPECT_FALSE(Input::key(c.code));
    }
}

TEST_F(InputTest, EscapeAndThePhoneBackButtonAreBothTheBackKey) {
    // SDL reports the Android back button as SDLK_AC_BACK. Each key is released before the next is
    // tried, so the second press is a new one.
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        push(key(SDL_KEYDOWN, k));
        step();
        EXPECT_TRUE(Input::backKeyDown()) << SDL_GetKeyName(k);
        push(key(SDL_KEYUP, k));
        step();
        EXPECT_FALSE(Input::backKeyDown());
    }
}

TEST_F(InputTest, MouseMovesInScreenPixelsAndTheWheelSumsPerFrame) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    m.motion.y = 20;
    push(m);
    step();
    // SDL counts y from the top, so 20 becomes 720 - 20 = 700 from the bottom.
    EXPECT_EQ(Input::mousePosition(), (Vec2{100, kH - 20}));
    // Only x changes, from 100 to 130, so the expected delta is 30 across and 0 up.
    m.motion.x = 130;
    push(m);
    step();
    EXPECT_EQ(Input::mouseDelta(), (Vec2{30, 0}));
    step();
    EXPECT_EQ(Input::mouseDelta(), Vec2{});

    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    // Both wheel fields are filled in, as SDL does for a real wheel: the whole notches and the
    // precise value.
    w.wheel.y = 1;
    w.wheel.preciseY = 1;
    push(w);
    push(w);
    step();
    // Two notches in one frame add up to 2. The sum starts again at zero on the next frame.
    EXPECT_FLOAT_EQ(Input::mouseScroll(), 2);
    EXPECT_FLOAT_EQ(Input::axis("Mouse ScrollWheel"), 2);
    step();
    EXPECT_FLOAT_EQ(Input::axis("Mouse ScrollWheel"), 0);
}

TEST_F(InputTest, NamedAxesAndTheJumpButton) {
    push(key(SDL_KEYDOWN, SDLK_RIGHT));
    push(key(SDL_KEYDOWN, SDLK_SPACE));
    step();
    EXPECT_FLOAT_EQ(Input::axisRaw("Horizontal"), 1);
    // The axis gains 3 a second, which is 0.05 in one frame of a 60th of a second, while the raw
    // axis jumps straight to 1.
    EXPECT_NEAR(Input::axis("Horizontal"), 3.0f / 60.0f, 1e-5f);  // eases in
    EXPECT_TRUE(Input::buttonDown("Jump"));
    // At 0.05 a frame the axis needs 20 frames to reach 1; the steps after that show that it stops
    // there.
    step(30);
    EXPECT_FLOAT_EQ(Input::axis("Horizontal"), 1);
    EXPECT_TRUE(Input::button("Jump"));
    // An unknown button reads as not pressed, and an unknown axis, below, as 0.
    EXPECT_FALSE(Input::button("NoSuchButton"));
    // Reversing snaps through zero rather than easing back across it.
    push(key(SDL_KEYUP, SDLK_RIGHT));
    push(key(SDL_KEYDOWN, SDLK_a));
    step();
    EXPECT_FLOAT_EQ(Input::axisRaw("Horizontal"), -1);
    // The axis stood at 1. Easing back from there would give 0.95, but the reversal restarts from
    // zero and takes one 0.05 step to the left.
    EXPECT_NEAR(Input::axis("Horizontal"), -3.0f / 60.0f, 1e-5f);
    EXPECT_FLOAT_EQ(Input::axis("Vertical"), 0);
    EXPECT_FLOAT_EQ(Input::axis("NoSuchAxis"), 0);
}

TEST_F(InputTest, ClosingTheWindowAsksTheEngineToQuit) {
    step();
    EXPECT_FALSE(engine->quitRequested());
    // Sends the close event of the window rather than SDL's own quit event, so the module itself
    // has to pass the request on to the engine.
    push(windowEvent(SDL_WINDOWEVENT_CLOSE));
    step();
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(InputTest, QuickRepeatedTapsAtOnePlaceCountUp) {
    auto& s = input->script();
    s.tap({100, 100});
    // The arguments are position, finger and delay in frames. Three frames at 60 a second make the
    // 0.05 s.
    s.tap({105, 100}, 0, 3);  // 0.05 s later, 5 pixels away
    s.tap({600, 100}, 0, 6);  // far away
    step();
    EXPECT_EQ(only().tapCount, 1);
    step(3);
    EXPECT_EQ(only().tapCount, 2);
    step(3);
    EXPECT_EQ(only().tapCount, 1);
    // The delay counts from the next frame, so the touch begins on the 61st step. It lands where
    // the last tap did, so only the time that has passed can reset the count.
    s.tap({600, 100}, 0, 60);  // a second later
    step(61);
    EXPECT_EQ(only().tapCount, 1);
}

TEST_F(InputTest, ScriptedDragMovesEvenlyAndReleasesAtTheEnd) {
    input->script().drag({100, 100}, {400, 100}, 3);
    step();
    EXPECT_EQ(only().phase, TouchPhase::Began);
    EXPECT_EQ(only().position, (Vec2{100, 100}));
    // The down takes a frame of its own and the three moves follow, so 300 pixels are split into
    // 100 a frame. The lift comes on the fifth step, at the place of the last move.
    for (float x : {200.f, 300.f, 400.f}) {
        step();
        EXPECT_EQ(only().phase, TouchPhase::Moved);
        EXPECT_FLOAT_EQ(only().position.x, x);
        EXPECT_FLOAT_EQ(only().deltaPosition.x, 100);
    }
    step();
    EXPECT_EQ(only().phase, TouchPhase::Ended);
    EXPECT_EQ(only().position, (Vec2{400, 100}));
    step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(input->script().idle());
}

TEST_F(InputTest, ALongDragIsKeptAsOneEntryAndMovesInQueueOrderWithItsStage) {
    // A drag of 100000000 frames (about 19 days) moves a tenth of a pixel a frame; the timeline
    // keeps its down, its moves and its up as three entries.
    ASSERT_TRUE(loadInputScript("0 drag 0 10 10000000 10 100000000\n", "long.txt", input->script()));
    // Storing a move for each frame would take 100000000 entries, so the drag has to be stored as
    // a single entry and its positions worked out as it plays.
    EXPECT_LE(input->script().storedEntries(), 3u);
    step();
    EXPECT_EQ(only().phase, TouchPhase::Began);
    for (float x : {0.1f, 0.2f, 0.3f}) {
        step();
        EXPECT_EQ(only().phase, TouchPhase::Moved);
        EXPECT_NEAR(only().position.x, x, 1e-4);
    }
    // Drops the rest of the long drag, which would otherwise keep the script busy through the
    // second half of the test.
    input->script().clear();
    EXPECT_TRUE(input->script().idle());
    step(2);

    // A release queued after a drag lifts the finger where that stage's move put it.
    ASSERT_TRUE(loadInputScript("0 drag 100 100 400 100 3\n2 release\n", "cut.txt", input->script()));
    step(3);
    EXPECT_EQ(only().phase, TouchPhase::Ended);
    // The drag goes down at 100, moves to 200 on frame 1 and to 300 on frame 2, where the release
    // follows it. The end point 400 is never reached.
    EXPECT_EQ(only().position, (Vec2{300, 100}));
    // The drag still had a move and a lift queued for later frames; neither may bring the finger
    // back.
    step(3);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(input->script().idle());
}

TEST_F(InputTest, ScriptTextPlaysHoldsMovesReleasesAndKeys) {
    const char* text =
        "# a short play\n"
        "0 hold 10 20            # finger stays down\n"
        "1 tap 500 500 finger 1\n"
        "2 move 30 20\n"
        "3 release\n"
        "3 key left shift\n"
        "5 mousedown left 40 50\n"
        "6 mouse 60 70\n"
        "7 mouseup 0 80 90\n"
        "8 mousedown right 5 6\n"
        "9 mouseup right 7 8\n";
    // Frame numbers in the text count from the next step, so the first step() below plays frame 0.
    // Commands of one frame all play in it, such as the release and the key on frame 3.
    ASSERT_TRUE(loadInputScript(text, "play.txt", input->script()));
    step();
    EXPECT_EQ(only().position, (Vec2{10, 20}));
    step();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::touch(1).position, (Vec2{500, 500}));
    step();
    // Finger 1 is still in the list here, in the last frame of its tap, so touch 0 is read
    // directly instead of through only().
    EXPECT_EQ(Input::touch(0).phase, TouchPhase::Moved);
    step();
    EXPECT_EQ(only().phase, TouchPhase::Ended);
    // The release gives no position: the finger lifts where the last move left it.
    EXPECT_EQ(only().position, (Vec2{30, 20}));
    EXPECT_TRUE(Input::keyDown(KeyCode::LeftShift));
    step();
    // A key command presses for one frame and releases on the next, here frames 3 and 4.
    EXPECT_TRUE(Input::keyUp(KeyCode::LeftShift));
    // Mouse buttons go down and up where the command says, the pointer moving there first.
    step();
    EXPECT_TRUE(Input::mouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), (Vec2{40, 50}));
    step();
    EXPECT_TRUE(Input::mouseButton(0));
    EXPECT_EQ(Input::mousePosition(), (Vec2{60, 70}));
    step();
    // The script pressed this button by the name left and releases it by the number 0; both mean
    // the same button.
    EXPECT_TRUE(Input::mouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), (Vec2{80, 90}));
    step();
    EXPECT_TRUE(Input::mouseButtonDown(1));
    EXPECT_FALSE(Input::mouseButton(0));
    EXPECT_EQ(Input::mousePosition(), (Vec2{5, 6}));
    step();
    EXPECT_TRUE(Input::mouseButtonUp(1));
    EXPECT_EQ(Input::mousePosition(), (Vec2{7, 8}));
    EXPECT_TRUE(log->entries().empty());
}

// Each case puts one bad line between two good ones. The whole text must be refused, because a
// half-loaded script would play something its writer did not intend.
TEST_F(InputTest, BadScriptLinesLogOneLineWithTheLineNumberAndQueueNothing) {
    struct Case {
        const char* line;
        const char* why;
    };
    // The second text is a part of the expected message. Some lines do hold numbers and are still
    // refused: nan is no coordinate, a hold of 0 frames is too short, and finger 12 and button 3
    // are out of range.
    const Case cases[] = {
        {"x tap 1 2", "is not a frame number"},
        {"-1 tap 1 2", "is not a frame number"},
        {"5", "a command must follow"},
        {"5 poke 1 2", "unknown command \"poke\""},
        {"5 tap 1", "tap wants X Y"},
        {"5 tap 1 two", "tap wants X Y"},
        {"5 tap nan 2", "tap wants X Y"},
        {"5 hold 1 2 0", "hold wants"},
        {"5 drag 1 2 3 4", "drag wants"},
        {"5 tap 1 2 finger 12", "finger wants"},
        {"5 release now", "release takes no arguments"},
        {"5 key", "key needs a key name"},
        {"5 key hyper", "unknown key \"hyper\""},
        {"5 mouse 1", "mouse wants X Y"},
        {"5 mousedown 1 2", "mousedown wants a button"},
        {"5 mouseup thumb 1 2", "mouseup wants a button"},
        {"5 mousedown 3 1 2", "mousedown wants a button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log->clear();
        std::string text = std::string("0 tap 1 1\n\n") + c.line + "\n1 tap 2 2\n";
        EXPECT_FALSE(loadInputScript(text, "bad.txt", input->script()));
        ASSERT_EQ(log->entries().size(), 1u);
        EXPECT_NE(log->entries()[0].text.find("bad.txt:3: "), std::string::npos) << log->entries()[0].text;
        EXPECT_NE(log->entries()[0].text.find(c.why), std::string::npos) << log->entries()[0].text;
        EXPECT_TRUE(input->script().idle());  // the good first line was not queued either
    }
    log->clear();
    EXPECT_FALSE(loadInputScriptFile((dataDir / "missing.txt").string(), input->script()));
    EXPECT_EQ(log->entries().size(), 1u);
}

TEST_F(InputTest, ScriptErrorLinesEchoAShortPrintableExcerpt) {
    struct Case {
        std::string source, text, shown;
    };
    // A line of six million digits, of which the log may show just the first 80.
    const std::string huge(6'000'000, '7');
    // The limit applies to the echoed text, not to the source bytes: one control byte becomes the
    // four characters \x01, so 80 characters hold 20 of them.
    std::string escapes;  // an echo of 80 characters: 20 escaped bytes
    for (int i = 0; i < 20; ++i) escapes += "\\x01";
    // Whole UTF-8 characters are shown as they are, while control bytes, broken UTF-8 and a line
    // break in the source name are escaped and a backslash is doubled. The text with a zero byte
    // is given its length, 21, because a plain literal would be cut off at that byte.
    const Case cases[] = {
        {"big.txt", huge + "x tap 1 2\n", "big.txt:1: \"" + std::string(80, '7') + "...\" is not a frame number"},
        {"bin.txt", "5 key \x01\xff\xfe\x1b[31m\\\n", "bin.txt:1: unknown key \"\\x01\\xff\\xfe\\x1b[31m\\\\\""},
        {"nul.txt", std::string("0 tap 1 2\n5\0 tap 1 2\n", 21), "nul.txt:2: \"5\\x00\" is not a frame number"},
        {"中文.txt", "5 跳 1 2\n", "中文.txt:1: unknown command \"跳\""},
        {"cut\n.txt", "5 \xe8\xb7 1 2\n", "cut\\x0a.txt:1: unknown command \"\\xe8\\xb7\""},
        {"ctl.txt", "5 key " + std::string(100, '\x01') + "\n", "ctl.txt:1: unknown key \"" + escapes + "...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        log->clear();
        EXPECT_FALSE(loadInputScript(c.text, c.source, input->script()));
        ASSERT_EQ(log->entries().size(), 1u);
        const std::string& line = log->entries()[0].text;
        // Prints at most 300 characters on failure, so an echo that was not shortened does not
        // flood the test output.
        EXPECT_NE(line.find(c.shown), std::string::npos) << line.substr(0, 300);
        EXPECT_LT(line.size(), 200u);
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
}

TEST_F(InputTest, ScriptTextMayStartWithAByteOrderMark) {
    // The three bytes are the UTF-8 byte order mark. The literal is split after them because a hex
    // escape takes in every hex digit that follows, and the 0 of the frame number would become
    // part of it.
    ASSERT_TRUE(
        loadInputScript("\xEF\xBB\xBF"
                        "0 tap 10 20\n",
                        "bom.txt", input->script()));
    step();
    EXPECT_EQ(only().position, (Vec2{10, 20}));
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(InputTest, ListenersSeeEveryWindowEventAndMayLeaveDuringOne) {
    std::vector<Uint32> seen;
    int id = 0;
    // The id is assigned only when this call returns, so the listener captures it by reference and
    // reads it later, when it removes itself on the key-up.
    id = input->addSdlListener([&](const SDL_Event& e) {
        seen.push_back(e.type);
        if (e.type == SDL_KEYUP) input->removeSdlListener(id);
    });
    input->injectSdlEvent(key(SDL_KEYDOWN, SDLK_b));
    input->injectSdlEvent(key(SDL_KEYUP, SDLK_b));
    input->injectSdlEvent(key(SDL_KEYDOWN, SDLK_c));
    step();
    // The listener gets the event during which it leaves, but not the one after it. The module
    // itself still handles all three, as the key checks below show.
    EXPECT_EQ(seen, (std::vector<Uint32>{SDL_KEYDOWN, SDL_KEYUP}));
    EXPECT_TRUE(Input::keyDown(KeyCode::B));  // injected events count like queued ones
    EXPECT_TRUE(Input::keyDown(KeyCode::C));
}
