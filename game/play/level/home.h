// The in-level home button: a closed lock that opens when tapped, then the scene _NextLevel
// loads. It answers the event camera's "OnPress" and "OnClick" (its object carries the box
// collider), ignores both during its first second and for 0.5 s after each click, and opens the
// lock only when the load was accepted, so a refused load leaves it locked and usable.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

class Home : public dt::Component {
    DT_COMPONENT(Home, dt::Component)
public:
    static void describe(dt::TypeBuilder<Home>& b);

    dt::Weak<dt::GameObject> _LockSprite;    // shown at start
    dt::Weak<dt::GameObject> _UnlockSprite;  // scaled to zero at start
    std::string _NextLevel = "select";

    bool Locked() const { return _Locked; }
    // Swaps the two pictures with a 0.3 s scale and fade, then bounces the one shown.
    void SetLocked(bool locked);
    bool Busy() const { return _Busy; }

    void OnPress(bool pressed);
    void OnClick();

protected:
    void start() override;

private:
    void busyFor(float seconds);
    bool _Locked = true;
    bool _Busy = true;
};
