// The shared utility of the game, one concern a file: delayed calls, end-of-frame calls and
// random repeaters (mgr_tool_delays.cpp), press and pulse effects (mgr_tool_tweens.cpp), text
// requests to web servers (mgr_tool_web.cpp), file reads (mgr_tool_files.cpp), and the reset,
// the touch-gesture switch and random draws (mgr_tool.cpp). Everything it has pending belongs to
// the scene being played: ResetAll() (run before every scene change) drops it all.
//
// Every delayed call and repeater is bound to an owner (a component or an object): when the
// owner is destroyed the call or repeater ends without running. Actions must capture handles
// (dt::Weak), never raw pointers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/net/web.h"

class MgrTool : public dt::Component {
    DT_COMPONENT(MgrTool, dt::Component)
public:
    using Action = std::function<void()>;
    using TimedAction = std::function<void(float)>;

    struct RandomRepeat {
        dt::Weak<dt::GameObject> owner;
        Action action;
        TimedAction timedAction;
        float elapsed = 0;   // seconds since the last firing (or registration)
        float interval = 0;  // current random interval, seconds
        float minimum = 0, maximum = 0;
    };

    static void describe(dt::TypeBuilder<MgrTool>&) {}

    std::vector<RandomRepeat> _RepeatLists;
    std::vector<dt::Weak<dt::GameObject>> _ShakeLists;
    dt::Weak<dt::GameObject> _LastShake;
    float _LastShakeTime = -1000.0f;

    // Runs action after `seconds` of game time (real time when realTime), on a later frame,
    // never inside this call. Dropped when owner is destroyed or at ResetAll. A null owner
    // binds the call to the tool manager alone.
    void DelayCall(const dt::Object* owner, float seconds, Action action, bool realTime = false);
    // The same as a routine that the caller starts on the tool manager.
    dt::Routine DelayRoutine(const dt::Object* owner, float seconds, Action action, bool realTime = false);
    // Runs action once the current frame is drawn.
    void CallAtEndOfFrame(const dt::Object* owner, Action action);
    dt::Routine EndOfFrameRoutine(const dt::Object* owner, Action action);

    // Repeaters fire at random intervals drawn from [minimum, maximum] seconds of real time, as
    // long as owner exists (an inactive owner keeps its repeater).
    void AddRandomRepeat(dt::GameObject* owner, Action action, float minimum, float maximum);
    void AddRandomRepeat(dt::GameObject* owner, TimedAction action, float minimum, float maximum);
    void TickRandomRepeats();

    void ResetAll();

    // Press effects. Each runs as a routine on the tool manager, so ResetAll stops it; its
    // scale changes are UI scale tweens (restarting from the scale reached). realTime picks the
    // clock of the routine's waits. An object destroyed meanwhile ends its effect at the next step.
    //
    // The four bounces are guarded: a call does nothing while the object's bounce runs
    // (_ShakeLists) or when the object was the last one pressed less than 0.5 s of game time
    // ago. After `delay` seconds they take the object's scale s and go through their sequence of
    // multiples of s.
    void BounceBig(dt::GameObject* go, float delay = 0, bool realTime = false);
    void Bounce(dt::GameObject* go, float delay = 0, bool realTime = false);
    void Pop(dt::GameObject* go, float delay = 0, bool realTime = false);
    void PopSmall(dt::GameObject* go, float delay = 0, bool realTime = false);
    // Unguarded squash-and-stretch from scale (1, 1, 1) through fixed (width, height) scales
    // with a depth scale of 0, ending at (1, 1, 0); 0.45 s.
    void Squash(dt::GameObject* go, bool realTime = false);
    // Unguarded: stops the object's scale tween where it is, grows to its scale x factor over
    // `duration` and, 0.1 s of game time after the call, goes back to its scale over `duration`.
    // While pulses of one object overlap (one is out or on its way back) they all measure from,
    // and return to, the scale it had before the first.
    void PulseScale(dt::GameObject* go, float duration, float factor);
    // After `delay`, makes mover a child of newParent (keeping its world pose) and slides it to
    // the local origin over `duration`, while hopper rises by `height` along its own up axis in
    // the first half (quadratic ease-out) and comes back down in the second (cubic ease-in);
    // then runs done. Nothing runs when mover or newParent is gone by then.
    void ReparentWithHop(dt::Transform* newParent, dt::GameObject* mover, dt::GameObject* hopper, float height,
                         float duration, float delay, Action done, bool realTime = false);

