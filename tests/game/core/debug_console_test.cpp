// The developer console (log capture, entries, show/hide, language stepping, its GUI buttons),
// the frame-time display and the scene tools that come with them.
#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>

#include "engine/core/find.h"
#include "engine/core/time.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/core/app.h"
#include "game/core/debug_console.h"
#include "game/core/debug_tools.h"
#include "game/core/mgr_language.h"
#include "game/core/mgr_level.h"
#include "tests/game/core/scene_fixture.h"

using namespace dt;
using Console = TestConsole::MyDebug;
using LT = MgrLanguage::LanguageType;

namespace {
// Details of the entry a console adds when it starts with all four capture switches on. A test
// that turns a switch off has to spell out its own text.
const std::string kStartEntry = "已启动！isLog : True; isWarning : True; isError : True; isException : True";
}  // namespace

// The entry lists, `Show` and `btnstr` are static and outlive any console object, so the fixture
// resets them both before and after each test. Otherwise entries or an open list would leak into
// the next one.
class DebugConsoleTest : public dt::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Console::Clear();
        Console::Show = false;
        Console::btnstr = "Show";
    }
    void TearDown() override {
        // The base class goes first: a console that is destroyed logs a line of its own, and
        // whatever is logged while things come down has to be in the lists before Clear empties
        // them.
        SceneTest::TearDown();
        Console::Clear();
        Console::Show = false;
        Console::btnstr = "Show";
    }
    // A console of our own, with its capture switches set before it starts listening.
    TestConsole* makeConsole(bool isLog = true, bool isWarning = true, bool isError = true, bool isException = true) {
        GameObject* g = GameObject::create("console");
        // The object is inactive while the component is added, which holds back its start. Were it
        // active, the console would start with the default switches and its first entry would
        // report those instead of the ones asked for.
        g->setActive(false);
        auto* c = g->addComponent<TestConsole>();
        c->isLog = isLog;
        c->isWarning = isWarning;
        c->isError = isError;
        c->isException = isException;
        g->setActive(true);
        return c;
    }
    // Rendering, input and the immediate-mode GUI on an off-screen picture of w x h pixels.
    void boot(int w = 1280, int h = 720) {
        RenderOptions r;
        r.width = w;
        r.height = h;
        engine->addModule(std::make_unique<RenderSystem>(r));
        InputConfig c;
        // Input comes from the test's script and not from a real window.
        c.useSdl = false;
        input = engine->addModule(std::make_unique<InputSystem>(c));
        gui = engine->addModule(std::make_unique<GuiSystem>());
        engine->addModule(std::make_unique<Physics2D>());
    }
    // A fresh engine with rendering, input and the GUI at w x h pixels.
    void restart(int w, int h) {
        // The old engine is destroyed before the next is built, so the two never exist side by
        // side. Pointers to objects of the old engine are dead from here on; boot sets `input` and
        // `gui` again, and a test must look up its own components anew.
        engine.reset();
        engine = std::make_unique<Engine>();
        boot(w, h);
    }
    // A click of the GUI's mouse at (x, y) pixels from the top-left: down for a frame, then up.
    void guiClick(float x, float y) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        // Press and release each get a frame. Set back to back without a step between them, the
        // release would overwrite the press before the GUI saw it, and no click would happen.
        io.MouseDown[0] = true;
        step();
        io.MouseDown[0] = false;
        step();
    }
    // Clicks the centre: a rectangle at (10, 20) of 100 x 50 is clicked at (60, 45).
    void guiClick(const Rect& r) { guiClick(r.x + r.w / 2, r.y + r.h / 2); }
    std::string sceneName() { return engine->scenes().activeScene().name(); }

    InputSystem* input = nullptr;
    GuiSystem* gui = nullptr;
};

