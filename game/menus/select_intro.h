// The entrance of the four level buttons of the select scene: each button's animator plays its
// "Appear" state in turn, 0.7, 1.0, 1.3 and 1.6 s of game time after the scene started. The
// four steps are also messages (AE_Button1 .. AE_Button4) that an animation may send.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"

namespace dt {
class Animator;
}

class SelDino : public dt::Component {
    DT_COMPONENT(SelDino, dt::Component)
public:
    static void describe(dt::TypeBuilder<SelDino>& b);

    static constexpr const char* kAppear = "Appear";

    dt::Weak<dt::Animator> _Button1, _Button2, _Button3, _Button4;

    void AE_Button1();
    void AE_Button2();
    void AE_Button3();
    void AE_Button4();

protected:
    void start() override;

private:
    static dt::Routine intro(dt::Weak<SelDino> self);
};
