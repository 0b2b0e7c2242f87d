#pragma once

namespace cameras {

/// How the player camera shows its vehicle: a damped chase view behind it, a fixed view at a
/// view point on it, or a first-person view at a view point that the orbit input turns.
enum class CameraMode { Chase = 0, Fixed = 1, FirstPerson = 2 };

}  // namespace cameras