TEST_F(DebugConsoleTest, DebugBuildKeepsItsConsoleAcrossScenesAndListsTheLogFromStartUp) {
    App::CheckInstance();
    auto consoles = findObjectsOfType<TestConsole>();
    ASSERT_EQ(consoles.size(), 1u);
    GameObject* obj = consoles[0]->gameObject();
    EXPECT_NE(obj->getComponent<Console>(), nullptr);
    EXPECT_NE(obj->getComponent<ShowFPS>(), nullptr);
    // At least three, as the console's own start entry is followed by the two start-up lines
    // looked for below. Other lines may be logged too, so the test pins the first entry and
    // searches for the rest.
    ASSERT_GE(Console::names.size(), 3u);
    EXPECT_EQ(Console::names[0], "调试测试程序");
    EXPECT_EQ(Console::messages[0], kStartEntry);
    EXPECT_EQ(Console::EntryText(0), " <1> 调试测试程序 : " + kStartEntry);
    // The start-up lines that follow the console's creation, coloured as plain messages.
    auto has = [](const std::string& name) {
        return std::find(Console::names.begin(), Console::names.end(), name) != Console::names.end();
    };
    EXPECT_TRUE(has("<color=#000000FF><color=#DC00FFFF>Test Model !</color></color>"));
    EXPECT_TRUE(has("<color=#000000FF><color=#ff0000>RELEASE</color></color>"));
    EXPECT_FALSE(Console::Show);

    writeScene("Other", {"thing"});
    engine->scenes().loadScene("Other");
    step(2);
    ASSERT_EQ(sceneName(), "Other");
    ASSERT_EQ(findObjectsOfType<TestConsole>().size(), 1u);
    EXPECT_EQ(findObjectsOfType<TestConsole>()[0]->gameObject(), obj);
    // Changing scenes may log lines of its own, so the test measures growth from here and not from
    // a fixed total. Exactly one more entry also shows that the surviving console listens once and
    // not twice.
    const size_t before = Console::names.size();
    Log::warning("after the change");
    ASSERT_EQ(Console::names.size(), before + 1);
    EXPECT_EQ(Console::names.back(), "<color=#0002FFFF>after the change</color>");
}

TEST_F(DebugConsoleTest, ReleaseBuildHasNoConsole) {
    // Set before CheckInstance, which creates the app that reads it.
    App::Overrides().exportModel = ExportModel::Release;
    App::CheckInstance();
    EXPECT_TRUE(findObjectsOfType<TestConsole>().empty());
    EXPECT_TRUE(Console::names.empty());
}

TEST_F(DebugConsoleTest, CapturesEachTypeWithItsColourWhenSwitchedOnAndErrorsOpenTheList) {
    using T = TestConsole::LogType;
    struct Case {
        T type;
        bool on;          // the type's switch
        const char* tag;  // nullptr: not captured
        bool opens;
    };
    // Each captured type is tried with its switch on and off. Errors and exceptions share a tag
    // and also open the list. Assert has no switch and is not captured even with everything on.
    const Case cases[] = {
        {T::Log, true, TestConsole::kLogTag, false},
        {T::Log, false, nullptr, false},
        {T::Warning, true, TestConsole::kWarningTag, false},
        {T::Warning, false, nullptr, false},
        {T::Error, true, TestConsole::kErrorTag, true},
        {T::Error, false, nullptr, false},
        {T::Exception, true, TestConsole::kErrorTag, true},
        {T::Exception, false, nullptr, false},
        {T::Assert, true, nullptr, false},
    };
    for (const Case& c : cases) {
        // Doubling the type and adding the switch gives each row a number of its own in a failure
        // message.
        SCOPED_TRACE(static_cast<int>(c.type) * 2 + c.on);
        // Only the case's own switch varies; the others stay on.
        TestConsole* con = makeConsole(c.type != T::Log || c.on, c.type != T::Warning || c.on,
                                       c.type != T::Error || c.on, c.type != T::Exception || c.on);
        // Starting the console has already added its own entry. It is cleared so that the counts
        // below concern the message under test alone.
        Console::Clear();
        Console::Show = false;
        Console::btnstr = "Show";
        // Called directly, since the engine's log passes an empty stack and the table needs a
        // stack text and types of its own choice.
        con->HandleLog("boom", "at line 3", c.type);
        if (c.tag) {
            ASSERT_EQ(Console::names.size(), 1u);
            EXPECT_EQ(Console::names[0], std::string(c.tag) + "boom</color>");
            EXPECT_EQ(Console::messages[0], std::string(c.tag) + "at line 3</color>");
            EXPECT_EQ(con->output, Console::names[0]);
            EXPECT_EQ(con->stack, Console::messages[0]);
        } else {
            EXPECT_TRUE(Console::names.empty());
            // A message that is not captured still lands in `output` and `stack`, without the
            // colour tag; only the lists and the open state are left alone.
            EXPECT_EQ(con->output, "boom");
            EXPECT_EQ(con->stack, "at line 3");
        }
        EXPECT_EQ(Console::Show, c.opens);
        EXPECT_EQ(Console::btnstr, c.opens ? "Hide" : "Show");
        // The console must be gone before the next row makes another. The line it logs on the way
        // out is removed by that row's Clear.
        destroyImmediate(con->gameObject());
    }
}

