/*
 * Makes the menu scripts known to the component registry and gives Dino its level query.
 */
#include "game/menus/menus.h"

#include "engine/core/component_type.h"
#include "game/menus/menu_buttons.h"
#include "game/menus/num_lock_view.h"
#include "game/menus/parent_interface.h"
#include "game/menus/privacy.h"
#include "game/menus/rate.h"
#include "game/menus/scene_scripts.h"
#include "game/menus/select_intro.h"
#include "game/menus/start_screen.h"
#include "game/play/dino/dino.h"

void RegisterMenus() {
    dt::ComponentRegistry::addTypes<NumLockView, ParentButton, ParentInterface>();
    dt::ComponentRegistry::addTypes<StartScreen, SplashScreen, MS_Logo, MS_Title, MS_Select, MS_Exp>();
    dt::ComponentRegistry::addTypes<PrivacyButton, PrivacyPolicy, PrivacyView, Rate, CenterRate, ContactUs, AppUIButton,
                                    PlayView, SelDino>();
    // The dependency runs from menus to play: the address of the query is handed over here, so
    // Dino gets it without naming MS_Exp itself.
    Dino::SetLevelDinoQuery(&MS_Exp::LevelDino);
}
