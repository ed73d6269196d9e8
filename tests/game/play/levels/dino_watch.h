// Watches the Dino while a level is played: once it has settled it stands within `maxTilt`
// degrees of upright, and its centre never leaves the main camera's view. Call sample() after
// every frame; the first fault of each kind is kept with the frame and place where it happened.
//
// Settled: kSettleFrames frames in a row neither held, falling, jumping, sliding nor thrown up by
// a fountain, nor going down faster than `fallSpeed` (off a ledge, off a ride onto a slope).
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

    float maxTilt = kMaxTilt;  // degrees either way, once settled
    float fallSpeed = 4;       // units per second downward

    int frame = 0;
    int settledFrom = kSettleFrames;  // the level's first drop onto the ground settles too
    float worstTilt = 0;
    std::string tiltFault, viewFault;

    bool ok() const { return tiltFault.empty() && viewFault.empty(); }
    // The faults seen so far, one a line; empty while there is none.
    std::string faults() const {
        std::string s = tiltFault.empty() ? "" : "tilted, " + tiltFault;
        if (!viewFault.empty()) s += (s.empty() ? "" : "\n") + ("out of view, " + viewFault);
        return s;
    }

    void sample(const Dino& d) {
        ++frame;
        if (!d.gameObject()->activeInHierarchy()) return;  // gone at the flag
        const dt::Vec3 p = d.transform().position();
        if (!settled(d)) settledFrom = frame + kSettleFrames;
        float a = d.transform().angle();
        if (a > 180) a -= 360;
        if (frame >= settledFrom && std::fabs(a) > std::fabs(worstTilt)) {
            worstTilt = a;
            if (std::fabs(a) > maxTilt && tiltFault.empty()) tiltFault = describe(d, p, a);
        }
        if (const dt::Camera* cam = dt::Camera::main(); cam && viewFault.empty()) {
            const dt::Vec3 c = cam->transform().position();
            const float halfH = cam->orthographicSize, halfW = halfH * cam->aspect();
            if (std::fabs(p.x - c.x) > halfW || std::fabs(p.y - c.y) > halfH)
                viewFault = describe(d, p, a) + " camera at " + std::to_string(c.x) + ", " + std::to_string(c.y);
        }
    }

private:
    bool settled(const Dino& d) const {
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
        return !rb || rb->velocity().y > -fallSpeed;
    }
    std::string describe(const Dino& d, dt::Vec3 p, float a) const {
        std::ostringstream s;
        s << "frame " << frame << ": tilt " << a << " at x " << p.x << " y " << p.y << " in state "
          << static_cast<int>(d.GetState());
        return s.str();
    }
};
