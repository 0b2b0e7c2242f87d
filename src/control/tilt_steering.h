#pragma once

#include "engine/core/math.h"

namespace control {

/// Turns accelerometer readings into a steer value: the x reading (g) minus the x the device
/// had when the race started, with a dead zone around it. Readings that are not numbers steer
/// straight ahead and never become the calibration.
class TiltSteering {
  public:
    /// Half-width of the band around the calibrated rest that reads as straight, in g.
    float deadZone = 0.06f;
    /// The calibration never moves the rest further than this from level, in g, so a device
    /// held at an odd angle at the start still steers both ways.
    float maxCalibration = 0.5f;
    /// How hard a tilt steers: the offset from rest is multiplied by it (the player's "tilt
    /// sensitivity").
    float sensitivity = 1.0f;

    /// Takes `reading` as the device's rest position.
    void Calibrate(const engine::Vector3& reading);
    /// Steer for a reading: 0 inside the dead zone, else the offset from rest times the
    /// sensitivity, unclamped.
    float Steer(const engine::Vector3& reading) const;
    float calibrationX() const { return calibrationX_; }

  private:
    float calibrationX_ = 0.0f;
};

}  // namespace control
