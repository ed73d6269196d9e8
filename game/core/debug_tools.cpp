/*
 * Scene shortcuts and small log helpers for developers. QuickTest asks the level manager for its
 * scene, while Restart and Menu pass a scene name to the engine's scene manager. Restart polls
 * input in update; Menu draws its buttons and reads their clicks in the same GUI pass. The
 * describe functions register fields and messages under the given strings.
 */
#include "game/core/debug_tools.h"

#include <imgui.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "game/core/app.h"

DT_DEFINE_COMPONENT(QuickTest)
DT_DEFINE_COMPONENT(Restart)
DT_DEFINE_COMPONENT(Menu)
DT_DEFINE_COMPONENT(MyBrixCompoment)
DT_DEFINE_COMPONENT(FireBaseAnalytic)
DT_DEFINE_COMPONENT(FireBaseLog)
DT_DEFINE_COMPONENT(HideAndroidButtons)
DT_DEFINE_COMPONENT(TestUilabe)

namespace {
std::string enumName(LoadType t) {
    // A linear search; a value missing from the list falls through to its number as text.
    for (auto& [name, value] : dt::EnumNames<LoadType>::list())
        if (value == t) return name;
    return std::to_string(static_cast<int>(t));
}
}  // namespace

// ---------------------------------------------------------------------------------------------

void QuickTest::describe(dt::TypeBuilder<QuickTest>& b) {
    b.field("NextLevel", &QuickTest::NextLevel)
        .field("loadType", &QuickTest::loadType)
        .message("Run", &QuickTest::Run)
        .message("OnClick", &QuickTest::OnClick);
}

void QuickTest::Run() {
    App* app = App::GetInstance();
    // The build check sits here, so direct calls and OnClick both pass through it.
    if (!app || app->_ExportModel != ExportModel::Debug) return;
    dt::Log::info("quick test:  next level : " + NextLevel + "   loadType: " + enumName(loadType));
    if (MgrLevel* level = App::GetMgrLevel()) level->LoadLevel(NextLevel, 0, loadType, 0, true, true);
}

// ---------------------------------------------------------------------------------------------

void Restart::update() {
    bool reload = dt::Input::touchCount() > 2;
    if (!reload && dt::Input::mouseButtonDown(0)) {
        if (dt::Camera* cam = dt::Camera::main()) {
            const dt::Vec2 m = dt::Input::mousePosition();
            const dt::Vec3 w = cam->screenToWorld({m.x, m.y, 0});
            for (dt::Collider2D* c : gameObject()->getComponents<dt::Collider2D>())
                if (c->isActiveAndEnabled() && c->overlapPoint({w.x, w.y})) reload = true;
        }
    }
    // Deciding after the loop gives one reload per frame, even when the point hits several
    // colliders.
    if (reload) Reload();
}

void Restart::Reload() {
    dt::SceneManager& scenes = dt::Engine::current().scenes();
    scenes.loadScene(scenes.activeScene().name());
}

// ---------------------------------------------------------------------------------------------

void Menu::describe(dt::TypeBuilder<Menu>& b) { b.field("_Scenes", &Menu::_Scenes); }

void Menu::LoadScene(int buildIndex) {
    // The list is a registered field, so its size may differ from three; with three entries, -1
    // and 3 are both refused.
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= _Scenes.size()) {
        dt::Log::warning("Menu: no scene at build index " + std::to_string(buildIndex));
        return;
    }
    dt::Engine::current().scenes().loadScene(_Scenes[static_cast<size_t>(buildIndex)]);
}

dt::Rect Menu::Area() {
    // Along the right edge below the menus' corner buttons, so that a click meant for those
    // reaches only them.
    const float W = static_cast<float>(dt::Screen::width()), H = static_cast<float>(dt::Screen::height());
    // On a 1280 x 720 screen this is x 1200, y 154, leaving 10 pixels at the right. The height
    // fits three 30-pixel buttons at steps of 40: 2 * 40 + 30 = 110.
    return {W - 80, kTopClear * H + 10, 70, 110};
}

void Menu::onGui() {
    dt::GuiSystem* gui = dt::GuiSystem::get();
    if (!gui || !gui->imguiEnabled() || !gui->inPass()) return;
    const ImVec2 fb = ImGui::GetIO().DisplayFramebufferScale;
    // Area is in framebuffer pixels but ImGui lays out in its own units, so sizes are divided by
    // the scale: at 2, 70 pixels become 35 units. A zero scale counts as 1 to avoid dividing by
    // zero.
    const float sx = fb.x > 0 ? fb.x : 1, sy = fb.y > 0 ? fb.y : 1;
    // The instance id keeps window names distinct; ImGui would merge two menus sharing one name.
    const std::string id = std::to_string(instanceId());
    const dt::Rect area = Area();
    ImGui::SetNextWindowPos(ImVec2(area.x / sx, area.y / sy));
    ImGui::SetNextWindowSize(ImVec2(area.w / sx, area.h / sy));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    int chosen = -1;
    if (ImGui::Begin(("##dt_scene_menu" + id).c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoNav)) {
        for (int i = 0; i < 3; ++i) {
            ImGui::SetCursorPos(ImVec2(0, 40.0f * static_cast<float>(i) / sy));
            if (ImGui::Button(("Scene " + std::to_string(i + 1)).c_str(), ImVec2(70 / sx, 30 / sy))) chosen = i;
        }
    }
    // ImGui requires End whatever Begin returned, and the pop count must match the three pushes
    // above.
    ImGui::End();
    ImGui::PopStyleVar(3);
    // Loading waits until the window is closed and the styles are restored.
    if (chosen >= 0) LoadScene(chosen);
}

// ---------------------------------------------------------------------------------------------

void MyBrixCompoment::describe(dt::TypeBuilder<MyBrixCompoment>& b) { b.field("layer", &MyBrixCompoment::layer); }

bool MyBrixCompoment::HasLayer(int index) const {
    if (index < 0 || index >= 32) return false;
    // The range check matters because shifting by 32 or more is undefined; the unsigned cast makes
    // the shift fill with zeros. With layer 5 (binary 101), indices 0 and 2 give true and 1 gives
    // false.
    return (static_cast<uint32_t>(layer) >> index) & 1u;
}

void MyBrixCompoment::start() {
    for (int i = 0; i < 7; ++i) dt::Log::info("Layer" + std::to_string(i + 1) + (HasLayer(i) ? "True" : "False"));
}

// ---------------------------------------------------------------------------------------------

void FireBaseLog::onEnable() { lastEvent = "Enter_" + dt::Engine::current().scenes().activeScene().name(); }

// Replaces the enter text, using whichever scene is active at destruction.
void FireBaseLog::onDestroy() { lastEvent = "Exit_" + dt::Engine::current().scenes().activeScene().name(); }

void TestUilabe::describe(dt::TypeBuilder<TestUilabe>& b) { b.field("label", &TestUilabe::label); }
