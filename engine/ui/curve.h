// Easing curves for UI tweens: a list of keys (time, value, in and out slopes) evaluated by cubic
// Hermite interpolation between neighbouring keys, clamped to the first and last key outside
// their span. Times and values are normalised tween factors (0 at the start, 1 at the end).
//
// The default curve is the straight line from (0, 0) to (1, 1), so a tween without a curve of its
// own runs linearly.
//
// Scene-file form: an array of keys, each [time, value] (slopes 0, giving an ease in and out
// between keys) or [time, value, inSlope, outSlope]. An empty array means the default curve.
#pragma once

#include <vector>

#include "engine/core/fields.h"

namespace dt {

struct CurveKey {
    float time = 0, value = 0;
    float inSlope = 0, outSlope = 0;
    bool operator==(const CurveKey&) const = default;
};

class UICurve {
public:
    UICurve() : keys_{{0, 0, 1, 1}, {1, 1, 1, 1}} {}
    explicit UICurve(std::vector<CurveKey> keys);
    static UICurve linear() { return UICurve(); }
    // Slow start and end (slopes 0 at both ends).
    static UICurve easeInOut() { return UICurve({{0, 0, 0, 0}, {1, 1, 0, 0}}); }

    float evaluate(float t) const;
    const std::vector<CurveKey>& keys() const { return keys_; }
    bool operator==(const UICurve&) const = default;

private:
    std::vector<CurveKey> keys_;  // sorted by time; never empty
};

template <> struct FieldCodec<UICurve> {
    static bool read(const json& j, UICurve& v, LoadContext& ctx, std::string& err);
    static void write(const UICurve& v, json& out);
};

}  // namespace dt
