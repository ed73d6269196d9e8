// The start-up scene's chooser: activates the brand splash or, when the build setting
// App._UseLogoScene is on, the short logo scene. Both objects are inactive in the scene file
// until chosen, so only the chosen one runs.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

class StartScreen : public dt::Component {
    DT_COMPONENT(StartScreen, dt::Component)
public:
    static void describe(dt::TypeBuilder<StartScreen>& b);

    dt::Weak<dt::GameObject> _Splash;
    dt::Weak<dt::GameObject> _Logo;

protected:
    void awake() override;
};
