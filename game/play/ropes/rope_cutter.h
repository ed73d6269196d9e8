// RopeCutter: a blade that follows the finger (useTouch) or the mouse with its left button held,
// leaving a trail, and cuts every chain link it passes through.
//
// Needs on its object: a trigger collider on a kinematic Rigidbody2D (so that it meets the
// links), an AudioSource and a TrailRenderer; without the source or the trail it is switched
// off with one log line. While pressed the cutter sits on the pointer at z -1; its trail shows
// only once the finger has been down for 0.05 s, so no streak jumps from the last release point.
//
// A link is cut when the cutter leaves it while pressed, at least 0.2 s after the last cut (or
// refused cut), when the link is no trigger, has a parent (its chain holder), is tagged "rope2D"
// and carries a hinge joint: its hinge is disabled, it becomes a trigger and stops drawing, the
// cut sound plays (unless still playing), `cutFX` shows at the link for 1 s, and the holder's
// UseLineRenderer, when it has one, is cut at the link. `limitCutCount` caps the cuts of this
// cutter at `maxCutCount`; `limitCutPerObject` caps the cuts of each chain holder at
// `maxCutPerObject` (a refused cut still restarts the 0.2 s pause). Times are game seconds.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace dt {
class Camera;
class Collider2D;
class TrailRenderer;
}  // namespace dt

class RopeCutter : public dt::Component {
    DT_COMPONENT(RopeCutter, dt::Component)
public:
    static constexpr float kCutPause = 0.2f;     // seconds between cuts
    static constexpr float kTrailDelay = 0.05f;  // seconds the finger is down before the trail shows

    static void describe(dt::TypeBuilder<RopeCutter>& b);

    // Editor fields.
    bool useTouch = false;  // the first touch; otherwise the left mouse button
    std::shared_ptr<dt::AudioClip> cutSound;
    dt::TemplateRef cutFX;
    bool limitCutCount = false;
    int32_t maxCutCount = 5;
    bool limitCutPerObject = false;
    int32_t maxCutPerObject = 2;
    bool newMatPerChunk = true;  // passed on to the line's cut

    bool pressing() const { return pressing_; }
    int32_t cutCount() const { return cutCount_; }

protected:
    void start() override;
    void update() override;

private:
    void OnTriggerExit2D(dt::Collider2D* other);
    void showEffect(dt::GameObject* link);
    void cutLine(dt::GameObject* link);

    bool pressing_ = false;
    int32_t cutCount_ = 0;
    float lastCut_ = -1e9f;
    float trailTime_ = 0;
    float releaseTime_ = 0;
    dt::Weak<dt::Camera> camera_;
    dt::Weak<dt::AudioSource> audio_;
    dt::Weak<dt::TrailRenderer> trail_;
    bool fxMissingLogged_ = false;
    std::unordered_map<uint64_t, int32_t> cutsPerChain_;  // chain holder's instance id -> cuts
};
