#include "game/core/mgr_tool.h"

#include <algorithm>
#include <exception>

#include "engine/core/files.h"
#include "engine/core/find.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/gestures/gesture_controller.h"
#include "engine/ui/tweens.h"

DT_DEFINE_COMPONENT(MgrTool)

dt::Routine MgrTool::delayRoutine(dt::Weak<dt::Object> owner, bool bound, float seconds, Action action, bool realTime) {
    if (realTime)
        co_await dt::WaitRealSeconds{seconds};
    else
        co_await dt::WaitSeconds{seconds};
    if (bound && !owner.get()) co_return;
    if (action) action();
}

dt::Routine MgrTool::endOfFrameRoutine(dt::Weak<dt::Object> owner, bool bound, Action action) {
    co_await dt::EndOfFrame{};
    if (bound && !owner.get()) co_return;
    if (action) action();
}

dt::Routine MgrTool::DelayRoutine(const dt::Object* owner, float seconds, Action action, bool realTime) {
    return delayRoutine(dt::Weak<dt::Object>(const_cast<dt::Object*>(owner)), owner != nullptr, seconds,
                        std::move(action), realTime);
}

void MgrTool::DelayCall(const dt::Object* owner, float seconds, Action action, bool realTime) {
    startRoutine(DelayRoutine(owner, seconds, std::move(action), realTime));
}

dt::Routine MgrTool::EndOfFrameRoutine(const dt::Object* owner, Action action) {
    return endOfFrameRoutine(dt::Weak<dt::Object>(const_cast<dt::Object*>(owner)), owner != nullptr, std::move(action));
}

void MgrTool::CallAtEndOfFrame(const dt::Object* owner, Action action) {
    startRoutine(EndOfFrameRoutine(owner, std::move(action)));
}

namespace {
MgrTool::RandomRepeat repeatOf(dt::GameObject* owner, float minimum, float maximum) {
    MgrTool::RandomRepeat r;
    r.owner = owner;
    r.minimum = minimum;
    r.maximum = maximum;
    r.interval = dt::Random::range(minimum, maximum);
    return r;
}
}  // namespace

void MgrTool::AddRandomRepeat(dt::GameObject* owner, Action action, float minimum, float maximum) {
    RandomRepeat r = repeatOf(owner, minimum, maximum);
    r.action = std::move(action);
    _RepeatLists.push_back(std::move(r));
}

void MgrTool::AddRandomRepeat(dt::GameObject* owner, TimedAction action, float minimum, float maximum) {
    RandomRepeat r = repeatOf(owner, minimum, maximum);
    r.timedAction = std::move(action);
    _RepeatLists.push_back(std::move(r));
}

