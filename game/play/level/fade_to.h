// Fades an object and its children: every sprite, mesh and line renderer in the subtree goes
// from its alpha at the start of the fade to `alpha`, over `seconds` of game time, after
// `delay`. The fade is a value tween owned by the object, so it ends silently with it.
// Renderers added to the subtree after the fade began are left alone.
#pragma once

#include "engine/tween/tween.h"

namespace dt {
class GameObject;
}

dt::TweenHandle FadeTo(dt::GameObject* go, float alpha, float seconds, float delay = 0,
                       dt::Ease ease = dt::Ease::Linear);
