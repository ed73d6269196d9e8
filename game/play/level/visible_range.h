// Keeps a target object active only while a marker renderer is on screen: a cheap way to
// switch off parts of a level out of view. The marker object is moved under the scene's
// "Visible Root" (made by the first VisibleRange that finds none; it goes with its scene), so it
// no longer moves or disappears with its target. Its name shows its state: "( 0 0 )   <name>"
// while visible, "( -  - )   <name>" while not.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

class VisibleRange : public dt::Component {
    DT_COMPONENT(VisibleRange, dt::Component)
public:
    static void describe(dt::TypeBuilder<VisibleRange>& b);

    dt::Weak<dt::GameObject> _Target;  // empty: the object's parent at the first frame
    static dt::Weak<dt::GameObject> VisibleRoot;

    void OnBecameVisible();
    void OnBecameInvisible();

protected:
    void start() override;

private:
    bool rendererVisible() const;
    void rename(bool visible);
    std::string _BaseName;
};
