#include "game/play/level/camera_follow.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/render/camera.h"
#include "game/core/app.h"

DT_DEFINE_COMPONENT(CameraFollow)

namespace {
CameraFollow::HeldQuery s_heldQuery = nullptr;

float lerpClamped(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
}  // namespace

void CameraFollow::describe(dt::TypeBuilder<CameraFollow>& b) {
    b.field("m_DefaultResolution", &CameraFollow::m_DefaultResolution)
        .field("m_XSmooth", &CameraFollow::m_XSmooth)
        .field("m_YSmooth", &CameraFollow::m_YSmooth)
        .field("m_MaxXAndY", &CameraFollow::m_MaxXAndY)
        .field("m_MinXAndY", &CameraFollow::m_MinXAndY)
        .field("m_Target", &CameraFollow::m_Target)
        .field("m_XOffset", &CameraFollow::m_XOffset)
        .field("m_YOffset", &CameraFollow::m_YOffset);
}

void CameraFollow::SetHeldQuery(HeldQuery query) { s_heldQuery = query; }

void CameraFollow::awake() {
    m_CurMaxY = m_MaxXAndY.y;
    if (m_MaxXAndY == dt::Vec2{} && m_MinXAndY == dt::Vec2{}) {
        m_UseBounds = false;
        return;
    }
    m_UseBounds = true;
    auto* cam = getComponent<dt::Camera>();
    if (!cam) {
        dt::Log::warning("CameraFollow on \"" + gameObject()->name() +
                         "\": no Camera on the object; bounds kept as set");
        return;
    }
    if (m_DefaultResolution.y == 0) {
        dt::Log::warning("CameraFollow on \"" + gameObject()->name() +
                         "\": m_DefaultResolution has no height; bounds kept as set");
        return;
    }
    float d = (cam->aspect() - m_DefaultResolution.x / m_DefaultResolution.y) * cam->orthographicSize;
    m_MaxXAndY.x -= d;
    m_MinXAndY.x += d;
}

void CameraFollow::start() { m_Scene = App::GetMgrScene(); }

void CameraFollow::lateUpdate() {
    // Until the scene script hands over the Dino there is nothing to follow.
    dt::GameObject* target = m_Target.get();
    if (!target) return;
    dt::Transform& self = transform();
    dt::Vec3 cam = self.position();
    // The offset belongs to the goal: added after the easing, it would pile up frame after frame
    // while the easing factor is below 1 (the first third of a second of a run that starts in a
    // level), carrying the camera away from the Dino. Once the factor reaches 1 both give the
    // target plus the offset.
    dt::Vec3 goal = target->transform().position() + dt::Vec3{m_XOffset, m_YOffset, 0};
    const float t = dt::Time::time();
    float x = lerpClamped(cam.x, goal.x, t * m_XSmooth);
    float y = lerpClamped(cam.y, goal.y, t * m_YSmooth);

    const bool held = s_heldQuery && s_heldQuery(m_Scene.get());
    if (!held) m_CurMaxY = lerpClamped(m_CurMaxY, m_MaxXAndY.y, dt::Time::deltaTime());
    if (m_UseBounds) {
        y = std::min(y, m_CurMaxY);
        x = std::min(x, m_MaxXAndY.x);
        x = std::max(x, m_MinXAndY.x);
        y = std::max(y, m_MinXAndY.y);
    }
    self.setPosition({x, y, cam.z});
}
