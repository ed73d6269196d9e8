// The level camera: keeps the followed object (the Dino) in view inside a rectangle of allowed
// camera centres.
//
// Sits on the object of the level's orthographic Camera. In the late per-frame stage, after
// every other component's frame work, it moves the camera toward its target plus an offset and
// clamps the centre to the bounds. The horizontal bounds are narrowed once, at creation, by the
// difference between the screen's aspect and the aspect the bounds were made for, so a wider
// screen never shows past the level's ends. The upper bound trails m_MaxXAndY.y, which the Dino
// writes each physics step, except while the Dino is held or falling. World units throughout.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

class MgrScene;

class CameraFollow : public dt::Component {
    DT_COMPONENT(CameraFollow, dt::Component)
public:
    static void describe(dt::TypeBuilder<CameraFollow>& b);

    // Editor fields.
    dt::Vec2 m_DefaultResolution{1024, 768};  // the screen shape the bounds were made for
    float m_XSmooth = 1, m_YSmooth = 1;       // follow factors per second of game time since start
    dt::Vec2 m_MaxXAndY, m_MinXAndY;          // camera centre bounds; both zero: no bounds
    dt::Weak<dt::GameObject> m_Target;        // set to the Dino by the level's scene script
    float m_XOffset = 0, m_YOffset = 0;

    // Whether the level's Dino is now held or falling (its Drag and FallDown states), asked each
    // frame with the scene script taken on the first frame (may be null). While it answers true
    // the upper bound stands still. The Dino's code installs it; until then nothing is held.
    using HeldQuery = bool (*)(MgrScene* scene);
    static void SetHeldQuery(HeldQuery query);

    // The upper bound now in force.
    float CurrentMaxY() const { return m_CurMaxY; }
    bool UsesBounds() const { return m_UseBounds; }

protected:
    void awake() override;
    void start() override;
    void lateUpdate() override;

private:
    bool m_UseBounds = false;
    float m_CurMaxY = 0;
    dt::Weak<MgrScene> m_Scene;
};
