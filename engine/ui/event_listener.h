// Event listeners: the bridge from the event camera's messages by method name to code that
// subscribes handlers.
//
// UIEventListener answers "OnClick", "OnPress" (bool: true on touch-down, false on release) and
// "OnDrag" (Vec2: the pointer's movement in screen pixels since the previous drag message).
// Clicks go to a list of handlers; press and drag have one handler slot each (installing one
// replaces the previous one). Every handler is bound to an owner: once the owner is destroyed
// the handler is skipped (and dropped). A null owner binds the handler to nothing.
//
// Dispatch is safe against changes from inside a handler: a handler removed while a click is
// being dispatched is not called after its removal, a handler added is first called at the
// next click, and dispatch stops when the listener or its object is destroyed.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {

class UIEventListener : public Component {
    DT_COMPONENT(UIEventListener, Component)
public:
    using ClickFn = std::function<void(GameObject*)>;
    using PressFn = std::function<void(GameObject*, bool)>;
    using DragFn = std::function<void(GameObject*, Vec2)>;

    static void describe(TypeBuilder<UIEventListener>& b);

    // The object's listener, added when it has none; null for a null object.
    static UIEventListener* Get(GameObject* go);

    // Returns an id for removeClick.
    int addClick(const Object* owner, ClickFn fn);
    // False when no handler of that id is listed.
    bool removeClick(int id);
    void clearClick();
    size_t clickCount() const;

    void setPress(const Object* owner, PressFn fn);
    void clearPress() { press_ = {}; }
    bool hasPress() const { return static_cast<bool>(press_.fn); }
    void setDrag(const Object* owner, DragFn fn);
    void clearDrag() { drag_ = {}; }

    // The message receivers (also callable directly).
    void OnClick();
    void OnPress(bool pressed);
    void OnDrag(Vec2 delta);

private:
    struct Bound {
        Weak<Object> owner;
        bool bound = false;
        bool alive() const { return !bound || owner.get(); }
    };
    struct Click : Bound {
        int id = 0;
        ClickFn fn;
    };
    struct Press : Bound {
        PressFn fn;
    };
    struct Drag : Bound {
        DragFn fn;
    };
    std::vector<Click> clicks_;
    Press press_;
    Drag drag_;
    int nextId_ = 1;
};

// A button: tints its target widget on hover, press and disable, scales its target on hover and
// press (by a scale tween), and runs its click handlers (owner-bound, as above) on "OnClick"
// while enabled. Answers "OnHover" (bool), "OnPress" (bool) and "OnClick".
class UIButton : public Component {
    DT_COMPONENT(UIButton, Component)
public:
    static void describe(TypeBuilder<UIButton>& b);

    Weak<GameObject> tweenTarget;  // the object tinted and scaled; its own object when empty
    Color hover{0.88f, 0.88f, 0.88f, 1};
    Color pressed{0.72f, 0.72f, 0.72f, 1};
    Color disabledColor{0.5f, 0.5f, 0.5f, 1};
    Vec3 hoverScale{1.1f, 1.1f, 1.1f};
    Vec3 pressedScale{1.05f, 1.05f, 1.05f};
    float duration = 0.2f;  // seconds of each colour/scale change

    bool isEnabled() const { return enabledState_; }
    void setIsEnabled(bool on);

    int addClick(const Object* owner, std::function<void()> fn);
    bool removeClick(int id);
    void clearClick() { clicks_.clear(); }

    void OnHover(bool over);
    void OnPress(bool down);
    void OnClick();

protected:
    void awake() override;

private:
    GameObject* target() const;
    void apply(Color c, Vec3 scaleFactor);
    struct Click {
        int id;
        Weak<Object> owner;
        bool bound;
        std::function<void()> fn;
    };
    std::vector<Click> clicks_;
    int nextId_ = 1;
    bool enabledState_ = true;
    bool hovered_ = false;
    Color baseColor_ = Color::white();
    Vec3 baseScale_{1, 1, 1};
    bool captured_ = false;
};

}  // namespace dt
