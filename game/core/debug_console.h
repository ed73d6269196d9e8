// The developer console of test builds: an on-screen list of the engine's log messages with a
// button that steps the game's language, and the frame-time display that rides along on the
// console object.
//
// In the Debug build model the application object instantiates its console template
// ("Prefabs/DebugConsole": one object carrying TestConsole and ShowFPS) and keeps it across
// scene changes. Everything is drawn with the engine's immediate-mode GUI in the GUI pass;
// positions are screen pixels from the top-left corner, as the GUI draws them. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/math.h"

class TestConsole : public dt::Component {
    DT_COMPONENT(TestConsole, dt::Component)
public:
    // The kinds of log message the console tells apart. The engine's log writes Log, Warning
    // and Error; Assert and Exception arrive only from callers of HandleLog.
    enum class LogType { Error, Assert, Warning, Log, Exception };

    class MyDebug;

    static void describe(dt::TypeBuilder<TestConsole>& b);

    std::string output;  // the last message received, after colouring
    std::string stack;   // its stack trace, after colouring (the engine's log has none: "")
    bool isLog = true, isWarning = true, isError = true, isException = true;

    // Receives every engine log message while the console lives. A captured message becomes an
    // entry of MyDebug; an error or exception also opens the list.
    void HandleLog(const std::string& message, const std::string& stackTrace, LogType type);

    static constexpr const char* kErrorTag = "<color=#A90404FF>";
    static constexpr const char* kWarningTag = "<color=#0002FFFF>";
    static constexpr const char* kLogTag = "<color=#000000FF>";

protected:
    void awake() override;
    void onDestroy() override;

private:
    int sink_ = 0;  // the log sink id; 0 when not subscribed
};

// Added by TestConsole to its own object. The entry lists and the show state are class-wide:
// they outlive every console object. The lists keep the newest kMaxEntries entries: past that
// the oldest quarter goes at once, and entries keep the numbers they were shown with.
class TestConsole::MyDebug : public dt::Component {
    DT_COMPONENT(MyDebug, dt::Component)
public:
    static void describe(dt::TypeBuilder<MyDebug>&) {}

    static constexpr size_t kMaxEntries = 2000;
    static std::vector<std::string> names;     // entry titles
    static std::vector<std::string> messages;  // entry texts, one per title
    static size_t dropped;                     // entries dropped from the front since the last Clear
    static bool Show;                          // the list is drawn
    static std::string btnstr;                 // label of the show/hide button

    dt::Vec2 scrollPosition;    // of the list, pixels
    std::string languageLabel;  // rebuilt in each GUI pass
    int scale = 0;              // whole part of the screen width / 720, set on the first frame

    static void AddMessage(const std::string& name, const std::string& message);
    static void Clear();
    // The text of entry i (from 0) as the list shows it: " <n> name : message", n counting every
    // entry added since the last Clear from 1.
    static std::string EntryText(size_t i);

    // What the buttons do.
    static void ToggleShow();
    // Makes the next supported language current: the one after the current language in the
    // language manager's supported list, wrapping to the first. Logs the new language's name.
    static void NextLanguage();

    // Button rectangles in screen pixels (x, y of the top-left corner, y down), as last laid out:
    // each the 50 x scale square of its place, grown to show its whole label at its font size.
    dt::Rect clearButton() const { return clear_; }
    dt::Rect toggleButton() const { return toggle_; }
    dt::Rect languageButton() const { return language_; }

protected:
    void start() override;
    void onGui() override;

private:
    // The rectangles for labels that need these sizes (pixels; zero: the bare squares).
    void layoutButtons(dt::Vec2 toggleNeeds, dt::Vec2 clearNeeds, dt::Vec2 languageNeeds);
    dt::Rect clear_, toggle_, language_;
};

// The smoothed frame time, drawn in blue at the right edge of the screen, below the scene
// buttons of the developer tools.
class ShowFPS : public dt::Component {
    DT_COMPONENT(ShowFPS, dt::Component)
public:
    static void describe(dt::TypeBuilder<ShowFPS>&) {}

    float smoothedFrameTime = 0;       // seconds
    static constexpr float kEdge = 8;  // pixels between the text and the screen's edge

    // "16.7 ms (60 fps)": milliseconds with one decimal, frames per second rounded.
    std::string Text() const;
    // Where the text is drawn, in screen pixels (x, y of the top-left corner, y down); empty
    // outside the GUI or on a screen too narrow for a font.
    dt::Rect TextRect() const;

protected:
    void update() override;
    void onGui() override;
};
