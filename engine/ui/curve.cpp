/*
 * Builds, evaluates, loads and saves keyed curves. The constructor sorts the keys and swaps an
 * empty list for the default line; evaluate() relies on both, as it reads the first and last key
 * unchecked and searches by time. Loading goes through the same constructor.
 */
#include "engine/ui/curve.h"

#include <algorithm>

namespace dt {

UICurve::UICurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    if (keys_.empty()) keys_ = UICurve().keys_;
    std::stable_sort(keys_.begin(), keys_.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

float UICurve::evaluate(float t) const {
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // The clamps above leave t strictly inside the span, so hi is neither begin nor end. With keys
    // at 0, 0.5, 0.5 and 1, t = 0.5 picks the second 0.5 key as a.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const CurveKey& k) { return v < k.time; });
    const CurveKey& b = *hi;
    const CurveKey& a = *(hi - 1);
    float span = b.time - a.time;
    if (span <= 0) return b.value;
    float s = (t - a.time) / span, s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Slopes are per unit of time, hence the factor span.
    return h00 * a.value + h10 * span * a.outSlope + h01 * b.value + h11 * span * b.inSlope;
}

bool FieldCodec<UICurve>::read(const json& j, UICurve& v, LoadContext&, std::string& err) {
    if (!j.is_array()) {
        err = "expected an array of curve keys [time, value(, inSlope, outSlope)]";
        return false;
    }
    std::vector<CurveKey> keys;
    for (size_t i = 0; i < j.size(); ++i) {
        float f[4] = {0, 0, 0, 0};
        std::string e;
        if (!detail::readFloats(j[i], f, 2, 4, e)) {
            err = "[" + std::to_string(i) + "]: " + e;
            return false;
        }
        // Three numbers would give an in slope without an out slope.
        if (j[i].size() == 3) {
            err = "[" + std::to_string(i) + "]: a key has 2 or 4 numbers";
            return false;
        }
        keys.push_back({f[0], f[1], f[2], f[3]});
    }
    v = keys.empty() ? UICurve() : UICurve(std::move(keys));
    return true;
}

void FieldCodec<UICurve>::write(const UICurve& v, json& out) {
    out = json::array();
    for (auto& k : v.keys()) out.push_back(json::array({k.time, k.value, k.inSlope, k.outSlope}));
}

}  // namespace dt
