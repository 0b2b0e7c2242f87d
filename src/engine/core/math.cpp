#include "engine/core/math.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

namespace engine {
namespace Mathf {

// The upper bound is applied last, so max wins if min > max. A NaN value passes through unchanged.
float Clamp(float value, float min, float max) {
    return std::min(std::max(value, min), max);
}
int Clamp(int value, int min, int max) {
    return std::min(std::max(value, min), max);
}
float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

// Also works for a descending range: a = 10, b = 0, value = 2.5 gives -7.5 / -10 = 0.75.
float InverseLerp(float a, float b, float value) {
    if (a == b) return 0.0f;
    return Clamp01((value - a) / (b - a));
}

// Using floor keeps negative input in range: Repeat(-30, 360) is -30 + 360 = 330. The clamp
// catches rounding errors, so a result equal to length is possible. A length of 0 gives NaN.
float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// From 350 to 10 the raw difference -340 wraps to 20; from 10 to 350 it wraps to 340 and becomes
// -20. An exact half turn stays +180.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// The result is not wrapped: from 350 to 10 at t = 0.5 it is 360.
float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

// A negative maxDelta moves away from target.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

// Steps towards current + delta, not target, so the step crosses 0 the short way: from 350 to 10
// with maxDelta 5 gives 355. The result may pass 360.
float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

// With length 3, t = 4 is on the way back: 3 - |4 - 3| = 2.
float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

float Round(float value) {
    return std::nearbyint(value);
}  // default rounding: half to even
// The rounded value must fit in an int, as the cast is undefined otherwise; the same holds for the
// two functions below.
int RoundToInt(float value) {
    return static_cast<int>(std::nearbyint(value));
}
// The cast alone would cut towards zero, turning -1.5 into -1 instead of -2.
int FloorToInt(float value) {
    return static_cast<int>(std::floor(value));
}
int CeilToInt(float value) {
    return static_cast<int>(std::ceil(value));
}
float Sign(float value) {
    return value >= 0.0f ? 1.0f : -1.0f;
}

// The tolerance grows with the larger operand, about 0.001 at 1000. The tiny fixed floor is needed
// because the comparison is strict: without it 0 would not match 0.
bool Approximately(float a, float b) {
    return std::fabs(b - a) <
           std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

// Advances a critically damped spring by one step. From 0 to 10 at rest, with smoothTime 0.5 and
// deltaTime 0.25, it returns about 2.63 and leaves velocity at about 14.7.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    // Keeps the division for omega away from zero.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance limits the speed; target is then moved to match the shortened
    // distance, so the real goal is kept in originalTo.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // True when the step reached or passed the goal from either side. The output then snaps to it
    // with zero velocity, so it does not swing back.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : 0.0f;
    }
    return output;
}

// The curve 3t² - 2t³ has zero slope at both ends; t = 0.25 becomes 0.15625.
float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

namespace {
// Ken Perlin's reference permutation.
const int kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask wraps sums above 255 and maps -1 to 255, so any int is a valid index and the noise
// repeats every 256 units on each axis.
int Perm(int i) {
    return kPermutation[i & 255];
}
// First and second derivatives are zero at 0 and 1, so neighbouring cells join without creases.
float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
// The low three bits pick one of eight gradient directions; the result is its dot product with the
// offset (x, y).
float Grad(int hash, float x, float y) {
    switch (hash & 7) {
        case 0:
            return x + y;
        case 1:
            return -x + y;
        case 2:
            return x - y;
        case 3:
            return -x - y;
        case 4:
            return x;
        case 5:
            return -x;
        case 6:
            return y;
        default:
            return -y;
    }
}
}  // namespace

// Hashes the four corners of the cell, then blends their gradients along x and along y. At whole
// coordinates the offsets vanish and the result is exactly 0.5, so sample at fractional steps.
float PerlinNoise(float x, float y) {
    int xi = static_cast<int>(std::floor(x));
    int yi = static_cast<int>(std::floor(y));
    float xf = x - xi, yf = y - yi;
    float u = Fade(xf), v = Fade(yf);
    int aa = Perm(Perm(xi) + yi), ab = Perm(Perm(xi) + yi + 1);
    int ba = Perm(Perm(xi + 1) + yi), bb = Perm(Perm(xi + 1) + yi + 1);
    float x1 = LerpUnclamped(Grad(aa, xf, yf), Grad(ba, xf - 1, yf), u);
    float x2 = LerpUnclamped(Grad(ab, xf, yf - 1), Grad(bb, xf - 1, yf - 1), u);
    float n = LerpUnclamped(x1, x2, v);  // about -1..1
    return (n + 1.0f) * 0.5f;
}

}  // namespace Mathf

