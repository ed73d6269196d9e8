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

namespace {
template <class... T> void add() { (dt::ComponentRegistry::add(T::staticType()), ...); }
}  // namespace

void RegisterCore() {
    add<App, MgrScene, MgrTool, MgrLanguage, MgrResource, MgrBundle, MgrAudio, MgrPrefab, MgrLevel>();
    add<ViewBase>();
    add<AE_Audio>();
    add<FadeScene>();
    add<SpriteAnimation>();
    add<TestConsole, TestConsole::MyDebug, ShowFPS>();
    add<QuickTest, Restart, Menu, MyBrixCompoment, FireBaseAnalytic, FireBaseLog, HideAndroidButtons, TestUilabe>();
    add<Detection, QuitApp, ConfirmView>();
}