TEST_F(DebugConsoleTest, EngineLogLevelsReachTheConsoleAndWarningsCanBeLeftOut) {
    makeConsole(/*isLog=*/true, /*isWarning=*/false);
    EXPECT_EQ(Console::names[0], "调试测试程序");
    EXPECT_EQ(Console::messages[0], "已启动！isLog : True; isWarning : False; isError : True; isException : True");
    Log::info("hello");
    Log::warning("careful");
    EXPECT_FALSE(Console::Show);
    Log::error("broken");
    // Three and not four: the start entry, "hello" and "broken". The warning was dropped because
    // its switch is off.
    ASSERT_EQ(Console::names.size(), 3u);
    EXPECT_EQ(Console::names[1], "<color=#000000FF>hello</color>");
    EXPECT_EQ(Console::messages[1], "<color=#000000FF></color>");  // the engine's log has no stack trace
    EXPECT_EQ(Console::names[2], "<color=#A90404FF>broken</color>");
    EXPECT_TRUE(Console::Show);
    EXPECT_EQ(Console::btnstr, "Hide");
    EXPECT_EQ(Console::EntryText(2), " <3> <color=#A90404FF>broken</color> : <color=#A90404FF></color>");
    // Any code may add entries; Clear empties both lists.
    Console::AddMessage("n", "m");
    EXPECT_EQ(Console::EntryText(3), " <4> n : m");
    Console::Clear();
    EXPECT_TRUE(Console::names.empty());
    EXPECT_TRUE(Console::messages.empty());
}

TEST_F(DebugConsoleTest, ALongSessionKeepsTheNewestEntriesUnderTheBoundWithTheirNumbers) {
    makeConsole();
    const size_t total = Console::kMaxEntries * 3 + 7;  // the start entry, then logged lines
    for (size_t i = 1; i < total; ++i) Log::info("line " + std::to_string(i + 1));
    ASSERT_LE(Console::names.size(), Console::kMaxEntries);
    ASSERT_EQ(Console::names.size(), Console::messages.size());
    // Bounds the trimming from below as well: a list that emptied itself when full would pass the
    // upper limit but lose the recent history.
    ASSERT_GE(Console::names.size(), Console::kMaxEntries * 3 / 4) << "dropping keeps most of the list";
    const size_t last = Console::names.size() - 1;
    EXPECT_EQ(Console::EntryText(last), " <" + std::to_string(total) + "> <color=#000000FF>line " +
                                            std::to_string(total) + "</color> : <color=#000000FF></color>");
    Console::Clear();
    Console::AddMessage("n", "m");
    EXPECT_EQ(Console::EntryText(0), " <1> n : m") << "numbers start again after Clear";
}

TEST_F(DebugConsoleTest, ADestroyedConsoleStopsListeningAndTakesItsToolsButTheEntriesStay) {
    // First the console component alone is destroyed, then the object carrying it. Either way its
    // list and frame-time display must go, but in the first case the object itself stays.
    for (bool wholeObject : {false, true}) {
        SCOPED_TRACE(wholeObject);
        // Only the case's own switch varies; the others stay on.
        TestConsole* con = makeConsole();
        GameObject* obj = con->gameObject();
        obj->addComponent<ShowFPS>();
        // Weak handles are taken before the destruction, as the plain pointers may not be used
        // afterwards. A handle turns false once its target is gone.
        Weak<GameObject> objHandle(obj);
        Weak<Console> list(obj->getComponent<Console>());
        Weak<ShowFPS> fps(obj->getComponent<ShowFPS>());
        destroy(wholeObject ? static_cast<Object*>(obj) : static_cast<Object*>(con));
        step();
        EXPECT_TRUE(log->contains("Destroy test"));
        EXPECT_FALSE(list);
        EXPECT_FALSE(fps);
        EXPECT_EQ(static_cast<bool>(objHandle), !wholeObject);
        // Counted after the console's farewell line, which is still captured. An error is then
        // logged because it would both add an entry and open the list if anything were still
        // listening.
        const size_t kept = Console::names.size();
        EXPECT_EQ(Console::names.back(), "<color=#000000FF>Destroy test</color>");
        Log::error("after");
        EXPECT_EQ(Console::names.size(), kept);
        EXPECT_FALSE(Console::Show);
        // After the first round the object is left over without its console and is removed here;
        // after the second the handle is already empty.
        if (GameObject* g = objHandle.get()) destroyImmediate(g);
        Console::Clear();
    }
}