    // One row of a press sequence: a scale target (a multiple of the start scale, or absolute
    // for Squash) reached over `seconds`.
    struct ScaleStep {
        dt::Vec3 target;
        float seconds;
    };

    void DisableGestures(bool apply);
    void EnableGestures(bool apply);

    // A uniform integer of [minimum, maximum) other than excluded. A range with no other value
    // logs an error and returns minimum.
    static int RandomExcept(int minimum, int maximum, int excluded);

    // --- web and file helpers
    //
    // Text requests through the engine's Web module. The routines are not started: the caller
    // starts them on a component of its choice, and they end with it (ResetAll ends those on
    // the tool manager). A routine that ends before its reply cancels the transfer, and its
    // callback never runs. Errors (transport failures, HTTP statuses outside 200-299, no Web
    // module) are logged as "<url>: <error>"; nothing is retried.

    // (error, reply): after a request exactly one is set, the error text or the reply's text
    // (which may be empty).
    using WebOutcome =
        std::function<void(const std::optional<std::string>& error, const std::optional<std::string>& reply)>;
    using TextAction = std::function<void(const std::string&)>;
    // Query pairs in the order they go into the address.
    using WebQuery = std::vector<std::pair<std::string, std::string>>;

    // Starts PostFormRoutine on the tool manager; the outcome goes to one of the two actions
    // (see PostFormOutcome).
    void PostForm(const std::string& url, dt::WebForm form, TextAction success, TextAction error);
    static dt::Routine PostFormRoutine(std::string url, dt::WebForm form, WebOutcome outcome);
    // GET of QueryAddress(url, query).
    static dt::Routine GetRoutine(std::string url, std::optional<WebQuery> query, WebOutcome outcome);
    // A form post whose error is only logged; success receives the reply's text.
    static dt::Routine PostFormTextRoutine(std::string url, dt::WebForm form, TextAction success);

    // The routing PostForm uses: an error text to error; a reply text (an empty one too) to
    // success; neither to error("服务器返回数据为空！"). A missing action is skipped.
    static WebOutcome PostFormOutcome(TextAction success, TextAction error);
    // url + "?" + "key=value&" for each pair, keys and values percent-encoded (Web::escape) so
    // that no text of theirs can add parameters or change the path; the last pair keeps its
    // "&". An empty query gives url + "?", none the url unchanged.
    static std::string QueryAddress(const std::string& url, const std::optional<WebQuery>& query);

    // The whole file, or nullopt (one warning naming the path) when it cannot be read. Logs the
    // path before and the byte count after the read.
    static std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path);

protected:
    void update() override { TickRandomRepeats(); }

private:
    void startBounce(dt::GameObject* go, float delay, bool realTime, std::vector<ScaleStep> steps);
    bool bounceRefused(const dt::GameObject* go) const;
    void dropShake(const dt::Weak<dt::GameObject>& go);
    dt::Routine bounceRoutine(dt::Weak<dt::GameObject> go, float delay, bool realTime, std::vector<ScaleStep> steps);
    dt::Routine squashRoutine(dt::Weak<dt::GameObject> go, bool realTime);
    dt::Routine hopRoutine(dt::Weak<dt::GameObject> parent, dt::Weak<dt::GameObject> mover,
                           dt::Weak<dt::GameObject> hopper, float height, float duration, float delay, Action done,
                           bool realTime);
    static dt::Routine delayRoutine(dt::Weak<dt::Object> owner, bool bound, float seconds, Action action,
                                    bool realTime);
    static dt::Routine endOfFrameRoutine(dt::Weak<dt::Object> owner, bool bound, Action action);
    static dt::Routine requestRoutine(dt::WebRequestDef def, WebOutcome outcome);
    uint64_t resets_ = 0;

    // The unpulsed scale of an object while its pulses overlap; `pending` counts the pulses
    // whose way back has not started.
    struct PulseRest {
        dt::Weak<dt::GameObject> go;
        dt::Vec3 rest;
        int pending = 0;
    };
    std::vector<PulseRest> pulses_;
};