namespace Vec3 {

float Magnitude(const Vector3& v) {
    return glm::length(v);
}
float SqrMagnitude(const Vector3& v) {
    return glm::dot(v, v);
}
// Short vectors give an exact zero, which the quaternion functions below compare against to detect
// a missing direction.
Vector3 Normalize(const Vector3& v) {
    float m = glm::length(v);
    return m > 1e-5f ? v / m : Vector3(0.0f);
}
float Distance(const Vector3& a, const Vector3& b) {
    return glm::length(a - b);
}
float Dot(const Vector3& a, const Vector3& b) {
    return glm::dot(a, b);
}
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return glm::cross(a, b);
}
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * Mathf::Clamp01(t);
}
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 d = target - current;
    float m = glm::length(d);
    // The zero test matters when maxDelta is negative, where d / m would divide by zero.
    if (m <= maxDelta || m == 0.0f) return target;
    return current + d / m * maxDelta;
}
float Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    float c = Mathf::Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * Mathf::Rad2Deg;
}
// Forward to right about up is +90. When the cross product has no part along axis, Sign yields 1
// and the angle stays positive.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    float angle = Angle(from, to);
    float s = Mathf::Sign(glm::dot(axis, glm::cross(from, to)));
    return angle * s;
}
// Dividing by the squared length lets onNormal have any length: (3, 4, 0) onto (2, 0, 0) gives (3,
// 0, 0).
Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    float sq = glm::dot(onNormal, onNormal);
    if (sq < Mathf::Epsilon) return Vector3(0.0f);
    return onNormal * glm::dot(v, onNormal) / sq;
}
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    return v - Project(v, planeNormal);
}
Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float m = glm::length(v);
    return m > maxLength && m > 0 ? v / m * maxLength : v;
}
Vector3 Scale(const Vector3& a, const Vector3& b) {
    return a * b;
}
// Each axis is damped separately, so maxSpeed limits each component and not the length of the
// motion.
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                   float smoothTime, float deltaTime, float maxSpeed) {
    Vector3 out;
    for (int i = 0; i < 3; ++i) {
        out[i] =
            Mathf::SmoothDamp(current[i], target[i], velocity[i], smoothTime, deltaTime, maxSpeed);
    }
    return out;
}

}  // namespace Vec3

namespace Quat {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 n = Vec3::Normalize(axis);
    if (n == Vector3(0.0f)) return identity;
    // No turn at all (Euler angles with an axis left at 0): the sine and cosine of +0 are
    // exactly 0 and 1, so the same quaternion is had without working them out.
    if (std::bit_cast<uint32_t>(degrees) == 0u) return Quaternion(1.0f, n * 0.0f);
    return glm::angleAxis(degrees * Mathf::Deg2Rad, n);
}

FixedTurn::FixedTurn(float degrees) {
    // As glm's angle-axis has it.
    const float radians = degrees * Mathf::Deg2Rad;
    sine_ = std::sin(radians * 0.5f);
    cosine_ = std::cos(radians * 0.5f);
}

Quaternion FixedTurn::About(const Vector3& axis) const {
    Vector3 n = Vec3::Normalize(axis);
    if (n == Vector3(0.0f)) return identity;
    return Quaternion(cosine_, n * sine_);
}