TEST_F(DebugConsoleTest, LanguageButtonStepsThroughTheSupportedList) {
    struct Case {
        std::vector<std::string> list;
        LT current;
        LT next;
    };
    // In the third row English stands at 0 and 2. Stepping from the last match gives index 3,
    // Japanese, where the first match would give Chinese. In the fourth row the current language
    // is not listed, so the step starts at index 0 and lands on index 1.
    const Case cases[] = {
        {{"English", "Chinese"}, LT::Chinese, LT::English},  // wraps to the first
        {{"Chinese", "English", "Japanese"}, LT::English, LT::Japanese},
        {{"English", "Chinese", "English", "Japanese"}, LT::English, LT::Japanese},  // the last match counts
        {{"Korean", "Japanese"}, LT::Chinese, LT::Japanese},                         // no match: from the first
        {{"Thai"}, LT::Thai, LT::Thai},
    };
    MgrLanguage* lang = App::GetMgrLanguage();
    ASSERT_NE(lang, nullptr);
    // Sets one bit for each language: with a count of 3 this would be 0b111. No row of the table
    // then uses a language outside the mask.
    lang->selectLanguage = (1 << MgrLanguage::kLanguageCount) - 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(MgrLanguage::valueNames[static_cast<size_t>(c.next)]);
        lang->_CurrentSupportLanguageList = c.list;
        lang->SetLanguage(c.current);
        // Cleared after SetLanguage, so the name found below must have been logged by
        // NextLanguage.
        log->clear();
        Console::NextLanguage();
        EXPECT_EQ(lang->CurrentLanguage(), c.next);
        EXPECT_TRUE(log->contains(MgrLanguage::valueNames[static_cast<size_t>(c.next)]));
    }
    // A build that supports no language: nothing to step to, and no fault.
    lang->_CurrentSupportLanguageList.clear();
    lang->SetLanguage(LT::German);
    Console::NextLanguage();
    EXPECT_EQ(lang->CurrentLanguage(), LT::German);
    // The log was last cleared inside the loop, before the final row's step, so the one warning is
    // counted from there and belongs to the empty list.
    EXPECT_EQ(log->texts(LogLevel::Warning).size(), 1u);
}

// The build's own list, as the language manager's creation step makes it from the template's
// mask (Chinese and English): from the run's English the button steps Chinese, English, Chinese.
TEST_F(DebugConsoleTest, LanguageButtonStepsThroughTheBuildsOwnLanguages) {
    App::CheckInstance();
    MgrLanguage* lang = App::GetMgrLanguage();
    ASSERT_NE(lang, nullptr);
    ASSERT_EQ(lang->CurrentLanguage(), LT::English);
    // With two languages each step wraps round, so the third press has to be back at Chinese.
    for (LT next : {LT::Chinese, LT::English, LT::Chinese}) {
        SCOPED_TRACE(MgrLanguage::valueNames[static_cast<size_t>(next)]);
        Console::NextLanguage();
        EXPECT_EQ(lang->CurrentLanguage(), next);
    }
}

TEST_F(DebugConsoleTest, ScaleIsTheWholePartOfTheWidthOver720) {
    // The division drops the remainder: 2400 / 720 gives 3 and 1440 / 720 gives exactly 2. A
    // screen narrower than 720 gives 0, which is the value pinned for 700.
    for (auto [w, scale] : {std::pair{1280, 1}, {2400, 3}, {1440, 2}, {700, 0}}) {
        SCOPED_TRACE(w);
        restart(w, 600);
        auto* list = GameObject::create("console")->addComponent<Console>();
        step();
        EXPECT_EQ(list->scale, scale);
    }
}