void MgrTool::TickRandomRepeats() {
    const float dt = dt::Time::unscaledDeltaTime();
    const uint64_t resetsBefore = resets_;
    std::vector<size_t> gone;
    // Index walk: actions may append entries (visited in this pass) or reset the list.
    for (size_t i = 0; i < _RepeatLists.size(); ++i) {
        RandomRepeat& e = _RepeatLists[i];
        if (!e.owner.get()) {
            gone.push_back(i);
            continue;
        }
        if (e.elapsed > e.interval) {
            Action a = e.action;
            TimedAction ta = e.timedAction;
            float interval = e.interval;
            try {
                if (a) a();
                if (ta) ta(interval);
            } catch (const std::exception& ex) {
                dt::Log::error(std::string("MgrTool: a repeater's action failed: ") + ex.what());
            } catch (...) {
                dt::Log::error("MgrTool: a repeater's action failed");
            }
            if (resets_ != resetsBefore) return;  // the action reset everything
            // A failed action still gets a new interval, so it does not fire every frame.
            RandomRepeat& again = _RepeatLists[i];
            again.interval = dt::Random::range(again.minimum, again.maximum);
            again.elapsed = 0;
        } else {
            e.elapsed += dt;
        }
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        _RepeatLists.erase(_RepeatLists.begin() + static_cast<long>(*it));
}

void MgrTool::ResetAll() {
    ++resets_;
    _ShakeLists.clear();
    _RepeatLists.clear();
    pulses_.clear();
    stopAllRoutines();
}

void MgrTool::DisableGestures(bool apply) {
    auto* g = dt::findObjectOfType<dt::GestureController>();
    if (g && apply && g->enabled()) g->setEnabled(false);
}

void MgrTool::EnableGestures(bool apply) {
    auto* g = dt::findObjectOfType<dt::GestureController>();
    if (g && apply && !g->enabled()) g->setEnabled(true);
}

int MgrTool::RandomExcept(int minimum, int maximum, int excluded) {
    bool other = maximum - minimum >= 2 || (maximum - minimum == 1 && minimum != excluded);
    if (!other) {
        dt::Log::error("MgrTool.RandomExcept: the range [" + std::to_string(minimum) + ", " + std::to_string(maximum) +
                       ") holds no value other than " + std::to_string(excluded));
        return minimum;
    }
    int v;
    do {
        v = dt::Random::range(minimum, maximum);
    } while (v == excluded);
    return v;
}

// --- press effects

bool MgrTool::bounceRefused(const dt::GameObject* go) const {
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
    const dt::Vec3 s = g->transform().localScale();
    for (const ScaleStep& step : steps) {
        g = go.get();
        if (!g) break;
        dt::UITweenScale::Begin(g, step.seconds, dt::Vec3::scale(s, step.target));
        if (realTime)
            co_await dt::WaitRealSeconds{step.seconds};
        else
            co_await dt::WaitSeconds{step.seconds};
    }
    dropShake(go);
}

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

void MgrTool::PulseScale(dt::GameObject* go, float duration, float factor) {
    if (!go) return;
    // A pulse that starts while an earlier one of the same object is still out (or on its way
    // back) measures from the scale the object had before the first, so quick taps never leave
    // it grown.
    std::erase_if(pulses_, [](const PulseRest& p) {
        const dt::GameObject* g = p.go.get();
        if (!g) return true;
        if (p.pending > 0) return false;
        const auto* back = g->getComponent<dt::UITweenScale>();
        return !back || !back->isPlaying() || back->to != p.rest;
    });
    auto it = std::find_if(pulses_.begin(), pulses_.end(), [go](const PulseRest& p) { return p.go.get() == go; });
    if (auto* running = go->getComponent<dt::UITweenScale>()) dt::destroyImmediate(running);
    if (it == pulses_.end())
        it = pulses_.insert(pulses_.end(), PulseRest{dt::Weak<dt::GameObject>(go), go->transform().localScale(), 0});
    ++it->pending;
    const dt::Vec3 s = it->rest;
    dt::UITweenScale::Begin(go, duration, s * factor);
    dt::Weak<dt::GameObject> w(go);
    dt::Weak<MgrTool> self(this);
    startRoutine(DelayRoutine(go, 0.1f, [self, w, s, duration] {
        dt::GameObject* g = w.get();
        if (!g) return;
        dt::UITweenScale::Begin(g, duration, s);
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
    if (!p || !m) co_return;
    m->setParent(p, true);
    dt::UITweenPosition::Begin(m, duration, {0, 0, 0});

    // The hop: up in the first half, down in the second, as offsets added to whatever else
    // moves the hopper meanwhile.
    const float half = duration * 0.5f;
    dt::Vec3 up;
    if (dt::GameObject* h = hopper.get()) up = h->transform().up() * height;
    for (int phase = 0; phase < 2; ++phase) {
        float elapsed = 0, done01 = 0;
        while (elapsed < half) {
            co_await dt::NextFrame{};
            elapsed += realTime ? dt::Time::unscaledDeltaTime() : dt::Time::deltaTime();
            float t = half > 0 ? std::min(1.0f, elapsed / half) : 1.0f;
            float eased = phase == 0 ? 1 - (1 - t) * (1 - t) : t * t * t;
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

// --- web and file helpers

dt::Routine MgrTool::requestRoutine(dt::WebRequestDef def, WebOutcome outcome) {
    const std::string url = def.url;
    dt::Web* web = dt::Web::instance();
    if (!web) {
        // Reported a frame later, as a request's outcome would be.
        co_await dt::NextFrame{};
        const std::string err = "no web module";
        dt::Log::error(url + ": " + err);
        if (outcome) outcome(err, std::nullopt);
        co_return;
    }
    std::shared_ptr<dt::WebRequest> req = web->send(std::move(def), dt::Weak<dt::Object>{});
    // The request belongs to this routine: dropping the routine mid-transfer ends the transfer.
    struct CancelOnDrop {
        std::shared_ptr<dt::WebRequest> r;
        ~CancelOnDrop() {
            if (r && !r->isDone()) r->cancel();
        }
    } guard{req};
    co_await req;
    if (!req->ok()) {
        dt::Log::error(url + ": " + req->error());
        if (outcome) outcome(req->error(), std::nullopt);
    } else if (outcome) {
        outcome(std::nullopt, req->text());
    }
}

dt::Routine MgrTool::PostFormRoutine(std::string url, dt::WebForm form, WebOutcome outcome) {
    dt::WebRequestDef def;
    def.url = std::move(url);
    def.method = dt::WebMethod::PostForm;
    def.form = std::move(form);
    return requestRoutine(std::move(def), std::move(outcome));
}

std::string MgrTool::QueryAddress(const std::string& url, const std::optional<WebQuery>& query) {
    if (!query) return url;
    std::string address = url + "?";
    for (const auto& [key, value] : *query) address += dt::Web::escape(key) + "=" + dt::Web::escape(value) + "&";
    return address;
}

dt::Routine MgrTool::GetRoutine(std::string url, std::optional<WebQuery> query, WebOutcome outcome) {
    dt::WebRequestDef def;
    def.url = QueryAddress(url, query);
    return requestRoutine(std::move(def), std::move(outcome));
}

dt::Routine MgrTool::PostFormTextRoutine(std::string url, dt::WebForm form, TextAction success) {
    // The error is logged by the request routine and goes nowhere else.
    return PostFormRoutine(
        std::move(url), std::move(form),
        [success = std::move(success)](const std::optional<std::string>&, const std::optional<std::string>& reply) {
            if (reply && success) success(*reply);
        });
}

MgrTool::WebOutcome MgrTool::PostFormOutcome(TextAction success, TextAction error) {
    return [success = std::move(success), error = std::move(error)](const std::optional<std::string>& err,
                                                                    const std::optional<std::string>& reply) {
        if (err) {
            if (error) error(*err);
        } else if (reply) {
            if (success) success(*reply);
        } else if (error) {
            error("服务器返回数据为空！");
        }
    };
}

void MgrTool::PostForm(const std::string& url, dt::WebForm form, TextAction success, TextAction error) {
    startRoutine(PostFormRoutine(url, std::move(form), PostFormOutcome(std::move(success), std::move(error))));
}

std::optional<std::vector<uint8_t>> MgrTool::ReadFileBytes(const std::string& path) {
    dt::Log::info(" texture path:   " + path);
    std::optional<std::vector<uint8_t>> bytes = dt::Files::readBytes(path);
    if (!bytes) {
        dt::Log::warning("MgrTool.ReadFileBytes: cannot read " + path);
        return std::nullopt;
    }
    dt::Log::info(std::to_string(bytes->size()) + " bytes read");
    return bytes;
}
