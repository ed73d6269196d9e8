// A child's fingers on a level, drawn from a seed: holds (mostly to the right of the Dino),
// uneven walks (short and long holds on the right, now and then a step back), taps anywhere,
// bursts of taps at 4 and at 20 a second, walks back, drags of the Dino and of the things it
// eats, and hands off for a while; then one finger held on the right until the end. Where a
// finger goes follows what the child sees (the Dino and the things on the screen).
//
// Every gesture is written as lines of an input script (README, "Input scripts") and reaches
// the scripted input only through that script's reader, so the lines replay the same play with
// `dinotrek --input`. Frames count from the level's first frame; points are whole pixels.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"

// What the child sees in the frame about to be played, in screen pixels (origin bottom-left).
struct ChildSight {
    dt::Vec2 screen;              // width, height
    dt::Vec2 dino;                // the Dino's centre
    dt::Vec2 mouth;               // where food is handed to it
    std::vector<dt::Vec2> items;  // things a finger can carry (food, ornaments)
    std::vector<dt::Vec2> props;  // things that answer a tap
    struct Box {
        dt::Vec2 min, max;
    };
    std::vector<Box> controls;  // the level's buttons (home): no finger goes there
};

class ChildFingers {
public:
    explicit ChildFingers(uint32_t seed) : rng_(seed) {}

    // Once the last gesture is over (and a short pause after it), queues the next one from
    // frame `now` on; `in` has polled exactly `now` frames.
    void play(int now, const ChildSight& sight, dt::ScriptedInput& in);
    // A finger put down in the sky at the right in frame `now` and held from then on.
    void holdRight(int now, const ChildSight& sight, dt::ScriptedInput& in);

    bool busy(int now) const { return now < busyUntil_; }
    // Whether a finger held in the sky to the right of the Dino (where it walks the Dino) is
    // down in frame `frame`.
    bool walkHeld(int frame) const;
    const std::string& script() const { return script_; }

private:
    struct Span {
        int from, to;  // frames, `to` excluded; a held finger with no end has to = INT_MAX
    };
    int roll(int lo, int hi);  // uniform in [lo, hi]
    bool chance(int percent) { return roll(1, 100) <= percent; }
    dt::Vec2 anywhere(const ChildSight& s);
    dt::Vec2 sky(const ChildSight& s, bool right);
    dt::Vec2 clampOut(const ChildSight& s, dt::Vec2 p) const;
    // Adds the line `command` for frame `frame` (>= now) to the script and queues it on `in`.
    void emit(int now, int frame, const std::string& command, dt::ScriptedInput& in);

    std::mt19937 rng_;
    int busyUntil_ = 0;
    std::vector<Span> walkHolds_;
    std::string script_;
};