TEST_F(DebugConsoleTest, ButtonsOnScreenClearToggleAndStepTheLanguage) {
    for (auto [w, h] : {std::pair{1280, 720}, {2400, 1080}}) {
        SCOPED_TRACE(w);
        restart(w, h);
        App::CheckInstance();
        MgrLanguage* lang = App::GetMgrLanguage();
        lang->_CurrentSupportLanguageList = {"Chinese", "English"};
        lang->selectLanguage = (1 << 0) | (1 << 9);
        lang->SetLanguage(LT::Chinese);
        auto* list = findObjectOfType<Console>();
        ASSERT_NE(list, nullptr);
        step(2);
        // Integer division again, 1 for 1280 and 3 for 2400, so the same clicks are tried on
        // buttons of two sizes.
        ASSERT_EQ(list->scale, w / 720);

        // The button rectangles are asked of the console at each click and not written out here,
        // because they depend on the scale.
        guiClick(list->toggleButton());
        EXPECT_TRUE(Console::Show);
        EXPECT_EQ(Console::btnstr, "Hide");
        // The toggle took effect during the last frame. A further one is needed for the list and
        // its language button to be laid out before the button can be clicked.
        step();  // the language button appears with the list
        EXPECT_EQ(list->languageLabel, "Language：\nChinese");
        guiClick(list->languageButton());
        EXPECT_EQ(lang->CurrentLanguage(), LT::English);
        step();  // the label is rebuilt in the next pass
        EXPECT_EQ(list->languageLabel, "Language：\nEnglish");

        ASSERT_FALSE(Console::names.empty());
        guiClick(list->clearButton());
        EXPECT_TRUE(Console::names.empty());
        guiClick(list->toggleButton());
        EXPECT_FALSE(Console::Show);
        EXPECT_EQ(Console::btnstr, "Show");
        // Hidden: the language button is gone, so a click there changes nothing.
        guiClick(list->languageButton());
        EXPECT_EQ(lang->CurrentLanguage(), LT::English);
        EXPECT_FALSE(Console::Show);
    }
}

namespace {
// The drawn frame's pixel at (x, y) from the top-left, as the GUI places things.
Color guiPixel(const FrameImage& f, int x, int y) { return f.pixel(x, f.height - 1 - y); }
// All three channels must be above 0.8, so letter edges blended with a darker background do not
// count as ink and the measured box can be slightly tighter than the drawn text.
bool whiteText(const Color& c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }
// The smallest rectangle (GUI pixels) holding every pixel of `area` that `ink` accepts; empty
// when none does.
Rect inkBox(const FrameImage& f, const Rect& area, const std::function<bool(const Color&)>& ink) {
    // The bounds start inside out, so the first matching pixel sets all four. If none matches,
    // `right` stays at -1 and marks the empty result. `area` has to lie within the picture, as the
    // loops do not clip it.
    int left = f.width, right = -1, top = f.height, bottom = -1;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.h); ++y)
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.w); ++x)
            if (ink(guiPixel(f, x, y)))
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    if (right < left) return {};
    // Both ends are inclusive, hence the + 1: ink from column 10 to column 14 is 5 wide.
    return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left + 1),
            static_cast<float>(bottom - top + 1)};
}
}  // namespace