// The rightmost factor acts first, so the order of the product must stay as it is; EulerAngles
// relies on it.
Quaternion Euler(float x, float y, float z) {
    return AngleAxis(y, Vec3::up) * AngleAxis(x, Vec3::right) * AngleAxis(z, Vec3::forward);
}
Quaternion Euler(const Vector3& e) {
    return Euler(e.x, e.y, e.z);
}

namespace {
// The rotation matrix of yaw * pitch * roll (glm matrices are indexed [column][row]) and the
// sine of its pitch, which every angle read back from it starts with.
struct EulerFrame {
    glm::mat3 m;
    float sinX;
    /// Away from straight up and down, where yaw and roll come apart.
    bool upright;
};
// Inlined, so that each single angle works out only the entries it reads.
[[gnu::always_inline]] inline EulerFrame FrameOf(const Quaternion& q) {
    EulerFrame f{glm::mat3_cast(glm::normalize(q)), 0.0f, false};
    f.sinX = Mathf::Clamp(-f.m[2][1], -1.0f, 1.0f);
    f.upright = std::fabs(f.sinX) < 0.99999f;
    return f;
}
float YawRadians(const EulerFrame& f) {
    return f.upright ? std::atan2(f.m[2][0], f.m[2][2]) : std::atan2(-f.m[0][2], f.m[0][0]);
}
float RollRadians(const EulerFrame& f) {
    return f.upright ? std::atan2(f.m[0][1], f.m[1][1]) : 0.0f;
}
/// 0..360, with a hair below 360 read as 0.
float EulerDegrees(float radians) {
    const float e = Mathf::Repeat(radians * Mathf::Rad2Deg, 360.0f);
    return e >= 359.9999f ? 0.0f : e;
}
}  // namespace

Vector3 EulerAngles(const Quaternion& q) {
    const EulerFrame f = FrameOf(q);
    return Vector3(EulerDegrees(std::asin(f.sinX)), EulerDegrees(YawRadians(f)),
                   EulerDegrees(RollRadians(f)));
}
float EulerX(const Quaternion& q) {
    return EulerDegrees(std::asin(FrameOf(q).sinX));
}
float EulerY(const Quaternion& q) {
    return EulerDegrees(YawRadians(FrameOf(q)));
}
float EulerZ(const Quaternion& q) {
    return EulerDegrees(RollRadians(FrameOf(q)));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = Vec3::Normalize(forward);
    if (f == Vector3(0.0f)) return identity;
    Vector3 r = Vec3::Normalize(glm::cross(up, f));
    // The helper axis is chosen by f.x so that it is never nearly parallel to f, which would make
    // the cross product vanish.
    if (r == Vector3(0.0f)) {
        // Forward is parallel to up: any right-hand axis perpendicular to forward will do.
        r = Vec3::Normalize(glm::cross(std::fabs(f.x) < 0.9f ? Vec3::right : Vec3::forward, f));
        r = Vec3::Normalize(glm::cross(glm::cross(f, r), f));
    }
    // Recomputed from f and r, since the given up need not be perpendicular to forward.
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Vec3::Normalize(from), b = Vec3::Normalize(to);
    if (a == Vector3(0.0f) || b == Vector3(0.0f)) return identity;
    return glm::rotation(a, b);
}

// q and -q are the same rotation, hence the absolute value. Differences below roughly 0.16 degrees
// are reported as 0.
float Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::normalize(glm::slerp(a, b, Mathf::Clamp01(t)));
}

// Flipping b's sign takes the shorter way round. Normalizing restores unit length, but the turning
// speed is uneven over t, unlike Slerp.
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Mathf::Clamp01(t);
    Quaternion bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(a * (1.0f - t) + bb * t);
}

// With 90 degrees to go and maxDegrees 30, t is 1/3. The zero check avoids a division by zero, and
// a negative maxDegrees stays at from.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quaternion Inverse(const Quaternion& q) {
    return glm::inverse(q);
}

}  // namespace Quat
}  // namespace engine
