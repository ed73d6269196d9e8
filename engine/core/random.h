// The engine's random source, seedable so tests are repeatable. Main thread only.
#pragma once

#include <cstdint>

namespace dt {

class Random {
public:
    static void seed(uint32_t s);
    // Uniform integer in [min, maxExclusive); min when the range is empty.
    static int range(int min, int maxExclusive);
    // Uniform float in [min, max] (both ends included).
    static float range(float min, float max);
    // Uniform in [0, 1].
    static float value();
};

}  // namespace dt