// Each button shows its whole label: the label's pixels lie inside the button with air on every
// side (a label too long for its button starts at the left and is cut at the right edge), at
// every console scale.
TEST_F(DebugConsoleTest, ButtonsShowTheirWholeLabels) {
    for (auto [w, h] : {std::pair{1280, 720}, {1024, 768}, {2400, 1080}}) {
        SCOPED_TRACE(w);
        restart(w, h);
        App::CheckInstance();
        auto* list = findObjectOfType<Console>();
        ASSERT_NE(list, nullptr);
        // Set directly instead of by a click, so `btnstr` has to be changed along with it for the
        // toggle to show the label that belongs to an open list.
        Console::Show = true;  // the language button shows with the list
        Console::btnstr = "Hide";
        step(2);
        const FrameImage frame = *RenderSystem::get()->lastFrame();
        for (auto [name, r] : {std::pair{"Clear", list->clearButton()},
                               {"toggle", list->toggleButton()},
                               {"Language", list->languageButton()}}) {
            SCOPED_TRACE(name);
            // The smallest size grows with the scale: at 2400 pixels the scale is 3, so each side
            // must be at least 150.
            EXPECT_GE(r.w, 50.0f * list->scale);
            EXPECT_GE(r.h, 50.0f * list->scale);
            EXPECT_GE(r.x, 0);
            EXPECT_LE(r.x + r.w, w);
            const Rect ink = inkBox(frame, r, whiteText);
            ASSERT_GT(ink.w, 0) << "no label drawn";
            // Ink that touches an edge means a label that is cut or about to be, so two free
            // pixels are asked for on each of the four sides.
            EXPECT_GE(ink.x - r.x, 2);
            EXPECT_GE(r.x + r.w - (ink.x + ink.w), 2) << "the label is cut at the right";
            EXPECT_GE(ink.y - r.y, 2);
            EXPECT_GE(r.y + r.h - (ink.y + ink.h), 2) << "the label is cut at the bottom";
        }
    }
}

// The frame time, read from the drawn frame: wholly on the screen, clear of the menus' corner
// buttons (114 of the interface's 720 units, moved in 50 more on wide screens) and of the scene
// and console buttons.
TEST_F(DebugConsoleTest, FrameTimeStaysOnScreenAndClearOfTheButtons) {
    for (auto [w, h] : {std::pair{1280, 720}, {1024, 768}, {2400, 1080}, {640, 360}}) {
        SCOPED_TRACE(w);
        restart(w, h);
        App::CheckInstance();
        auto* fps = findObjectOfType<ShowFPS>();
        auto* list = findObjectOfType<Console>();
        ASSERT_TRUE(fps && list);
        // The average moves a tenth of the way each frame, so after 60 frames about 0.2 percent of
        // the starting error is left and the text has its normal length when it is measured.
        step(60);
        const FrameImage frame = *RenderSystem::get()->lastFrame();
        auto blue = [](const Color& c) { return c.b > 0.7f && c.r < 0.3f && c.g < 0.3f; };
        // Searches the whole picture by colour and not a place asked of the component, so text
        // drawn somewhere unexpected is found and checked as well.
        const Rect text = inkBox(frame, {0, 0, static_cast<float>(w), static_cast<float>(h)}, blue);
        ASSERT_GT(text.w, 0) << "the frame time is drawn";
        EXPECT_LT(text.x + text.w, w - 1) << "cut at the right edge";
        EXPECT_GT(text.w, 0.1f * w) << "readable";
        // Interface units scale with the height. At 1280 x 720 the corner starts at x = 1116 and
        // is 164 x 114 pixels; at 640 x 360 the unit is 0.5, so it starts at 558 and is 82 x 57.
        const float unit = h / 720.0f;
        const Rect corner{w - 164 * unit, 0, 164 * unit, 114 * unit};
        for (auto [name, r] : {std::pair{"the corner buttons", corner},
                               {"the scene buttons", Menu::Area()},
                               {"Clear", list->clearButton()},
                               {"the toggle", list->toggleButton()}}) {
            SCOPED_TRACE(name);
            // Two rectangles overlap when each begins before the other ends, in both directions.
            // The comparisons are strict, so sharing an edge is allowed.
            EXPECT_FALSE(text.x < r.x + r.w && r.x < text.x + text.w && text.y < r.y + r.h && r.y < text.y + text.h);
        }
    }
}

TEST_F(DebugConsoleTest, FrameTimeFollowsTheUnscaledFrameTime) {
    auto* fps = GameObject::create("fps")->addComponent<ShowFPS>();
    // Before the first frame the average is 0. The text then has to say 0 fps and not the result
    // of dividing by zero.
    EXPECT_EQ(fps->Text(), "0.0 ms (0 fps)");
    Time::setTimeScale(0);  // game time stands still; the display does not
    step();
    // A frame lasts 1/60 s here, and the average starts from 0 and takes a tenth of the
    // difference: 0.1 / 60, about 0.00167 s. This holds with the time scale at 0, so the unscaled
    // time is what is used.
    EXPECT_NEAR(fps->smoothedFrameTime, 0.1f / 60, 1e-6);
    // After 600 such steps nothing visible of the start value is left, and 1/60 s reads as 16.7
    // ms.
    step(600);
    EXPECT_EQ(fps->Text(), "16.7 ms (60 fps)");
    struct Case {
        float seconds;
        const char* text;
    };
    for (Case c :
         {Case{0.02f, "20.0 ms (50 fps)"}, Case{1.0f / 30, "33.3 ms (30 fps)"}, Case{0.0125f, "12.5 ms (80 fps)"}}) {
        fps->smoothedFrameTime = c.seconds;
        EXPECT_EQ(fps->Text(), c.text);
    }
}

