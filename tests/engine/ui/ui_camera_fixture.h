// Event-camera tests: an engine with the event-camera module, scripted input and 2D physics,
// scenes built from scene-file text (a UI root with its camera, widgets with box colliders,
// sprites with 2D colliders) and a Probe component that records every message the event camera
// sends.
//
// The test camera sits at z = -10 and sees 720 units high, so below a root of manual height 720
// one unit is one pixel: world (x, y) is screen pixel (640 + x, 360 + y).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui_camera.h"
#include "tests/support/engine_fixture.h"

// Records the messages its object receives as "<object>:<message>(<argument>)"; `on` runs a
// reaction after a message is recorded.
class Probe : public dt::Component {
    DT_COMPONENT(Probe, dt::Component)
public:
    static void describe(dt::TypeBuilder<Probe>& b);

    struct Event {
        std::string text;
        int touchId;     // UICameraSystem::currentTouchID during the message
        uint64_t frame;  // the engine frame it came in
    };
    static std::vector<Event>& log();
    // The texts of the log, optionally only those of one message name.
    static std::vector<std::string> texts(const std::string& onlyMessage = "");
    static void clear() { log().clear(); }

    std::map<std::string, std::function<void()>> on;

    void OnPress(bool down) { record("OnPress", down ? "true" : "false"); }
    void OnClick() { record("OnClick"); }
    void OnDoubleClick() { record("OnDoubleClick"); }
    void OnDragStart() { record("OnDragStart"); }
    void OnDrag(dt::Vec2 d);
    void OnDragOver(dt::GameObject* g) { record("OnDragOver", g ? g->name() : "-"); }
    void OnDragOut(dt::GameObject* g) { record("OnDragOut", g ? g->name() : "-"); }
    void OnDragEnd() { record("OnDragEnd"); }
    void OnDrop(dt::GameObject* g) { record("OnDrop", g ? g->name() : "-"); }
    void OnLongPress() { record("OnLongPress"); }
    void OnHover(bool over) { record("OnHover", over ? "true" : "false"); }
    void OnSelect(bool sel) { record("OnSelect", sel ? "true" : "false"); }
    void OnKey(dt::KeyCode k) { record("OnKey", std::string(dt::keyName(k))); }
    void OnScroll(float v);
    void OnTooltip(bool show) { record("OnTooltip", show ? "true" : "false"); }
    void UpdateAnchors() { record("UpdateAnchors"); }

private:
    void record(const std::string& msg, const std::string& arg = "");
};

class UICameraTest : public dt::test::EngineTest {
public:
    // Builds the scene from scene-file text ({"objects": [...]}) and runs its first frame (in which
    // the event camera, having seen no touches yet, processes nothing).
    void load(const std::string& sceneText);
    // A UI root holding the event camera (extra camera / event camera fields as JSON members)
    // and the given children.
    static std::string uiScene(const std::string& children, const std::string& cameraFields = "",
                               const std::string& eventFields = "");
    // A widget with a box collider of its size and a Probe, at world (x, y).
    static std::string widget(const std::string& name, float x, float y, int w, int h, int depth = 0,
                              const std::string& moreComponents = "", const std::string& children = "");

    static dt::Vec2 px(float x, float y) { return {640 + x, 360 + y}; }

    dt::GameObject* obj(const std::string& name) const { return dt::findGameObject(name); }
    Probe* probe(const std::string& name) const;
    dt::ScriptedInput& script() { return input->script(); }

    // A fresh engine, and with it a fresh event-camera state, for the next case of a test.
    void restart();

    dt::InputSystem* input = nullptr;
    dt::UICameraSystem* events = nullptr;
    using EngineTest::step;
    using EngineTest::stepSeconds;

protected:
    void SetUp() override;
    void TearDown() override;
};
