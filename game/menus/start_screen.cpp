/*
 * On waking, sets two linked scene objects to opposite active states from one App flag; a link
 * whose object is gone is skipped.
 */
#include "game/menus/start_screen.h"

#include "engine/core/type_builder.h"
#include "game/core/app.h"

DT_DEFINE_COMPONENT(StartScreen)

void StartScreen::describe(dt::TypeBuilder<StartScreen>& b) {
    b.field("_Splash", &StartScreen::_Splash).field("_Logo", &StartScreen::_Logo);
}

void StartScreen::awake() {
    const bool logo = App::GetInstance()->_UseLogoScene;
    if (auto* s = _Splash.get()) s->setActive(!logo);
    if (auto* l = _Logo.get()) l->setActive(logo);
}