TEST_F(DebugConsoleTest, QuickTestLoadsItsSceneInTheDebugModelOnly) {
    writeScene("Next", {"marker"});
    // Release goes first because the Debug run ends in "Next". In the other order the Release run
    // would find that scene already open and appear to have loaded it.
    for (ExportModel model : {ExportModel::Release, ExportModel::Debug}) {
        SCOPED_TRACE(static_cast<int>(model));
        App::Overrides().exportModel = model;
        // The app of the previous round has to go, or CheckInstance would keep it and the new
        // model would not be taken up.
        if (App* a = App::GetInstance()) destroyImmediate(a->gameObject());
        App::CheckInstance();
        // Logging is switched on whatever the build model set, so that a missing line in the
        // Release round means the shortcut did nothing and not that the log was silent.
        Log::setEnabled(true);
        log->clear();
        auto* q = GameObject::create("quick")->addComponent<QuickTest>();
        q->NextLevel = "Next";
        q->loadType = LoadType::Default;
        q->gameObject()->sendMessage("OnClick");  // a click on the shortcut runs it
        const bool loaded = stepUntil([&] { return sceneName() == "Next"; }, 120);
        EXPECT_EQ(loaded, model == ExportModel::Debug);
        EXPECT_EQ(log->contains("quick test:  next level : Next   loadType: Default"), model == ExportModel::Debug);
    }
}

