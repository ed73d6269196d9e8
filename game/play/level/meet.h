// The end of a level. The "Destination" object (tag "Destination", with a Destination marker)
// carries Meet and its closing animation; the Dino sends "MeetBegin" to it and its subtree when
// it arrives. The animation calls MeetEnd at its end, which shows the mask, plays the
// completion sound, fades the interface out and goes back to "select" after 3 s.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {
class Animator;
}

// Marks the end of a level; behaviour lives in Meet.
class Destination : public dt::Component {
    DT_COMPONENT(Destination, dt::Component)
public:
    static void describe(dt::TypeBuilder<Destination>&) {}
};

class Meet : public dt::Component {
    DT_COMPONENT(Meet, dt::Component)
public:
    static void describe(dt::TypeBuilder<Meet>& b);

    dt::Weak<dt::GameObject> m_Mask;  // inactive until the level ends

    void MeetBegin();
    void MeetEnd();

    bool Begun() const { return begun_; }

protected:
    void start() override;

private:
    dt::Weak<dt::Animator> animator_;
    bool begun_ = false;
};
