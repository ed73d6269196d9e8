#include "tests/game/play/levels/child_fingers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace dt;

namespace {
std::string at(Vec2 p) { return std::to_string(std::lround(p.x)) + " " + std::to_string(std::lround(p.y)); }
}  // namespace

int ChildFingers::roll(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

Vec2 ChildFingers::clampOut(const ChildSight& s, Vec2 p) const {
    p.x = std::clamp(std::round(p.x), 2.0f, s.screen.x - 3);
    p.y = std::clamp(std::round(p.y), 2.0f, s.screen.y - 3);
    // A button leaves the level or opens a pop-up over it: the play is about the level itself.
    // The margin takes in a pressed button, which grows by a fifth.
    for (const ChildSight::Box& b : s.controls) {
        const Vec2 margin = (b.max - b.min) * 0.15f + Vec2{4, 4};
        const Vec2 lo = b.min - margin, hi = b.max + margin;
        if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y) p.x = std::ceil(hi.x) + 1;
    }
    return p;
}

Vec2 ChildFingers::anywhere(const ChildSight& s) {
    return clampOut(s, {static_cast<float>(roll(0, static_cast<int>(s.screen.x) - 1)),
                        static_cast<float>(roll(0, static_cast<int>(s.screen.y) - 1))});
}

// The band along the top of the screen, right or left of the Dino: sky in every level, where a
// finger walks the Dino.
Vec2 ChildFingers::sky(const ChildSight& s, bool right) {
    const int w = static_cast<int>(s.screen.x), gap = w / 10;
    const int dino = static_cast<int>(s.dino.x);
    const int x = right ? roll(std::clamp(dino + gap, 0, w - 6), w - 6) : roll(5, std::clamp(dino - gap, 5, w - 1));
    const int y = roll(static_cast<int>(s.screen.y * 0.82f), static_cast<int>(s.screen.y * 0.95f));
    return clampOut(s, {static_cast<float>(x), static_cast<float>(y)});
}

void ChildFingers::emit(int now, int frame, const std::string& command, ScriptedInput& in) {
    script_ += std::to_string(frame) + " " + command + "\n";
    // Through the script's own reader, so that what the test plays is what the script says.
    const bool read = loadInputScript(std::to_string(frame - now) + " " + command, "random play", in);
    EXPECT_TRUE(read) << command;
}

void ChildFingers::play(int now, const ChildSight& s, ScriptedInput& in) {
    if (busy(now)) return;
    int end = now;
    const int pick = roll(1, 100);
    if (pick <= 25) {
        // A walk to the right, now and then with a tap of another finger on the way.
        const int frames = roll(30, 240);
        emit(now, now, "hold " + at(sky(s, true)) + " " + std::to_string(frames), in);
        walkHolds_.push_back({now, now + frames});
        if (chance(25)) emit(now, now + roll(1, frames - 2), "tap " + at(anywhere(s)) + " finger 1", in);
        end = now + frames;
    } else if (pick <= 35) {
        // An uneven walk: holds on the right, short or long, now and then a step back between;
        // or a steady rhythm of a longer walk right and a shorter one back.
        const Vec2 right = sky(s, true), left = sky(s, false);
        const bool rhythm = chance(40);
        const int walk = roll(90, 150), back = roll(45, 75);
        for (int k = rhythm ? roll(5, 10) : roll(3, 8); k > 0; --k) {
            const int frames = rhythm ? walk : chance(50) ? roll(8, 40) : roll(60, 150);
            emit(now, end, "hold " + at(right) + " " + std::to_string(frames), in);
            walkHolds_.push_back({end, end + frames});
            end += frames + roll(4, 20);
            if (rhythm || chance(35)) {
                const int frames2 = rhythm ? back : roll(20, 75);
                emit(now, end, "hold " + at(left) + " " + std::to_string(frames2), in);
                end += frames2 + roll(4, 20);
            }
        }
    } else if (pick <= 43) {
        // Held anywhere on the right: on the ground, on a thing, in the sky.
        const int frames = roll(20, 120);
        Vec2 p = anywhere(s);
        p.x = std::max(p.x, std::min(s.dino.x + 20, s.screen.x - 3));
        emit(now, now, "hold " + at(clampOut(s, p)) + " " + std::to_string(frames), in);
        end = now + frames;
    } else if (pick <= 51) {
        const int frames = roll(30, 180);  // a walk back
        emit(now, now, "hold " + at(sky(s, false)) + " " + std::to_string(frames), in);
        end = now + frames;
    } else if (pick <= 65) {
        emit(now, now, "tap " + at(anywhere(s)), in);
        end = now + 1;
    } else if (pick <= 75) {
        // A burst on one spot, often a thing: 4 taps a second, or 20.
        const int taps = roll(3, 12), every = chance(50) ? 15 : 3;
        Vec2 spot = anywhere(s);
        std::vector<Vec2> things = s.props;
        things.insert(things.end(), s.items.begin(), s.items.end());
        if (!things.empty() && chance(60)) spot = things[static_cast<size_t>(roll(0, int(things.size()) - 1))];
        for (int i = 0; i < taps; ++i) {
            const Vec2 jitter{static_cast<float>(roll(-4, 4)), static_cast<float>(roll(-4, 4))};
            emit(now, now + i * every, "tap " + at(clampOut(s, spot + jitter)), in);
        }
        end = now + (taps - 1) * every + 1;
    } else if (pick <= 85) {
        // The Dino picked up and carried somewhere on the screen.
        const int frames = roll(15, 60);
        emit(now, now, "drag " + at(clampOut(s, s.dino)) + " " + at(anywhere(s)) + " " + std::to_string(frames), in);
        end = now + frames + 1;
    } else if (pick <= 95 && !s.items.empty()) {
        // A thing carried to the Dino's mouth (a little past it: the thing trails the finger), or
        // anywhere.
        const Vec2 from = s.items[static_cast<size_t>(roll(0, int(s.items.size()) - 1))];
        const Vec2 to = chance(50) ? from + (s.mouth - from) * 1.15f : anywhere(s);
        const int frames = roll(20, 60);
        emit(now, now, "drag " + at(clampOut(s, from)) + " " + at(clampOut(s, to)) + " " + std::to_string(frames), in);
        end = now + frames + 1;
    } else {
        end = now + roll(30, 180);  // hands off
    }
    busyUntil_ = end + roll(2, 20);
}

void ChildFingers::holdRight(int now, const ChildSight& s, ScriptedInput& in) {
    const Vec2 p = clampOut(s, {s.screen.x - 10, s.screen.y - 20});
    emit(now, now, "hold " + at(p), in);
    walkHolds_.push_back({now, INT_MAX});
    busyUntil_ = INT_MAX;
}

bool ChildFingers::walkHeld(int frame) const {
    return std::any_of(walkHolds_.begin(), walkHolds_.end(),
                       [frame](const Span& h) { return frame >= h.from && frame < h.to; });
}
