/*
 * Enters the core layer's component types in the engine's registry, grouped by role.
 */
#include "game/core/core.h"

#include "engine/core/component_type.h"
#include "game/core/ae_audio.h"
#include "game/core/app.h"
#include "game/core/debug_console.h"
#include "game/core/debug_tools.h"
#include "game/core/detection.h"
#include "game/core/fade_scene.h"
#include "game/core/managers.h"
#include "game/core/quit_app.h"
#include "game/core/sprite_animation.h"
#include "game/core/view_base.h"

void RegisterCore() {
    // MgrData and MgrActivities are absent because this layer knows them only by name.
    dt::ComponentRegistry::addTypes<App, MgrScene, MgrTool, MgrLanguage, MgrResource, MgrBundle, MgrAudio, MgrPrefab,
                                    MgrLevel>();
    dt::ComponentRegistry::addTypes<ViewBase, AE_Audio, FadeScene, SpriteAnimation>();
    // MyDebug is nested in TestConsole but is a component type with its own record, so it needs
    // its own entry.
    dt::ComponentRegistry::addTypes<TestConsole, TestConsole::MyDebug, ShowFPS>();
    dt::ComponentRegistry::addTypes<QuickTest, Restart, Menu, MyBrixCompoment, FireBaseAnalytic, FireBaseLog,
                                    HideAndroidButtons, TestUilabe>();
    dt::ComponentRegistry::addTypes<Detection, QuitApp, ConfirmView>();
}
