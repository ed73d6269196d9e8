// The base of the buttons in a top corner of a menu screen (the parents' button, the corner
// navigation button). `_Side` picks the corner: the collider's centre and the graphic `back` sit
// 57 pixels in from it, and on a wide screen the button moves in (the right corner by 50 pixels,
// the left one as Detection places the home button). The button answers 1 s of game time after
// its scene started and again 0.5 s after each click; a click bounces `back`, then runs the
// subclass's Clicked. The re-arms are delayed calls bound to the button: they end with it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {
class BoxCollider;
}

class CornerButton : public dt::Component {
    DT_COMPONENT(CornerButton, dt::Component)
public:
    enum class Side { TopLeft = 0, TopRight = 1 };
    static void describe(dt::TypeBuilder<CornerButton>& b);

    Side _Side = Side::TopLeft;
    dt::Weak<dt::GameObject> back;  // the visible graphic

    // Ignored while the button is busy.
    void OnClick();
    void PlaceForWideScreen();
    bool Busy() const { return busy_; }

protected:
    void start() override;
    // What an accepted click does, after the bounce: the click sound and the button's action.
    virtual void Clicked() = 0;

private:
    bool busy_ = true;
    dt::Weak<dt::BoxCollider> collider_;
};

DT_ENUM_NAMES(CornerButton::Side,
              {{"TopLeft", CornerButton::Side::TopLeft}, {"TopRight", CornerButton::Side::TopRight}})
