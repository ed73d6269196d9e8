// MgrTool: the press and pulse effects.
#include "game/core/mgr_tool.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/ui/tweens.h"

// Scales objects for press feedback and moves an object to a new parent with a hop. The bounces
// share startBounce, which refuses an object that is already bouncing or was the last one shaken
// under half a second ago, and bounceRoutine, which plays a list of scale steps. Squash uses fixed
// scales, and PulseScale keeps its own list of resting scales. The routines hold objects weakly
// and look them up again after each wait, since an object may be destroyed meanwhile.
bool MgrTool::bounceRefused(const dt::GameObject* go) const {
    // The time counts from the start of the routine, delay included, and only for the latest
    // object. A Pop without delay takes 0.2 s, so this test goes on refusing for about 0.3 s after
    // it ends.
    if (_LastShake.get() == go && dt::Time::time() - _LastShakeTime < 0.5f) return true;
    for (auto& w : _ShakeLists)
        if (w.get() == go) return true;
    return false;
}

void MgrTool::dropShake(const dt::Weak<dt::GameObject>& go) {
    // Entries of destroyed objects go too.
    std::erase_if(_ShakeLists, [&](const dt::Weak<dt::GameObject>& w) { return w == go || !w.get(); });
}

void MgrTool::startBounce(dt::GameObject* go, float delay, bool realTime, std::vector<ScaleStep> steps) {
    if (!go || bounceRefused(go)) return;
    // Listed before the routine starts, because the routine removes the entry itself when it
    // finishes.
    _ShakeLists.emplace_back(go);
    dt::RoutineHandle h = startRoutine(bounceRoutine(go, delay, realTime, std::move(steps)));
    // A refused routine (inactive tool manager) must not leave the object blocked.
    if (!h.running()) dropShake(go);
}

dt::Routine MgrTool::bounceRoutine(dt::Weak<dt::GameObject> go, float delay, bool realTime,
                                   std::vector<ScaleStep> steps) {
    _LastShake = go;
    _LastShakeTime = dt::Time::time();
    if (delay > 0) {
        if (realTime)
            co_await dt::WaitRealSeconds{delay};
        else
            co_await dt::WaitSeconds{delay};
    }
    dt::GameObject* g = go.get();
    if (!g) {
        dropShake(go);
        co_return;
    }
    // The resting scale is read after the delay, and each step is a multiple of it: an object at
    // scale 2 goes to 2.2 for a step of 1.1. Reading it in the middle of another bounce would make
    // the swollen size permanent, which is what the refusal in startBounce prevents.
    const dt::Vec3 s = g->transform().localScale();
    for (const ScaleStep& step : steps) {
        g = go.get();
        if (!g) break;
        // The wait below is as long as the tween, so each step starts when the previous one is due
        // to end.
        dt::UITweenScale::Begin(g, step.seconds, dt::Vec3::scale(s, step.target));
        if (realTime)
            co_await dt::WaitRealSeconds{step.seconds};
        else
            co_await dt::WaitSeconds{step.seconds};
    }
    dropShake(go);
}

// Six steps, 0.45 s after the delay. The list has to end with a step of one, or the object would
// not return to its resting scale.
void MgrTool::BounceBig(dt::GameObject* go, float delay, bool realTime) {
    startBounce(go, delay, realTime,
                {{dt::Vec3::one() * 1.3f, 0.1f},
                 {dt::Vec3::one() * 0.9f, 0.09f},
                 {dt::Vec3::one() * 1.2f, 0.08f},
                 {dt::Vec3::one(), 0.07f},
                 {dt::Vec3::one() * 1.05f, 0.06f},
                 {dt::Vec3::one(), 0.05f}});
}

void MgrTool::Bounce(dt::GameObject* go, float delay, bool realTime) {
    startBounce(go, delay, realTime,
                {{dt::Vec3::one() * 1.1f, 0.1f},
                 {dt::Vec3::one() * 0.9f, 0.09f},
                 {dt::Vec3::one() * 1.05f, 0.08f},
                 {dt::Vec3::one(), 0.07f}});
}

void MgrTool::Pop(dt::GameObject* go, float delay, bool realTime) {
    startBounce(go, delay, realTime, {{dt::Vec3::one() * 1.1f, 0.1f}, {dt::Vec3::one(), 0.1f}});
}

void MgrTool::PopSmall(dt::GameObject* go, float delay, bool realTime) {
    startBounce(go, delay, realTime, {{dt::Vec3::one() * 1.05f, 0.1f}, {dt::Vec3::one(), 0.1f}});
}

// Unlike the bounces, this sets the scale to one first and uses the step targets as they are, so
// an object with another resting scale does not get it back. It is not entered in _ShakeLists, but
// noting itself as the last shake makes bounces of the same object wait.
dt::Routine MgrTool::squashRoutine(dt::Weak<dt::GameObject> go, bool realTime) {
    _LastShake = go;
    _LastShakeTime = dt::Time::time();
    static const ScaleStep kSteps[] = {{{1.12f, 0.88f, 0}, 0.1f},  {{0.88f, 1.12f, 0}, 0.09f},
                                       {{1.07f, 0.93f, 0}, 0.08f}, {{0.93f, 1.07f, 0}, 0.07f},
                                       {{1.03f, 0.97f, 0}, 0.06f}, {{1, 1, 0}, 0.05f}};
    dt::GameObject* g = go.get();
    if (!g) co_return;
    g->transform().setLocalScale(dt::Vec3::one());
    for (const ScaleStep& step : kSteps) {
        g = go.get();
        if (!g) co_return;
        // The depth scale ends at 0; hit finding and inverse transforms stay finite for it
        // (BoxCollider never divides by a scale).
        dt::UITweenScale::Begin(g, step.seconds, step.target);
        if (realTime)
            co_await dt::WaitRealSeconds{step.seconds};
        else
            co_await dt::WaitSeconds{step.seconds};
    }
}

