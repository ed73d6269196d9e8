// Wide-screen placement: on screens wider than 2:1 (the main camera's width over its height,
// strictly greater than 2.0) some interface buttons stand at other horizontal places. The
// component carries no behaviour of its own; the rule lives in its class-wide operations.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

class Detection : public dt::Component {
    DT_COMPONENT(Detection, dt::Component)
public:
    // The kinds of buttons with a place of their own on a wide screen (numbers fixed).
    enum class WideScreenKind { None = 0, Home = 1, Ad = 2, AdClose = 3, Rate = 4 };

    static void describe(dt::TypeBuilder<Detection>&) {}

    // The main camera's aspect ratio is above 2.0 (false without a main camera).
    static bool IsWideScreen();
    // Calls action (when present) only on a wide screen.
    static void IfWideScreen(const std::function<void()>& action);
    // On a wide screen, SetWideScreenX; otherwise nothing.
    static void AdjustForWideScreen(dt::GameObject* go, WideScreenKind kind);
    // Sets the local x of the object to the kind's wide-screen x, keeping y and z. None and any
    // number outside 1..4 leave it unchanged.
    static void SetWideScreenX(dt::GameObject* go, WideScreenKind kind);
};

DT_ENUM_NAMES(Detection::WideScreenKind, {{"None", Detection::WideScreenKind::None},
                                          {"Home", Detection::WideScreenKind::Home},
                                          {"Ad", Detection::WideScreenKind::Ad},
                                          {"AdClose", Detection::WideScreenKind::AdClose},
                                          {"Rate", Detection::WideScreenKind::Rate}})
