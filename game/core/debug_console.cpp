#include "game/core/debug_console.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/gui/gui.h"
#include "engine/render/render.h"
#include "game/core/app.h"
#include "game/core/debug_tools.h"
#include "game/core/mgr_language.h"

DT_DEFINE_COMPONENT(TestConsole)
DT_DEFINE_COMPONENT(ShowFPS)

// Nested: the record carries the short name scene files and dumps use.
dt::ComponentType& TestConsole::MyDebug::staticType() {
    static dt::ComponentType t = dt::makeComponentType<TestConsole::MyDebug>("MyDebug");
    return t;
}

std::vector<std::string> TestConsole::MyDebug::names;
std::vector<std::string> TestConsole::MyDebug::messages;
size_t TestConsole::MyDebug::dropped = 0;
bool TestConsole::MyDebug::Show = false;
std::string TestConsole::MyDebug::btnstr = "Show";

namespace {

const char* boolText(bool b) { return b ? "True" : "False"; }

// The immediate-mode GUI may be called: its module runs with a context and the pass is on.
bool guiReady() {
    dt::GuiSystem* g = dt::GuiSystem::get();
    return g && g->imguiEnabled() && g->inPass();
}

// Screen pixels to GUI units (they differ on high-density displays).
ImVec2 toGui(float x, float y) {
    const ImVec2 s = ImGui::GetIO().DisplayFramebufferScale;
    return ImVec2(s.x > 0 ? x / s.x : x, s.y > 0 ? y / s.y : y);
}

// GUI units to screen pixels.
dt::Vec2 toPixels(ImVec2 v) {
    const ImVec2 s = ImGui::GetIO().DisplayFramebufferScale;
    return {s.x > 0 ? v.x * s.x : v.x, s.y > 0 ? v.y * s.y : v.y};
}

float fontScaleFor(float pixels) {
    const float base = ImGui::GetFont()->FontSize;
    return base > 0 ? toGui(pixels, 0).x / base : 1.0f;
}

// The colour of the first colour tag in `text`, else black.
ImU32 firstTagColour(const std::string& text) {
    static const std::string open = "<color=";
    size_t at = text.find(open);
    if (at != std::string::npos) {
        size_t end = text.find('>', at);
        dt::Color c;
        if (end != std::string::npos &&
            dt::detail::parseHexColor(text.substr(at + open.size(), end - at - open.size()), c))
            return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
    }
    return IM_COL32(0, 0, 0, 255);
}

// The screen pixels a button needs to show `label` (which may hold line breaks) at fontPixels
// whole: the text, the frame's padding and a pixel of air on each side.
dt::Vec2 labelNeeds(const std::string& label, float fontPixels) {
    const ImVec2 text = ImGui::GetFont()->CalcTextSizeA(toGui(fontPixels, 0).x, FLT_MAX, 0.0f, label.c_str());
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    return toPixels(ImVec2(text.x + 2 * pad.x + 2, text.y + 2 * pad.y + 2));
}

constexpr ImGuiWindowFlags kButtonWindow = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

// One button in a window of its own, exactly covering `r` (screen pixels from the top-left), so
// that the GUI claims the pointer only over the button. `id` keeps the button's identity while
// its label changes. True in the frame the button was clicked.
bool placedButton(const std::string& id, const std::string& label, const dt::Rect& r, float fontPixels) {
    ImGui::SetNextWindowPos(toGui(r.x, r.y));
    ImGui::SetNextWindowSize(toGui(r.w, r.h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    bool clicked = false;
    if (ImGui::Begin(("##" + id).c_str(), nullptr, kButtonWindow)) {
        ImGui::SetWindowFontScale(fontScaleFor(fontPixels));
        clicked = ImGui::Button((label + "###" + id).c_str(), toGui(r.w, r.h));
    }
    ImGui::End();
    ImGui::PopStyleVar(3);
    return clicked;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TestConsole

void TestConsole::describe(dt::TypeBuilder<TestConsole>& b) {
    b.field("isLog", &TestConsole::isLog)
        .field("isWarning", &TestConsole::isWarning)
        .field("isError", &TestConsole::isError)
        .field("isException", &TestConsole::isException);
}

void TestConsole::awake() {
    // The log calls its sinks on the main thread; the handle ends the subscription's effect
    // should the console go before the sink is removed.
    sink_ = dt::Log::addSink([self = dt::Weak<TestConsole>(this)](const dt::LogEntry& e) {
        TestConsole* c = self.get();
        if (!c) return;
        LogType t = e.level == dt::LogLevel::Error     ? LogType::Error
                    : e.level == dt::LogLevel::Warning ? LogType::Warning
                                                       : LogType::Log;
        c->HandleLog(e.text, "", t);
    });
    gameObject()->addComponent<MyDebug>();
    // Its own lines and many log texts are Chinese.
    if (dt::GuiSystem* g = dt::GuiSystem::get()) g->requestChineseGlyphs();
    MyDebug::AddMessage("调试测试程序", std::string("已启动！") + "isLog : " + boolText(isLog) + "; isWarning : " +
                                            boolText(isWarning) + "; isError : " + boolText(isError) +
                                            "; isException : " + boolText(isException));
}

void TestConsole::HandleLog(const std::string& message, const std::string& stackTrace, LogType type) {
    output = message;
    stack = stackTrace;
    const char* tag = nullptr;
    bool opens = false;
    switch (type) {
        case LogType::Error:
            if (isError) tag = kErrorTag, opens = true;
            break;
        case LogType::Exception:
            if (isException) tag = kErrorTag, opens = true;
            break;
        case LogType::Warning:
            if (isWarning) tag = kWarningTag;
            break;
        case LogType::Log:
            if (isLog) tag = kLogTag;
            break;
        case LogType::Assert: break;
    }
    if (!tag) return;
    output = tag + message + "</color>";
    stack = tag + stackTrace + "</color>";
    MyDebug::AddMessage(output, stack);
    if (opens) {
        MyDebug::Show = true;
        MyDebug::btnstr = "Hide";
    }
}

void TestConsole::onDestroy() {
    dt::Log::info("Destroy test");
    if (sink_) dt::Log::removeSink(sink_);
    sink_ = 0;
    if (MyDebug* d = getComponent<MyDebug>()) dt::destroy(d);
    if (ShowFPS* f = getComponent<ShowFPS>()) dt::destroy(f);
}

// ---------------------------------------------------------------------------------------------
// TestConsole::MyDebug

void TestConsole::MyDebug::AddMessage(const std::string& name, const std::string& message) {
    // A long session logs without end: keep the list (and the memory it holds) bounded.
    if (names.size() >= kMaxEntries) {
        const size_t drop = std::min(names.size(), kMaxEntries / 4);
        names.erase(names.begin(), names.begin() + static_cast<long>(drop));
        messages.erase(messages.begin(), messages.begin() + static_cast<long>(std::min(drop, messages.size())));
        dropped += drop;
    }
    names.push_back(name);
    messages.push_back(message);
}

void TestConsole::MyDebug::Clear() {
    names.clear();
    messages.clear();
    dropped = 0;
}

std::string TestConsole::MyDebug::EntryText(size_t i) {
    return " <" + std::to_string(dropped + i + 1) + "> " + names.at(i) + " : " + messages.at(i);
}

void TestConsole::MyDebug::ToggleShow() {
    Show = !Show;
    btnstr = Show ? "Hide" : "Show";
}

void TestConsole::MyDebug::NextLanguage() {
    MgrLanguage* lang = App::GetMgrLanguage();
    if (!lang) {
        dt::Log::warning("TestConsole: no language manager; the language stays");
        return;
    }
    const std::vector<std::string>& list = lang->_CurrentSupportLanguageList;
    if (list.empty()) {
        // A build without supported languages has nothing to step to.
        dt::Log::warning("TestConsole: the build supports no language; the language stays");
        return;
    }
    const std::string& current = MgrLanguage::valueNames[static_cast<size_t>(lang->CurrentLanguage())];
    size_t at = 0;  // the last match counts; none: the first
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == current) at = i;
    const std::string& next = list[(at + 1) % list.size()];
    auto it = std::find(MgrLanguage::valueNames.begin(), MgrLanguage::valueNames.end(), next);
    if (it == MgrLanguage::valueNames.end()) {
        dt::Log::warning("TestConsole: \"" + next + "\" in the supported languages is no language; the language stays");
        return;
    }
    dt::Log::info(next);
    lang->SetLanguage(static_cast<int>(it - MgrLanguage::valueNames.begin()));
}

void TestConsole::MyDebug::layoutButtons(dt::Vec2 toggleNeeds, dt::Vec2 clearNeeds, dt::Vec2 languageNeeds) {
    const float s = static_cast<float>(scale), W = static_cast<float>(dt::Screen::width()),
                H = static_cast<float>(dt::Screen::height());
    auto size = [s](dt::Vec2 needs) { return dt::Vec2{std::max(50 * s, needs.x), std::max(50 * s, needs.y)}; };
    // Each keeps the right (left for the language button) and the bottom edge of its square, and
    // the two on the right keep 20 x scale pixels between them.
    const dt::Vec2 t = size(toggleNeeds), c = size(clearNeeds), l = size(languageNeeds);
    toggle_ = {W - 20 * s - t.x, H - 20 * s - t.y, t.x, t.y};
    clear_ = {toggle_.x - 20 * s - c.x, H - 20 * s - c.y, c.x, c.y};
    language_ = {70, H - 20 * s - l.y, l.x, l.y};
}

void TestConsole::MyDebug::start() {
    scale = dt::Screen::width() / 720;
    layoutButtons({}, {}, {});
}

void TestConsole::MyDebug::onGui() {
    // The GUI cannot draw a zero-sized button (a narrow screen gives scale 0): nothing to draw.
    if (!guiReady() || scale <= 0) return;
    const float s = static_cast<float>(scale), W = static_cast<float>(dt::Screen::width()),
                H = static_cast<float>(dt::Screen::height());
    const std::string id = std::to_string(instanceId());
    MgrLanguage* lang = App::GetMgrLanguage();
    languageLabel = std::string("Language：\n") +
                    (lang ? MgrLanguage::valueNames[static_cast<size_t>(lang->CurrentLanguage())] : std::string());
    // The toggle fits the longer of its two labels, so that it keeps its size when it turns.
    const dt::Vec2 show = labelNeeds("Show", 20 * s), hide = labelNeeds("Hide", 20 * s);
    layoutButtons({std::max(show.x, hide.x), std::max(show.y, hide.y)}, labelNeeds("Clear", 20 * s),
                  labelNeeds(languageLabel, 20 * s));
    if (placedButton("dt_console_clear" + id, "Clear", clear_, 20 * s)) Clear();
    if (placedButton("dt_console_toggle" + id, btnstr, toggle_, 20 * s)) ToggleShow();
    if (!Show) return;

    ImGui::SetNextWindowPos(toGui(25 * s, 10 * s));
    ImGui::SetNextWindowSize(toGui(0.8f * W, 0.5f * H));
    ImGui::SetNextWindowContentSize(ImVec2(toGui(0.8f * W, 0).x, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(255, 255, 255, 200));
    if (ImGui::Begin(("##dt_console_list" + id).c_str(), nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoFocusOnAppearing)) {
        ImGui::SetWindowFontScale(fontScaleFor(10 * s));
        ImGui::SetCursorPos(toGui(0, 50 * s));
        ImGui::PushTextWrapPos(toGui(W, 0).x);
        for (size_t i = 0; i < names.size() && i < messages.size(); ++i) {
            const std::string text = EntryText(i);
            ImGui::PushStyleColor(ImGuiCol_Text, firstTagColour(text));
            ImGui::TextUnformatted(dt::Log::stripTags(text).c_str());
            ImGui::PopStyleColor();
        }
        ImGui::PopTextWrapPos();
        // The scroll area is at least 300 * scale + 75000 pixels high, and grows with a list
        // that needs more, so that no entry lies out of reach.
        const float minHeight = toGui(0, 300 * s + 75000).y;
        if (ImGui::GetCursorPosY() < minHeight) {
            ImGui::SetCursorPos(ImVec2(0, minHeight));
            ImGui::Dummy(ImVec2(0, 0));
        }
        scrollPosition = {ImGui::GetScrollX(), ImGui::GetScrollY()};
    }
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();

    if (placedButton("dt_console_language" + id, languageLabel, language_, 20 * s)) NextLanguage();
}

// ---------------------------------------------------------------------------------------------
// ShowFPS

void ShowFPS::update() { smoothedFrameTime += (dt::Time::unscaledDeltaTime() - smoothedFrameTime) * 0.1f; }

std::string ShowFPS::Text() const {
    const double ms = std::round(smoothedFrameTime * 10000.0) / 10.0;
    // Before the first frame time arrives the rate reads 0 rather than infinity.
    const double fps = smoothedFrameTime > 0 ? std::round(1.0 / smoothedFrameTime) : 0.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", ms, fps);
    return buf;
}

dt::Rect ShowFPS::TextRect() const {
    const int W = dt::Screen::width();
    const float font = static_cast<float>((2 * W) / 100);
    if (font <= 0 || !ImGui::GetCurrentContext()) return {};
    const std::string text = Text();
    const dt::Vec2 size = toPixels(ImGui::GetFont()->CalcTextSizeA(toGui(font, 0).x, FLT_MAX, 0.0f, text.c_str()));
    // Against the right edge, under the scene buttons, which stand under the menus' corner
    // buttons: it covers no button and no part of it leaves the screen.
    const dt::Rect menu = Menu::Area();
    return {static_cast<float>(W) - kEdge - size.x, menu.y + menu.h + kEdge, size.x, size.y};
}

void ShowFPS::onGui() {
    if (!guiReady()) return;
    const float font = static_cast<float>((2 * dt::Screen::width()) / 100);
    const dt::Rect r = TextRect();
    if (font <= 0 || r.w <= 0) return;
    const std::string text = Text();
    ImGui::GetForegroundDrawList()->AddText(ImGui::GetFont(), toGui(font, 0).x, toGui(r.x, r.y),
                                            IM_COL32(0, 0, 255, 255), text.c_str());
}
