// Watches the Dino while a level is played: once it has settled it stands within 20 degrees of
// upright, and its centre never leaves the main camera's view. Call sample() after every frame;
// the first fault of each kind is kept with the frame and place where it happened.
#pragma once

#include <cmath>
#include <sstream>
#include <string>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/play/dino/dino.h"

struct DinoWatch {
    static constexpr float kMaxTilt = 20;     // degrees either way, once settled
    static constexpr int kSettleFrames = 60;  // after a fall, a jump or a hand: 1 s to settle

    int frame = 0;
    int settledFrom = kSettleFrames;  // the level's first drop onto the ground settles too
    float worstTilt = 0;
    std::string tiltFault, viewFault;

    void sample(const Dino& d) {
        ++frame;
        if (!d.gameObject()->activeInHierarchy()) return;  // gone at the flag
        const dt::Vec3 p = d.transform().position();
        if (!settled(d)) settledFrom = frame + kSettleFrames;
        float a = d.transform().angle();
        if (a > 180) a -= 360;
        if (frame >= settledFrom && std::fabs(a) > std::fabs(worstTilt)) {
            worstTilt = a;
            if (std::fabs(a) > kMaxTilt && tiltFault.empty()) tiltFault = describe(d, p, a);
        }
        if (const dt::Camera* cam = dt::Camera::main(); cam && viewFault.empty()) {
            const dt::Vec3 c = cam->transform().position();
            const float halfH = cam->orthographicSize, halfW = halfH * cam->aspect();
            if (std::fabs(p.x - c.x) > halfW || std::fabs(p.y - c.y) > halfH)
                viewFault = describe(d, p, a) + " camera at " + std::to_string(c.x) + ", " + std::to_string(c.y);
        }
    }

private:
    static bool settled(const Dino& d) {
        using S = Dino::State;
        switch (d.GetState()) {
            case S::Drag:
            case S::FallDown:
            case S::Jump:
            case S::JumpFly:
            case S::Slide:
            case S::UpWater: return false;
            default: break;
        }
        const auto* rb = d.getComponent<dt::Rigidbody2D>();
        return !rb || rb->velocity().y > -4;  // dropping off a ledge is a fall too
    }
    std::string describe(const Dino& d, dt::Vec3 p, float a) const {
        std::ostringstream s;
        s << "frame " << frame << ": tilt " << a << " at x " << p.x << " y " << p.y << " in state "
          << static_cast<int>(d.GetState());
        return s.str();
    }
};
