// The base of the menu buttons that open a text page as a pop-up (the privacy text, the
// contact page). A click bounces `_Center`, plays the click sound and opens the page of the
// current language; later clicks are refused until kRearmSeconds of game time have passed.
// `_OK`, the visible graphic, moves on wide screens. The re-arm is a delayed call bound to the
// button: it ends with it.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

class PageButton : public dt::Component {
    DT_COMPONENT(PageButton, dt::Component)
public:
    static constexpr float kRearmSeconds = 0.5f;
    static void describe(dt::TypeBuilder<PageButton>& b);

    dt::Weak<dt::GameObject> _OK;      // the graphic, moved on wide screens
    dt::Weak<dt::GameObject> _Center;  // the part that bounces on a click
    dt::Weak<dt::GameObject> _Chinese, _English;

    void OnButtonClick(dt::GameObject* = nullptr);
    void PlaceForWideScreen();
    void SetReady() { ready_ = true; }
    bool Ready() const { return ready_; }

protected:
    // The page template for the current language, and the pop-up made from it (or null, logged).
    virtual std::string PageName(bool chinese) const = 0;
    virtual dt::GameObject* Open(const std::string& page) = 0;
    // Where `_OK` stands on a wide screen, in the UI root's pixels.
    virtual dt::Vec3 WideScreenPlace() const = 0;

private:
    bool ready_ = true;
};
