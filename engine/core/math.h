// Small value types shared by every engine module: 2D/3D vectors, colours, rectangles and
// rotations. Angles are in degrees unless a name says otherwise; world units are metres.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dt {

// Header-only value types and scalar helpers for positions, colours, rectangles and rotations.
// Operators return new values, and only the compound assignments change their object. Quat turns
// scene-file Euler degrees into a quaternion, combines and applies rotations, and converts back
// through wrapDegrees360. The lerp of the vector and colour types does not clamp t, whereas
// mathf::lerp does.
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact comparison per component; for computed floats, mathf::approximately allows for
    // rounding.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float sqrLength() const { return x * x + y * y; }
    // {3, 4} has length 5 and gives {0.6, 0.8}. A vector no longer than 1e-6 gives zero instead of
    // dividing by almost nothing, so callers can't count on a unit result.
    Vec2 normalized() const {
        float l = length();
        return l > 1e-6f ? Vec2{x / l, y / l} : Vec2{};
    }
    static constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    // The z part of the 3D cross product: positive when b lies counter-clockwise from a (x right,
    // y up), as {1, 0} and {0, 1} give 1.
    static constexpr float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
    static float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
    static constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed where a Vec3 is expected, with z 0. The way back is
    // xy(), which drops z.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vec3 cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
    static constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// RGBA, each channel 0..1.
struct Color {
    // A default Color is opaque white, not transparent black.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    // A t outside 0..1 extrapolates and can push channels out of their range.
    static constexpr Color lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// Axis-aligned rectangle: x, y is the minimum corner.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const Rect&) const = default;
    // All four edges count as inside, so a point on the border shared by two adjoining rectangles
    // is in both. With a negative w or h nothing is inside.
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
    // Touching is enough: {0, 0, 1, 1} and {1, 0, 1, 1} overlap along x = 1.
    constexpr bool overlaps(const Rect& o) const {
        return x <= o.x + o.w && o.x <= x + w && y <= o.y + o.h && o.y <= y + h;
    }
    constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

// Unit quaternion. Euler angles follow the convention of the scene files: degrees, applied
// about Z first, then X, then Y.
struct Quat {
    // The default is the identity rotation.
    float x = 0, y = 0, z = 0, w = 1;
    // The axis must have length 1, or the result is no unit quaternion. 90 degrees about Z uses a
    // half angle of 45, giving z and w of about 0.7071.
    static Quat axisAngle(Vec3 axis, float degrees) {
        float h = degrees * kDeg2Rad * 0.5f, s = std::sin(h);
        return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
    }
    // The rightmost factor acts first, so this order of the product is what applies Z, then X,
    // then Y. toEuler relies on the same order.
    static Quat euler(Vec3 e) {
        return axisAngle({0, 1, 0}, e.y) * axisAngle({1, 0, 0}, e.x) * axisAngle({0, 0, 1}, e.z);
    }
    Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // The conjugate, which equals the inverse only while the quaternion has unit length.
    Quat inverse() const { return {-x, -y, -z, w}; }
    // Expands q * v * inverse(q) into two cross products. For 90 degrees about Z and v = {1, 0,
    // 0}, t is about {0, 1.414, 0}; t * w adds {0, 1, 0} and the last term {-1, 0, 0}, leaving {0,
    // 1, 0}.
    Vec3 rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::cross(u, v) * 2.0f;
        return v + t * w + Vec3::cross(u, t);
    }
    // Euler angles in [0, 360), the inverse of euler().
    Vec3 toEuler() const;
    // True when this rotation is about Z alone (the common 2D case).
    bool isPlanar() const { return std::fabs(x) < 1e-6f && std::fabs(y) < 1e-6f; }
};

inline float wrapDegrees360(float a) {
    a = std::fmod(a, 360.0f);
    // fmod keeps the sign of its input, so -90 becomes 270 here.
    if (a < 0) a += 360.0f;
    // A tiny negative such as -1e-6 plus 360 rounds to exactly 360 in a float; this brings it back
    // to 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

inline Vec3 Quat::toEuler() const {
    // Rotation matrix elements of R = Ry * Rx * Rz.
    float m12 = 2 * (y * z - w * x);  // row 1, col 2
    // Rounding can carry the element slightly past 1, where asin would return NaN.
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    // False within about a quarter degree of X = +-90, where the elements used for Y and Z shrink
    // towards 0 and their angles become unreliable.
    if (std::fabs(sx) < 0.99999f) {
        float m02 = 2 * (x * z + w * y), m22 = 1 - 2 * (x * x + y * y);
        float m10 = 2 * (x * y + w * z), m11 = 1 - 2 * (x * x + z * z);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        float m01 = 2 * (x * y - w * z), m00 = 1 - 2 * (y * y + z * z);
        // Here Y and Z turn about the same line and can't be told apart, so Y is set to 0 and Z
        // takes the whole turn: {90, 30, 0} comes back as {90, 0, 330}, the same rotation.
        ey = 0;
        ez = std::atan2(-m01, m00);
    }
    // asin limits X to -90..90 before wrapping, so {120, 0, 0} returns as {60, 180, 180}. The
    // rotation survives a round trip, the three numbers may not.
    return {wrapDegrees360(ex * kRad2Deg), wrapDegrees360(ey * kRad2Deg), wrapDegrees360(ez * kRad2Deg)};
}

namespace mathf {
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Never overshoots for a maxDelta of 0 or more: from 0 to 10 by 3 the steps are 3, 6, 9, 10. A
// negative maxDelta moves away from the target.
inline float moveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// Zero counts as positive, so the result is never 0.
inline float sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
// Signed shortest difference b - a in degrees, in (-180, 180].
inline float deltaAngle(float a, float b) {
    // The remainder lies within -360..360, so one correction is enough. From 350 to 10 it is -340,
    // which becomes 20; -180 becomes 180.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}
inline bool approximately(float a, float b) {
    // The tolerance is 1e-5 up to a magnitude of 10 and grows with the values beyond that, to
    // about 0.001 at 1000.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-5f);
}
}  // namespace mathf

}  // namespace dt
