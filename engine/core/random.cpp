#include "engine/core/random.h"

#include <random>

namespace dt {
namespace {
std::mt19937& rng() {
    static std::mt19937 r(std::random_device{}());
    return r;
}
}  // namespace

void Random::seed(uint32_t s) { rng().seed(s); }

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(rng());
}

float Random::range(float min, float max) {
    if (max <= min) return min;
    // Closed range: draw in [0, 1] on a 24-bit grid so both ends can occur.
    float t =
        static_cast<float>(std::uniform_int_distribution<uint32_t>(0, 1u << 24)(rng())) / static_cast<float>(1u << 24);
    return min + (max - min) * t;
}

float Random::value() { return range(0.0f, 1.0f); }

}  // namespace dt
