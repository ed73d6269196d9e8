/*
 * Sets up an engine with scripted input, 2D physics and the event camera, turns short descriptions
 * into scene text, and logs the messages that reach a Probe. A test joins widget() strings, wraps
 * them with uiScene(), hands the result to load(), then scripts input and steps frames. Probe
 * handlers pass what they receive to record(), which adds it to one log shared by all probes, so
 * the order across objects is kept. SetUp must register the component types before load() reads a
 * scene that names them, and the log is cleared around each engine's life.
 */
#include "tests/engine/ui/ui_camera_fixture.h"

#include <cmath>

#include "engine/core/component_type.h"
#include "engine/core/time.h"
#include "engine/render/render.h"
#include "engine/ui/widgets.h"

using namespace dt;

DT_DEFINE_COMPONENT(Probe)

void Probe::describe(TypeBuilder<Probe>& b) {
    // Ties message names to handlers; a new handler needs an entry here as well as its
    // declaration.
    b.message("OnPress", &Probe::OnPress)
        .message("OnClick", &Probe::OnClick)
        .message("OnDoubleClick", &Probe::OnDoubleClick)
        .message("OnDragStart", &Probe::OnDragStart)
        .message("OnDrag", &Probe::OnDrag)
        .message("OnDragOver", &Probe::OnDragOver)
        .message("OnDragOut", &Probe::OnDragOut)
        .message("OnDragEnd", &Probe::OnDragEnd)
        .message("OnDrop", &Probe::OnDrop)
        .message("OnLongPress", &Probe::OnLongPress)
        .message("OnHover", &Probe::OnHover)
        .message("OnSelect", &Probe::OnSelect)
        .message("OnKey", &Probe::OnKey)
        .message("OnScroll", &Probe::OnScroll)
        .message("OnTooltip", &Probe::OnTooltip)
        .message("UpdateAnchors", &Probe::UpdateAnchors);
}

// Static, so events outlive the probe and the scene that produced them, until clear() is called.
std::vector<Probe::Event>& Probe::log() {
    static std::vector<Event> l;
    return l;
}

// Matches the name together with the colon before it and the bracket after it, so asking for
// "OnDrag" does not also return "A:OnDragStart()" or "A:OnDragEnd()".
std::vector<std::string> Probe::texts(const std::string& onlyMessage) {
    std::vector<std::string> out;
    for (auto& e : log())
        if (onlyMessage.empty() || e.text.find(":" + onlyMessage + "(") != std::string::npos) out.push_back(e.text);
    return out;
}

// Rounds to the nearest whole number, so float noise does not change the text: (2.9999, -2) reads
// "3,-2", where a bare cast would give 2.
void Probe::OnDrag(Vec2 d) {
    record("OnDrag", std::to_string(static_cast<int>(std::lround(d.x))) + "," +
                         std::to_string(static_cast<int>(std::lround(d.y))));
}

void Probe::OnScroll(float v) { record("OnScroll", std::to_string(static_cast<int>(std::lround(v)))); }

void Probe::record(const std::string& msg, const std::string& arg) {
    // Without an event-camera system the touch id is recorded as -100.
    UICameraSystem* events = UICameraSystem::get();
    log().push_back({gameObject()->name() + ":" + msg + "(" + arg + ")", events ? events->currentTouchID : -100,
                     Time::frameCount()});
    // The entry is logged before the reaction runs, so messages set off by the reaction come after
    // it. Nothing of the probe is used once the reaction has been called.
    auto it = on.find(msg);
    if (it != on.end()) {
        auto fn = it->second;  // a reaction may change `on`
        fn();
    }
}

void UICameraTest::SetUp() {
    EngineTest::SetUp();
    registerUiComponents();
    registerRenderComponents();
    registerPhysicsComponents();
    ComponentRegistry::add(Probe::staticType());
    Probe::clear();
    InputConfig c;
    // Input then comes from the script and not from real devices.
    c.useSdl = false;
    // The engine takes ownership of the modules; `input` and `events` only borrow them and are set
    // anew by each SetUp.
    input = engine->addModule(std::make_unique<InputSystem>(c));
    engine->addModule(std::make_unique<Physics2D>());
    events = engine->addModule(std::make_unique<UICameraSystem>());
}

// Clears the log after the engine is gone, which also drops whatever was recorded during the
// shutdown.
void UICameraTest::TearDown() {
    EngineTest::TearDown();
    Probe::clear();
}

// Objects, probes and modules fetched before this call are gone; tests have to look them up again.
void UICameraTest::restart() {
    TearDown();
    SetUp();
}

void UICameraTest::load(const std::string& sceneText) {
    // The text is captured by value because the source stays installed after load() returns. It
    // ignores the requested name, so every scene loads this text.
    engine->scenes().setSceneSource([sceneText](const std::string&) {
        return std::optional<std::pair<std::string, std::string>>({sceneText, "uicamera_test.json"});
    });
    engine->scenes().loadScene("test");
    step(2);  // the switch, then the scene's first frame
    // A failed ASSERT leaves only load(), not the calling test.
    ASSERT_TRUE(log->texts(LogLevel::Error).empty()) << log->texts(LogLevel::Error).front();
}

// Extra fields are bare JSON members without outer commas, such as "rect": [0, 0, 0.5, 1]; the
// separator is added only when there are any. The orthographic size is half the view height: 360
// for 720 units.
std::string UICameraTest::uiScene(const std::string& children, const std::string& cameraFields,
                                  const std::string& eventFields) {
    std::string cam = R"({"type": "Camera", "fields": {"orthographicSize": 360)" +
                      (cameraFields.empty() ? "" : ", " + cameraFields) + "}}";
    std::string ev = R"({"type": "UICamera", "fields": {)" + eventFields + "}}";
    return R"({"objects": [{"name": "UI Root", "components": [{"type": "UIRoot", "fields": {"manualHeight": 720}}],
      "children": [{"name": "Camera", "position": [0, 0, -10], "components": [)" +
           cam + ", " + ev + "]}" + (children.empty() ? "" : ", " + children) + "]}]}";
}

// The sprite and its collider get the same size, so what is seen is what can be hit. Names are
// inserted unescaped and must not contain quotes.
std::string UICameraTest::widget(const std::string& name, float x, float y, int w, int h, int depth,
                                 const std::string& moreComponents, const std::string& children) {
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(, 0], "components": [{"type": "UISprite", "fields": {"width": )" + std::to_string(w) + R"(, "height": )" +
           std::to_string(h) + R"(, "depth": )" + std::to_string(depth) +
           R"(}}, {"type": "BoxCollider", "fields": {"size": [)" + std::to_string(w) + ", " + std::to_string(h) +
           R"(, 0]}}, {"type": "Probe"})" + (moreComponents.empty() ? "" : ", " + moreComponents) + "]" +
           (children.empty() ? "" : R"(, "children": [)" + children + "]") + "}";
}

Probe* UICameraTest::probe(const std::string& name) const {
    GameObject* g = obj(name);
    return g ? g->getComponent<Probe>() : nullptr;
}