TEST_F(DebugConsoleTest, RestartReloadsTheSceneOnThreeFingersOrAClickOnItsCollider) {
    boot();
    // The collider is 2 x 2 around (3, 0) and so spans x from 2 to 4 and y from -1 to 1, off the
    // centre of the camera's view. A test that clicked the middle of the screen would miss it.
    const std::string scene = R"({ "objects": [
        { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [ { "type": "Camera", "fields": { "orthographicSize": 5 } } ] },
        { "name": "restart", "position": [3, 0, 0],
          "components": [ { "type": "BoxCollider2D", "fields": { "size": [2, 2] } }, { "type": "Restart" } ] } ] })";
    writeFile(root / "Scenes" / "Play.json", scene);
    struct Case {
        const char* what;
        std::function<void(ScriptedInput&, Vec2 onCollider)> input;
        bool reloads;
    };
    const Case cases[] = {
        {"three fingers",
         [](ScriptedInput& s, Vec2) {
             for (int f = 0; f < 3; ++f) s.hold({100.0f + 50 * f, 100}, 3, f);
         },
         true},
        {"two fingers",
         [](ScriptedInput& s, Vec2) {
             for (int f = 0; f < 2; ++f) s.hold({100.0f + 50 * f, 100}, 3, f);
         },
         false},
        {"click on the collider",
         [](ScriptedInput& s, Vec2 p) {
             s.mouseMove(p);
             s.mouseButton(0, true);
             s.mouseButton(0, false, 1);
         },
         true},
        {"click beside it",
         [](ScriptedInput& s, Vec2) {
             s.mouseMove({100, 100});
             s.mouseButton(0, true);
             s.mouseButton(0, false, 1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->scenes().loadScene("Play");
        step(2);
        ASSERT_EQ(sceneName(), "Play");
        // The scene's name is the same before and after a reload, so it cannot show that one took
        // place. The handle can: a reload destroys the first object and creates another of the
        // same name.
        Weak<GameObject> first(findGameObject("restart"));
        ASSERT_TRUE(first);
        // The click position is worked out from the camera, so it follows the size of the picture.
        // The cases that do not aim at the collider ignore it.
        Vec3 p = Camera::main()->worldToScreen({3, 0, 0});
        c.input(input->script(), {p.x, p.y});
        step(4);
        EXPECT_EQ(!first, c.reloads);
        EXPECT_EQ(sceneName(), "Play");
        EXPECT_NE(findGameObject("restart"), nullptr);
    }
}

TEST_F(DebugConsoleTest, MenuButtonsLoadTheFirstThreeScenesOfTheBuildOrder) {
    boot();
    for (const char* s : {"A", "B", "C"}) writeScene(s, {"thing"});
    GameObject* g = GameObject::create("menu");
    // The buttons replace the scene, and without this the menu would vanish with the first one and
    // leave nothing to click for the rest.
    g->markSurviveSceneChange();
    auto* menu = g->addComponent<Menu>();
    menu->_Scenes = {"A", "B", "C"};
    step(2);
    const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
    // Each click asks for a scene other than the one just opened, so a button that does nothing
    // cannot pass on the scene already there.
    for (auto [i, name] : {std::pair{1, "B"}, {0, "A"}, {2, "C"}}) {
        SCOPED_TRACE(name);
        // The buttons are 40 pixels apart, and 15 further down falls inside one: for index 2 the
        // click is 95 below the top of the area.
        guiClick(Menu::Area().x + 35, Menu::Area().y + 40.0f * i + 15);
        step();
        EXPECT_EQ(sceneName(), name);
    }
    // The menus' corner buttons (114 of 720 interface units) stay clear of the scene buttons.
    for (float y = 5; y < 114.0f / 720 * H; y += 10) {
        // 57 is the middle of the 114-unit corner. At a height of 720 this clicks down the column
        // 57 pixels from the right edge, at y = 5, 15 and so on to 105.
        guiClick(W - 57.0f / 720 * H, y);
        step();
        EXPECT_EQ(sceneName(), "C") << y;
    }
    menu->_Scenes = {"A"};
    // With one scene in the list, index 2 is out of range. The request is logged and ignored, and
    // the scene on screen stays.
    menu->LoadScene(2);
    step();
    EXPECT_EQ(sceneName(), "C");
    EXPECT_TRUE(log->contains("Menu: no scene at build index 2"));
}

// The console of the Debug build: "Scene 1" opens the start-up scene, "Scene 2" the title and
// "Scene 3" the rope tools' scene, the first three of the build's order.
TEST_F(DebugConsoleTest, TheBuildsSceneButtonsOpenItsFirstThreeScenes) {
    boot();
    App::CheckInstance();
    step(2);
    const Rect area = Menu::Area();
    // The start-up scene is not asked for first, so each click has to change the scene in order to
    // pass.
    for (auto [i, name] : {std::pair{1, "title"}, {0, "Start"}, {2, "ropes"}}) {
        SCOPED_TRACE(name);
        guiClick(area.x + 35, area.y + 40.0f * i + 15);
        step();
        EXPECT_EQ(sceneName(), name);
    }
}

TEST_F(DebugConsoleTest, BrickLogsItsFirstSevenLayerFlags) {
    auto* b = GameObject::create("brick")->addComponent<MyBrixCompoment>();
    b->layer = 0b1001000101;  // Layer1, Layer3, Layer7, Layer10
    step();
    const std::vector<std::string> expected = {"Layer1True",  "Layer2False", "Layer3True", "Layer4False",
                                               "Layer5False", "Layer6False", "Layer7True"};
    // Collects lines that begin with "Layer", since rfind from position 0 is a prefix test.
    // Comparing the whole list afterwards also checks the order and that bit 9, though set, adds
    // no eighth line.
    std::vector<std::string> got;
    for (auto& line : log->all())
        if (line.rfind("Layer", 0) == 0) got.push_back(line);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(b->HasLayer(static_cast<int>(BrixLayer::Layer10)));
    EXPECT_FALSE(b->HasLayer(static_cast<int>(BrixLayer::Layer9)));
    // With all 32 bits set, a false answer can come only from the range check and not from a clear
    // bit. 31 is the highest layer that still counts, and 32 is the first outside.
    b->layer = -1;
    for (int outside : {-1, 32, 40}) EXPECT_FALSE(b->HasLayer(outside)) << outside;
    EXPECT_TRUE(b->HasLayer(31));
}
