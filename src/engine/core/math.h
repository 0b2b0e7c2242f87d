#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// Space: left-handed, y up, +z forward. Angles are degrees unless a name says otherwise.
using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;
/// RGBA, components 0..1.
using Color = glm::vec4;

namespace Mathf {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1.17549435e-38f;
inline constexpr float Infinity = __builtin_huge_valf();

float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
float Clamp01(float value);
/// Interpolates with t clamped to 0..1.
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
/// Where value lies between a and b, clamped to 0..1 (0 when a == b).
float InverseLerp(float a, float b, float value);
/// Interpolates angles in degrees along the shorter way round.
float LerpAngle(float a, float b, float t);
/// Moves current towards target by at most maxDelta, never past it.
float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);
/// Shortest signed difference from current to target in degrees, -180..180.
float DeltaAngle(float current, float target);
/// t wrapped into 0..length.
float Repeat(float t, float length);
/// t bounced between 0 and length.
float PingPong(float t, float length);
/// Rounds halves to the even neighbour (2.5 → 2, 3.5 → 4).
float Round(float value);
int RoundToInt(float value);
int FloorToInt(float value);
int CeilToInt(float value);
/// 1 for zero and positive values, -1 for negative ones.
float Sign(float value);
bool Approximately(float a, float b);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = Infinity);
float SmoothStep(float from, float to, float t);
/// 2D Perlin noise, about 0..1 (may slightly leave the range).
float PerlinNoise(float x, float y);

}  // namespace Mathf

namespace Vec3 {
inline const Vector3 zero{0, 0, 0};
inline const Vector3 one{1, 1, 1};
inline const Vector3 up{0, 1, 0};
inline const Vector3 down{0, -1, 0};
inline const Vector3 forward{0, 0, 1};
inline const Vector3 back{0, 0, -1};
inline const Vector3 right{1, 0, 0};
inline const Vector3 left{-1, 0, 0};

float Magnitude(const Vector3& v);
float SqrMagnitude(const Vector3& v);
/// Unit vector, or zero for a (near) zero vector.
Vector3 Normalize(const Vector3& v);
float Distance(const Vector3& a, const Vector3& b);
float Dot(const Vector3& a, const Vector3& b);
Vector3 Cross(const Vector3& a, const Vector3& b);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
/// Unsigned angle in degrees, 0..180.
float Angle(const Vector3& from, const Vector3& to);
/// Angle in degrees from `from` to `to`, signed by the rotation sense about `axis`.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
Vector3 Project(const Vector3& v, const Vector3& onNormal);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
Vector3 ClampMagnitude(const Vector3& v, float maxLength);
Vector3 Scale(const Vector3& a, const Vector3& b);
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                   float smoothTime, float deltaTime, float maxSpeed = Mathf::Infinity);
}  // namespace Vec3

namespace Quat {
inline const Quaternion identity{1, 0, 0, 0};

/// Rotation by Euler angles in degrees, applied z (roll), then x (pitch), then y (yaw).
Quaternion Euler(float x, float y, float z);
Quaternion Euler(const Vector3& euler);
/// Euler angles of a rotation, each in 0..360.
Vector3 EulerAngles(const Quaternion& q);
/// One of `EulerAngles(q)`, bit for bit, without working out the other two.
float EulerX(const Quaternion& q);
float EulerY(const Quaternion& q);
float EulerZ(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
/// A turn by a fixed angle, its sine and cosine worked out once: `About(axis)` is exactly
/// `AngleAxis(degrees, axis)`, for code that turns by the same angles every frame.
class FixedTurn {
  public:
    explicit FixedTurn(float degrees);
    Quaternion About(const Vector3& axis) const;

  private:
    float sine_ = 0.0f, cosine_ = 1.0f;
};
/// The rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vec3::up);
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
/// Angle in degrees between two rotations, 0..180.
float Angle(const Quaternion& a, const Quaternion& b);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
Quaternion Inverse(const Quaternion& q);
}  // namespace Quat

}  // namespace engine
