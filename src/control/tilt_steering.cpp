#include "control/tilt_steering.h"

#include <algorithm>
#include <cmath>

namespace control {

void TiltSteering::Calibrate(const engine::Vector3& reading) {
    if (!std::isfinite(reading.x)) return;
    calibrationX_ = std::clamp(reading.x, -maxCalibration, maxCalibration);
}

float TiltSteering::Steer(const engine::Vector3& reading) const {
    if (!std::isfinite(reading.x)) return 0.0f;
    const float x = reading.x - calibrationX_;
    return std::fabs(x) < deadZone ? 0.0f : x * sensitivity;
}

}  // namespace control