void MgrTool::Squash(dt::GameObject* go, bool realTime) {
    if (!go) return;
    startRoutine(squashRoutine(go, realTime));
}

// Grows the object to factor times its resting scale and 0.1 s later starts the way back. With
// rest 1 and factor 1.2, a second tap while the object stands at 1.1 finds the stored rest and
// aims at 1.2 again, not at 1.32.
void MgrTool::PulseScale(dt::GameObject* go, float duration, float factor) {
    if (!go) return;
    // A pulse that starts while an earlier one of the same object is still out (or on its way
    // back) measures from the scale the object had before the first, so quick taps never leave
    // it grown.
    std::erase_if(pulses_, [](const PulseRest& p) {
        const dt::GameObject* g = p.go.get();
        if (!g) return true;
        // Pending counts the pulses whose return has not started yet; until then the entry has to
        // stay.
        if (p.pending > 0) return false;
        const auto* back = g->getComponent<dt::UITweenScale>();
        // With nothing pending, the entry is kept only while the tween back to rest is playing.
        // Once it has ended, or another tween has taken over, the stored rest may be out of date
        // and the next pulse measures afresh.
        return !back || !back->isPlaying() || back->to != p.rest;
    });
    auto it = std::find_if(pulses_.begin(), pulses_.end(), [go](const PulseRest& p) { return p.go.get() == go; });
    // Must come after the purge above, which reads this very tween to see whether the object is
    // still on its way back.
    if (auto* running = go->getComponent<dt::UITweenScale>()) dt::destroyImmediate(running);
    if (it == pulses_.end())
        it = pulses_.insert(pulses_.end(), PulseRest{dt::Weak<dt::GameObject>(go), go->transform().localScale(), 0});
    ++it->pending;
    const dt::Vec3 s = it->rest;
    dt::UITweenScale::Begin(go, duration, s * factor);
    dt::Weak<dt::GameObject> w(go);
    dt::Weak<MgrTool> self(this);
    // Bound to go: if it is destroyed within the 0.1 s, the count is not lowered, but the purge of
    // the next PulseScale drops the entry as dead.
    startRoutine(DelayRoutine(go, 0.1f, [self, w, s, duration] {
        dt::GameObject* g = w.get();
        if (!g) return;
        dt::UITweenScale::Begin(g, duration, s);
        // The entry is searched for again because pulses_ may have grown or shrunk during the
        // wait, so no reference into it could be kept.
        if (MgrTool* tool = self.get())
            for (PulseRest& p : tool->pulses_)
                if (p.go.get() == g && p.pending > 0) --p.pending;
    }));
}

dt::Routine MgrTool::hopRoutine(dt::Weak<dt::GameObject> parent, dt::Weak<dt::GameObject> mover,
                                dt::Weak<dt::GameObject> hopper, float height, float duration, float delay, Action done,
                                bool realTime) {
    if (delay > 0) {
        if (realTime)
            co_await dt::WaitRealSeconds{delay};
        else
            co_await dt::WaitSeconds{delay};
    }
    dt::GameObject* p = parent.get();
    dt::GameObject* m = mover.get();
    // Without a parent or mover the routine ends here, and done is not called.
    if (!p || !m) co_return;
    m->setParent(p, true);
    dt::UITweenPosition::Begin(m, duration, {0, 0, 0});

    // The hop: up in the first half, down in the second, as offsets added to whatever else
    // moves the hopper meanwhile.
    const float half = duration * 0.5f;
    dt::Vec3 up;
    if (dt::GameObject* h = hopper.get()) up = h->transform().up() * height;
    // Each phase runs its own progress from 0 to 1 and applies just the change since the last
    // frame, so the rise and the fall add up to the same distance and cancel out. A zero duration
    // skips both loops and goes straight to done.
    for (int phase = 0; phase < 2; ++phase) {
        float elapsed = 0, done01 = 0;
        while (elapsed < half) {
            co_await dt::NextFrame{};
            elapsed += realTime ? dt::Time::unscaledDeltaTime() : dt::Time::deltaTime();
            float t = half > 0 ? std::min(1.0f, elapsed / half) : 1.0f;
            // Fast then slowing on the way up, slow then speeding up on the way down. Halfway
            // through a phase with height 100, the rise has covered 75 and the fall 12.5.
            float eased = phase == 0 ? 1 - (1 - t) * (1 - t) : t * t * t;
            // A destroyed hopper only stops the movement; the timing goes on, so done still comes
            // at the usual moment.
            dt::GameObject* h = hopper.get();
            if (h) h->transform().translate(up * ((eased - done01) * (phase == 0 ? 1.0f : -1.0f)));
            done01 = eased;
        }
    }
    if (done) done();
}

void MgrTool::ReparentWithHop(dt::Transform* newParent, dt::GameObject* mover, dt::GameObject* hopper, float height,
                              float duration, float delay, Action done, bool realTime) {
    startRoutine(hopRoutine(newParent ? &newParent->gameObject() : nullptr, mover, hopper, height, duration, delay,
                            std::move(done), realTime));
}
